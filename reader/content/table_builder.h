// CFTableBuilder: collects the rows of the RTF tables being read, one level per nesting depth, and
// turns each finished outermost table (with the tables nested in it) into host table records of
// the current text block: horizontal merges, layout, vertical-merge grid, emission.
#pragma once
#include <cstdint>

#include "common/heap.h"
#include "reader/group_state.h"
#include "reader/text_block.h"

class CFImport;

// Colours and markers the cell model uses.
inline constexpr uint32_t kTableColorNotSet = 0x40000000u;
inline constexpr uint32_t kTableNoBackground = 0x50000000u;
inline constexpr uint32_t kTableAutoColor = 0xFF000000u;

// Deepest nesting the builder keeps; deeper "itap" values are read as this depth.
inline constexpr uint32_t kMaxTableDepth = 64;
// Most cell definitions a row may have; later "cellx" words of the row are ignored.
inline constexpr uint32_t kMaxRowCells = 4000;

// Merge flags of a cell definition.
inline constexpr uint32_t kMergeFirst = 1;      // "clmgf"
inline constexpr uint32_t kMergePrevious = 2;   // "clmrg"
inline constexpr uint32_t kMergeVertFirst = 4;  // "clvmgf"
inline constexpr uint32_t kMergeVertNext = 8;   // "clvmrg"
inline constexpr uint32_t kMergeVertical = kMergeVertFirst | kMergeVertNext;
inline constexpr uint32_t kMergeHorizontal = kMergeFirst | kMergePrevious;

// Cell flags of a host cell.
inline constexpr uint16_t kCellContinuesLeft = 1;  // continues the horizontal merge of its left neighbour
inline constexpr uint16_t kCellContinuesAbove = 2; // continues the vertical merge of the cell above
inline constexpr uint16_t kCellContinued = 4;      // is continued by the cell to its right

// Row flags of a builder row.
inline constexpr uint32_t kRowRemoved = 0x40;
inline constexpr uint32_t kRowKeep = 0x80;
inline constexpr uint32_t kRowJoinedAbove = 0x100;
inline constexpr uint32_t kRowJoinedBelow = 0x200;
inline constexpr uint32_t kRowHeader = 0x800;

// One cell of the builder: the host cell head, its format (wide values, packed at emission) and
// the merge flags of its definition.
struct BuilderCellRec {
  uint32_t start = 0;  // 1-based positions in the block; start above end: empty
  uint32_t end = 0;
  int32_t left = 0;
  int32_t width = 0;
  uint16_t formatIndex = 0;
  uint16_t cellFlags = 0;
  // Format: borders and paddings in the order left, top, right, bottom.
  int32_t border[4] = {};
  int32_t padding[4] = {};
  uint32_t background = 0;
  uint8_t vertAlign = 0;
  uint8_t rowFlags = 0;
  uint32_t height = 0;
  uint32_t borderColor[4] = {};
  uint32_t merge = 0;

  bool Empty() const { return start > end; }
};

// Sides of the cell format.
enum TableSide : int { kSideLeft = 0, kSideTop = 1, kSideRight = 2, kSideBottom = 3 };

struct NestedTableRefRec {
  uint32_t level = 0;  // index of the deeper level
  uint32_t row = 0;    // index of the row in that level
};

struct CFTableRow {
  FVector<BuilderCellRec> cells;
  int32_t left = 0;
  int32_t gap = 0;
  int32_t height = 0;
  uint32_t alignment = 0;  // 0 left, 1 centre, 2 right
  uint32_t rowFlags = 0;
  uint32_t merge = 0;
  FVector<NestedTableRefRec> refs;

  // The row's cells become the template's first n slots (all of them when n is not smaller).
  static void AssignCells(CFTableRow& row, const CFTableRow& source, uint32_t n);
  void ClearTemplate();
};

