// Hand-over of a finished outermost table and its emission as host tables with shared cell
// formats; the move of the emitted records into the finished text block.
#include <algorithm>
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "reader/content/table_builder.h"
#include "reader/import.h"

namespace {

// A table is held for its vertical merges only while the block has room for more rows.
constexpr uint32_t kHoldTableChars = 60000;

// Saturates instead of wrapping, so a border of 40000 is stored as 32767 and does not turn
// negative.
int16_t ClampI16(int64_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
uint16_t ClampU16(uint64_t v) { return static_cast<uint16_t>(v > UINT16_MAX ? UINT16_MAX : v); }

}  // namespace

// InternCellFormat compares the packed bytes, so sharing is decided after clamping: heights of
// 70000 and 80000 both pack as 65535.
CellFormatRec CFTableBuilder::PackFormat(const BuilderCellRec& cell) {
  CellFormatRec f;
  for (int side = 0; side < 4; ++side) {
    StoreI16(f.bytes + CellFormatRec::kBorderOffset + 2 * side, ClampI16(cell.border[side]));
    StoreI16(f.bytes + CellFormatRec::kPaddingOffset + 2 * side, ClampI16(cell.padding[side]));
    StoreU32(f.bytes + CellFormatRec::kBorderColorOffset + 4 * side, cell.borderColor[side]);
  }
  StoreU32(f.bytes + CellFormatRec::kBackgroundOffset, cell.background);
  f.bytes[CellFormatRec::kVertAlignOffset] = cell.vertAlign;
  f.bytes[CellFormatRec::kRowFlagsOffset] = cell.rowFlags;
  StoreU16(f.bytes + CellFormatRec::kHeightOffset, ClampU16(cell.height));
  return f;
}

void CFTableBuilder::Flush(bool force) {
  // A row end at a nested depth hands nothing over: the table goes when its text ends.
  if (currentDepth_ != 1 || levels_.empty()) return;
  FVector<CFTableRow>& rows = levels_[0].rows;
  if (rows.empty()) return;
  // A last row that takes part in a vertical merge may be continued by the next row, so its table
  // waits here. Force, a missing context or a block text position of 60000 or more ends the wait.
  // A table whose last row has no such merge goes at once.
  if (!force && (rows.back().merge & kMergeVertical) != 0 && context_ != nullptr &&
      context_->GetBlockTextPos() < kHoldTableChars)
    return;

  // Left-edge correction, group by group (a row with the rows that continue its vertical merges).
  for (size_t g = 0; g < rows.size();) {
    // Merge flags of first, next, next and none give two groups: rows 0 to 2, and row 3 alone.
    size_t end = g + 1;
    while (end < rows.size() && (rows[end].merge & kMergeVertNext) != 0) ++end;
    // The shift for the whole group, zero or negative. It starts from the shift of the group
    // before when this group's text follows directly, so that neighbouring left-aligned rows keep
    // their offset to each other.
    int64_t m = 0;
    if (carryPosition_ != 0 && carryShift_ != 0 && rows[g].alignment == 0 && !rows[g].cells.empty() &&
        rows[g].cells[0].start == uint64_t(carryPosition_) + 1)
      m = carryShift_;
    // The carry serves one group only. It is set again below if this group is shifted too and its
    // last row is left-aligned.
    carryPosition_ = 0;
    carryShift_ = 0;
    // One minimum for the group keeps its columns aligned: left edges of -108 and 0 give m = -108,
    // and the rows move to 0 and 108.
    for (size_t r = g; r < end; ++r) m = std::min<int64_t>(m, rows[r].left);
    if (m < 0) {
      const CFTableRow& last = rows[end - 1];
      if (last.alignment == 0 && !last.cells.empty()) {
        carryShift_ = static_cast<int32_t>(m);
        carryPosition_ = last.cells.back().end;
      }
      for (size_t r = g; r < end; ++r) {
        for (BuilderCellRec& cell : rows[r].cells)
          cell.left = static_cast<int32_t>(std::min<int64_t>(int64_t(cell.left) - m, INT32_MAX));
        // Keeps the rule that a row's left edge is that of its first cell.
        if (!rows[r].cells.empty()) rows[r].left = rows[r].cells[0].left;
      }
    }
    g = end;
  }

  // The passes may delete text and so remove rows; they work on the rows by index.
  if (mergeSummary_ & kMergeHorizontal)
    for (size_t r = 0; r < levels_[0].rows.size(); ++r) MergeHorizontalCells(levels_[0].rows[r]);
  for (size_t r = 0; r < levels_[0].rows.size(); ++r) LayoutCells(levels_[0].rows[r]);
  // The test for rows is needed because the horizontal pass may have removed them all, and size()
  // - 1 would then wrap around.
  if ((mergeSummary_ & kMergeVertical) && !levels_[0].rows.empty())
    NormalizeGrid(0, 0, static_cast<uint32_t>(levels_[0].rows.size() - 1));

  // A run opens at a row joined below and takes the following rows joined above. A row without the
  // first flag becomes a table of its own.
  for (size_t r = 0; r < levels_[0].rows.size();) {
    size_t end = r + 1;
    if (levels_[0].rows[r].rowFlags & kRowJoinedBelow)
      while (end < levels_[0].rows.size() && (levels_[0].rows[end].rowFlags & kRowJoinedAbove)) ++end;
    EmitTable(static_cast<uint32_t>(r), static_cast<uint32_t>(end), 0, static_cast<uint32_t>(r));
    r = end;
  }
  ResetLevels();
}

// Appends one size record and the cells row by row, then recurses into the nested tables.
// MoveTablesToBlock relies on sizes and cells being added in this same order.
void CFTableBuilder::EmitTable(uint32_t first, uint32_t end, uint32_t level, uint32_t) {
  if (level >= levels_.size()) return;
  FVector<CFTableRow>& rows = levels_[level].rows;
  end = std::min<uint32_t>(end, static_cast<uint32_t>(rows.size()));
  uint64_t count = 0;
  size_t columns = 0;
  for (uint32_t r = first; r < end; ++r) {
    const CFTableRow& row = rows[r];
    if ((row.rowFlags & kRowRemoved) || row.cells.empty()) continue;
    if (count == 0) columns = row.cells.size();
    // A host table stores a single column count, taken here from the first row kept, so a row of
    // another length cannot be represented.
    if (row.cells.size() != columns) ThrowFilterError(FilterErrorCode::Internal);
    ++count;
  }
  // With no row kept, the tables nested in these rows are not emitted either.
  if (count == 0) return;
  // Both counts are u16 fields of the host table.
  if (count > UINT16_MAX || columns > UINT16_MAX) ThrowFilterError(FilterErrorCode::Internal);
  tableSizes_.push_back({static_cast<uint32_t>(count), static_cast<uint32_t>(columns)});
  cells_.reserve(cells_.size() + static_cast<size_t>(count * columns));
  for (uint32_t r = first; r < end; ++r) {
    CFTableRow& row = rows[r];
    if ((row.rowFlags & kRowRemoved) || row.cells.empty()) continue;
    for (BuilderCellRec& cell : row.cells) {
      cell.formatIndex = InternCellFormat(PackFormat(cell));
      TableCellRec out;
      StoreU16(out.bytes + 0, ClampU16(cell.start));
      StoreU16(out.bytes + 2, ClampU16(cell.end));
      StoreI32(out.bytes + 4, cell.left);
      StoreI32(out.bytes + 8, cell.width);
      StoreU16(out.bytes + 12, cell.formatIndex);
      StoreU16(out.bytes + 14, cell.cellFlags);
      cells_.push_back(out);
    }
  }
  // The tables nested in these rows follow, each run of joined rows as one table.
  for (uint32_t r = first; r < end; ++r) {
    if ((rows[r].rowFlags & kRowRemoved) || rows[r].cells.empty()) continue;
    const FVector<NestedTableRefRec> refs = rows[r].refs;
    for (size_t i = 0; i < refs.size();) {
      const NestedTableRefRec head = refs[i];
      size_t j = i + 1;
      if (head.level < levels_.size() && head.row < levels_[head.level].rows.size() &&
          (RowAt(head).rowFlags & kRowJoinedBelow)) {
        // The call below passes a plain row range, so only consecutive rows of one level may be
        // taken. With references to rows 3, 4 and 5, where 3 is joined below, 4 joined above and 5
        // not, tables 3-4 and 5 result.
        while (j < refs.size() && refs[j].level == head.level && refs[j].row == refs[j - 1].row + 1 &&
               refs[j].row < levels_[head.level].rows.size() && (RowAt(refs[j]).rowFlags & kRowJoinedAbove))
          ++j;
      }
      // Going only to deeper levels bounds the recursion by the number of levels.
      if (head.level > level) EmitTable(head.row, refs[j - 1].row + 1, head.level, head.row);
      i = j;
    }
  }
}

// Returns a 1-based index; the first format stored gets 1. The search is linear, so its cost grows
// with the number of distinct formats.
uint16_t CFTableBuilder::InternCellFormat(const CellFormatRec& format) {
  for (size_t i = 0; i < formats_.size(); ++i)
    if (std::memcmp(formats_[i].bytes, format.bytes, CellFormatRec::kSize) == 0) return static_cast<uint16_t>(i + 1);
  // The index is a u16 field of every cell.
  if (formats_.size() >= UINT16_MAX) ThrowFilterError(FilterErrorCode::Internal);
  formats_.push_back(format);
  return static_cast<uint16_t>(formats_.size());
}

// Cuts the flat cell list into tables by walking the sizes in emission order. The builder's lists
// are left filled, so ClearOutput has to run before the next hand-over or the same tables are
// added again.
void CFTableBuilder::MoveTablesToBlock(FVector<HostTableRec>& tables) {
  size_t next = 0;
  for (const TableSizeRec& size : tableSizes_) {
    const uint64_t n = uint64_t(size.rows) * size.columns;
    if (n == 0 || next + n > cells_.size()) ThrowFilterError(FilterErrorCode::Internal);
    HostTableRec table;
    StoreU16(table.head + 0, static_cast<uint16_t>(size.rows));
    StoreU16(table.head + 2, static_cast<uint16_t>(size.columns));
    table.cells.assign(cells_.begin() + static_cast<ptrdiff_t>(next),
                       cells_.begin() + static_cast<ptrdiff_t>(next + n));
    next += static_cast<size_t>(n);
    tables.push_back(std::move(table));
  }
}

// Cell format indexes count from the start of formats_, so they fit the target list only if it was
// empty before.
void CFTableBuilder::MoveFormatsToBlock(FVector<CellFormatRec>& formats) {
  formats.insert(formats.end(), formats_.begin(), formats_.end());
}
