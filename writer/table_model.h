// The writer's model of the tables of one text block: one FE_TABLE per host table, linked into a
// tree by text ranges (a table whose range lies inside another's is nested in it), with the cells'
// merge flags made consistent and the vertical merges collected as spans.
#pragma once
#include <cstdint>

#include "common/heap.h"

namespace fltexp {

// Cell flags: those of the host cells and the writer's own.
constexpr uint32_t kCellMergedLeft = 0x1;      // continues the horizontal merge of its left neighbour
constexpr uint32_t kCellMergedAbove = 0x2;     // continues the vertical merge of the cell above
constexpr uint32_t kCellMergedRight = 0x4;     // continued by the cell to its right
constexpr uint32_t kCellHostFlags = 0x7;
constexpr uint32_t kCellContinuedBelow = 0x4000;  // top or middle cell of a vertical merge
constexpr uint32_t kCellFirstRowVertical = 0x8000;  // a vertical continuation in the first row

// Table flags.
constexpr uint32_t kTableLastRow = 0x4;  // the current row is the table's last row

// Deepest nesting a block may carry; deeper is malformed input.
constexpr uint32_t kMaxTableDepth = 64;

// One cell, read from its 18-byte host record.
struct FE_CELL {
  uint32_t start = 0;
  uint32_t end = 0;  // a start above the end: empty
  int32_t left = 0;
  int32_t width = 0;
  uint32_t format = 0;  // 1-based cell-format index
  uint32_t flags = 0;
  bool Empty() const { return start > end; }
  int32_t Right() const { return static_cast<int32_t>(int64_t(left) + width); }
};

// One vertical merge: its rows and columns, edges, and the border values the row definitions carry
// from its top cell to the others.
struct VMergeSpanRec {
  uint32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  int32_t left = 0, right = 0;
  int32_t leftWidth = 0, bottomWidth = 0, rightWidth = 0;
  uint32_t leftColor = 0, bottomColor = 0, rightColor = 0;
  int32_t leftSpace = 0, bottomPadding = 0, rightSpace = 0;
};

class FE_TABLE {
 public:
  FE_TABLE() = default;
  ~FE_TABLE() = default;
  FE_TABLE(const FE_TABLE&) = delete;
  FE_TABLE& operator=(const FE_TABLE&) = delete;
  // Empties the cells and spans and zeroes the header.
  void Clear();

  // Header.
  FE_TABLE* parent = nullptr;
  FE_TABLE* nextSibling = nullptr;
  FE_TABLE* firstChild = nullptr;
  FE_TABLE* lastChild = nullptr;
  uint32_t firstCell = 0;  // cursors: indexes into cells
  uint32_t rowCell = 0;
  uint32_t curCell = 0;
  uint32_t depth = 0;
  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t curRow = 0;
  uint32_t curColumn = 0;
  uint32_t firstPos = 0;
  uint32_t lastPos = 0;
  uint32_t flags = 0;

  FVector<FE_CELL> cells;
  FVector<VMergeSpanRec> spans;

  FE_CELL& Cell(uint32_t row, uint32_t column) { return cells[uint64_t(row) * columns + column]; }
};

// The tables of the context: they only grow, are reused from block to block and are released with
// the context.
class TablePool {
 public:
  TablePool() = default;
  ~TablePool();
  TablePool(const TablePool&) = delete;
  TablePool& operator=(const TablePool&) = delete;

  uint32_t Size() const { return static_cast<uint32_t>(tables_.size()); }
  FE_TABLE* At(uint32_t i) const { return tables_[i]; }
  void Grow(uint32_t n);

 private:
  FVector<FE_TABLE*> tables_;
};

}  // namespace fltexp