// The state the row and cell words fill.
struct TableRowDefRec {
  struct Padding {
    uint32_t unit = 0;  // 3 twips; anything else: not given
    int32_t value = 0;
  };
  // The pending cell.
  Padding padding[4];         // left, top, right, bottom
  ShadingRec shading;
  int32_t border[4] = {};     // left, top, right, bottom
  uint32_t borderColor[4] = {};
  uint32_t vertAlign = 0;
  int32_t rightEdge = 0;
  uint32_t merge = 0;
  // Row defaults for the pending cell ("trpadd" words).
  Padding defaultPadding[4];
  ShadingRec defaultShading;
  // Row properties.
  int32_t left = 0;
  int32_t gap = 0;
  int32_t height = 0;
  uint32_t alignment = 0;
  uint32_t rowFlags = 0;

  void Clear();  // as at "trowd"
};

struct CFTableLevel {
  FVector<CFTableRow> rows;
  CFTableRow rowTemplate;
  uint32_t defCount = 0;
  uint32_t cellCount = 0;
  uint32_t capacity = 0;
  uint32_t lastRowEnd = 0;
  uint32_t flags = 0;  // 1 a paragraph of the current row ended here, 8 the row has its own "trowd"
  TableRowDefRec saved;

  CFTableLevel();
  void EnsureRowTemplate();
  void GrowRowTemplate();
};

inline constexpr uint32_t kLevelHasParagraph = 1;
inline constexpr uint32_t kLevelOwnRowDef = 8;

struct TableSizeRec {
  uint32_t rows = 0;
  uint32_t columns = 0;
};

struct GridRowWorkRec {
  uint32_t rowIndex = 0;
  uint32_t cellCount = 0;
  uint32_t first = 0;
  uint32_t end = 0;
  uint32_t flags = 0;  // 1 first of the range, 4 linked above, 8 linked below
};

struct GridCellWorkRec {
  uint32_t topRow = 0;
  uint32_t bottomRow = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  int32_t left = 0;
  int32_t right = 0;
  uint32_t rowIndex = 0;
  uint32_t after = 0;
  uint32_t number = 0;
  uint32_t above = 0;
  uint32_t below = 0;
  uint32_t flags = 0;
};

class CFTableBuilder {
 public:
  explicit CFTableBuilder(CFImport* owner);

  void Open(CFImport* context);
  void Reset(bool partial);
  void ClearOutput() { Reset(true); }

  // Row and cell definitions.
  void ResetRowDef();
  void ResetCellDef();
  void AddCellDef();
  TableRowDefRec& RowDef() { return rowDef_; }

  // Events of the text.
  bool PrepareCellEnd(uint32_t position, uint32_t flags);
  void EndCell(uint32_t first, uint32_t last);
  void EndRow(bool nested);
  void FlushPending();
  // Back to the outermost level: the rows still being read at deeper levels are dropped.
  void CloseNestedLevels();
  bool HasPendingVerticalMerge() const;
  void ResetLevels();

  // Merges, layout, grid.
  void MergeHorizontalCells(CFTableRow& row);
  void LayoutCells(CFTableRow& row);
  void NormalizeGrid(uint32_t level, uint32_t first, uint32_t last);
  // Filler cells for vertical runs that do not line up; rows are records of the range being
  // normalised (indexes into the grid's row records).
  void InsertFillerCells(uint32_t rowRecord, uint32_t afterCell, uint32_t count);
  void ShiftGridCells(uint32_t rowRecord, uint32_t afterCell, uint32_t count);
  void SplitCellWidth(CFTableRow& row, uint32_t cell, uint32_t count);
  bool PadBeforeRun(GridCellWorkRec& run, uint32_t count);
  bool PadBeforeCell(GridCellWorkRec& above, uint32_t count);
  bool PadAfterRun(GridCellWorkRec& run, uint32_t count);
  bool PadAfterCell(GridCellWorkRec& above, uint32_t count);
  bool PadShorterRow(GridCellWorkRec& run, GridCellWorkRec& above);
  void OnTextRemoved(uint32_t first, uint32_t last);
  bool RemoveTextRangeFromRows(CFTableRow& row, uint32_t first, uint32_t last);
  void RemoveRow(CFTableRow& row);

  // Hand-over and emission.
  void Flush(bool force);
  void EmitTable(uint32_t first, uint32_t end, uint32_t level, uint32_t index);
  uint16_t InternCellFormat(const CellFormatRec& format);
  void MoveTablesToBlock(FVector<HostTableRec>& tables);
  void MoveFormatsToBlock(FVector<CellFormatRec>& formats);

  // State the reader reads.
  uint32_t CurrentDepth() const { return currentDepth_; }
  uint32_t RequestedDepth() const { return requestedDepth_; }
  void SetRequestedDepth(uint32_t depth) { requestedDepth_ = depth > kMaxTableDepth ? kMaxTableDepth : depth; }
  uint32_t LevelsInUse() const { return levelsInUse_; }
  bool LevelHasParagraph() const;
  uint32_t LastCellEnd() const { return lastCellEnd_; }
  size_t TableCount() const { return tableSizes_.size(); }
  size_t FormatCount() const { return formats_.size(); }
  bool Bound() const { return context_ != nullptr; }
  // A "nesttableprops" group read while no deeper table was entered describes a nested row that
  // has no cells; its row words are ignored so that they do not reset the enclosing row.
  bool orphanProps = false;
  CFTableLevel* CurrentLevel();
  const FVector<CFTableLevel>& Levels() const { return levels_; }

  static CellFormatRec PackFormat(const BuilderCellRec& cell);

 private:
  CFTableRow& RowAt(const NestedTableRefRec& ref) { return levels_[ref.level].rows[ref.row]; }
  void DeleteCellText(BuilderCellRec& cell);
  // The text of the continuation cells [from, to) of a horizontal merge, in one deletion where that
  // ends the same as deleting them one by one.
  void DeleteContinuationText(CFTableRow& row, size_t from, size_t to);
  bool DeletesAsOneRange(const CFTableRow& row, size_t from, size_t to) const;
  CFTableRow& GridRow(uint32_t rowRecord) { return levels_[gridLevel_].rows[gridFirst_ + gridRows_[rowRecord].rowIndex]; }
  bool AlignRun(GridCellWorkRec& run, GridCellWorkRec& above);
  // The rows an alignment changes are kept as they were before it, so that a run that cannot be
  // aligned leaves the grid as it found it.
  void SaveGridRow(uint32_t rowRecord);
  void RestoreGridRows();
  void ForgetGridRows();
  void KeepApartRowsNotJoined(uint32_t level, uint32_t first, uint32_t last);
  bool InsertFillers(uint32_t rowRecord, uint32_t afterCell, uint32_t count, bool upwards);

  CFImport* owner_;
  CFImport* context_ = nullptr;
  FVector<CFTableLevel> levels_;
  uint32_t currentDepth_ = 0;
  uint32_t requestedDepth_ = 0;
  uint32_t levelsInUse_ = 1;
  uint32_t lastCellEnd_ = 0;
  uint32_t nestedRowEnd_ = 0;
  uint32_t stateFlags_ = 0;  // 4 a cell end is pending
  uint32_t mergeSummary_ = 0;
  uint32_t cellStyleFlags_ = 0;
  uint32_t carryPosition_ = 0;
  int32_t carryShift_ = 0;
  uint32_t gridLevel_ = 0;  // the level and first row of the range being normalised
  uint32_t gridFirst_ = 0;
  uint64_t gridBudget_ = 0;  // cells the fillers of the current range may still move or add
  FVector<GridRowWorkRec> gridRows_;
  FVector<GridCellWorkRec> gridCells_;
  struct SavedGridRow {
    uint32_t record = 0;
    FVector<BuilderCellRec> cells;
    FVector<GridCellWorkRec> runs;
  };
  FVector<SavedGridRow> gridSaved_;  // entries past gridSavedCount_ are kept for their storage
  uint32_t gridSavedCount_ = 0;
  FVector<uint8_t> gridRowSaved_;    // per row record: saved for the alignment under way
  BuilderCellRec fillerCell_;
  FVector<TableSizeRec> tableSizes_;
  FVector<TableCellRec> cells_;
  FVector<CellFormatRec> formats_;
  TableRowDefRec rowDef_;
};

inline constexpr uint32_t kPendingCellEnd = 4;
