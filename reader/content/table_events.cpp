// The table builder's model and the RTF table events: row and cell definitions, cell and row ends
// with their nesting, and the keyword handlers of the row and cell words.
#include <algorithm>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "reader/content/table_builder.h"
#include "reader/content/table_cell_math.h"
#include "reader/import.h"

namespace {

constexpr uint32_t kTemplateSlots = 65;
constexpr uint32_t kTemplateGrowth = 10;
constexpr uint32_t kUnitTwips = 3;
constexpr char16_t kFormFeed = 12;

using table_cells::ClampI32;

}  // namespace

// ---- Model ----

void TableRowDefRec::Clear() {
  *this = TableRowDefRec{};
  // Zero would count as a colour, because AddCellDef takes every value other than
  // kTableColorNotSet as one that was set.
  for (uint32_t& c : borderColor) c = kTableColorNotSet;
  shading.patternColor = shading.backColor = kTableAutoColor;
  defaultShading.patternColor = defaultShading.backColor = kTableAutoColor;
}

CFTableLevel::CFTableLevel() {
  for (uint32_t& c : saved.borderColor) c = kTableColorNotSet;
}

// A capacity of zero means that no slots exist yet. Later calls leave the slots and their
// definitions alone.
void CFTableLevel::EnsureRowTemplate() {
  if (capacity != 0) return;
  rowTemplate.cells.assign(kTemplateSlots, BuilderCellRec{});
  capacity = kTemplateSlots;
}

// Callers grow the template as soon as a count reaches the capacity, so the slot at defCount and
// the one at cellCount exist at any time. The 65th definition fills slot 64 and brings the
// template to 75 slots.
void CFTableLevel::GrowRowTemplate() {
  rowTemplate.cells.resize(rowTemplate.cells.size() + kTemplateGrowth, BuilderCellRec{});
  capacity = static_cast<uint32_t>(rowTemplate.cells.size());
}

// With five definitions and three cells ended, n is 3 and the last two definitions do not reach
// the row. Text positions and nested references are copied too, so this must run before
// ClearTemplate.
void CFTableRow::AssignCells(CFTableRow& row, const CFTableRow& source, uint32_t n) {
  const size_t count = std::min<size_t>(n, source.cells.size());
  row.cells.assign(source.cells.begin(), source.cells.begin() + static_cast<ptrdiff_t>(count));
  row.left = source.left;
  row.gap = source.gap;
  row.height = source.height;
  row.alignment = source.alignment;
  row.rowFlags = source.rowFlags;
  row.merge = source.merge;
  row.refs = source.refs;
}

// Keeps widths, formats and the merge flags of the cells, so that a following row without its own
// "trowd" can use them again. A start of 0 tells EndCell that the cell has no text yet.
void CFTableRow::ClearTemplate() {
  refs.clear();
  merge = 0;
  for (BuilderCellRec& cell : cells) cell.start = cell.end = 0;
}

CFTableBuilder::CFTableBuilder(CFImport* owner) : owner_(owner) {
  rowDef_.Clear();
  fillerCell_.background = kTableNoBackground;
  for (uint32_t& c : fillerCell_.borderColor) c = kTableColorNotSet;
}

// Until this has run, CurrentLevel gives null and the row and cell events do nothing. ResetRowDef
// comes last because it acts on the current level, which needs both the depth and levels_[0].
void CFTableBuilder::Open(CFImport* context) {
  if (context == nullptr) ThrowFilterError(FilterErrorCode::Internal);
  context_ = context;
  currentDepth_ = 1;
  if (levels_.empty()) levels_.emplace_back();
  levels_[0].EnsureRowTemplate();
  ResetRowDef();
}

// A partial reset drops the emitted output and the positions that refer to the text, but keeps
// rows, definitions and depth, so a table being read can go on. A full reset also unbinds the
// context, and Open is needed again.
void CFTableBuilder::Reset(bool partial) {
  tableSizes_.clear();
  cells_.clear();
  formats_.clear();
  lastCellEnd_ = nestedRowEnd_ = carryPosition_ = 0;
  carryShift_ = 0;
  if (partial) return;
  levels_.clear();
  context_ = nullptr;
  currentDepth_ = requestedDepth_ = stateFlags_ = 0;
  levelsInUse_ = 1;
  mergeSummary_ = 0;
  cellStyleFlags_ = 0;
  rowDef_.Clear();
}

// Depths count from 1 and levels_ from 0, so depth 1 is levels_[0]. Depth 0 means that the builder
// is not open.
CFTableLevel* CFTableBuilder::CurrentLevel() {
  if (currentDepth_ == 0 || currentDepth_ > levels_.size()) return nullptr;
  return &levels_[currentDepth_ - 1];
}

bool CFTableBuilder::LevelHasParagraph() const {
  if (currentDepth_ == 0 || currentDepth_ > levels_.size()) return false;
  return (levels_[currentDepth_ - 1].flags & kLevelHasParagraph) != 0;
}

// ---- Row and cell definitions ----

void CFTableBuilder::ResetRowDef() {
  rowDef_.Clear();
  if (CFTableLevel* level = CurrentLevel()) {
    // The next "cellx" starts at slot 0 again. The slots themselves stay, since they may already
    // hold text positions.
    level->defCount = 0;
    // Tells EndCell that this row's merge flags come from its own definitions and need not be
    // collected from the slots.
    level->flags |= kLevelOwnRowDef;
  }
}

// Prepares the definition that the next "cellx" will complete. Paddings and shading fall back to
// the row defaults; borders, merge flags and alignment do not carry over from cell to cell.
void CFTableBuilder::ResetCellDef() {
  TableRowDefRec& d = rowDef_;
  std::copy(std::begin(d.defaultPadding), std::end(d.defaultPadding), std::begin(d.padding));
  d.shading = d.defaultShading;
  std::fill(std::begin(d.border), std::end(d.border), 0);
  std::fill(std::begin(d.borderColor), std::end(d.borderColor), kTableColorNotSet);
  d.vertAlign = 0;
  d.rightEdge = 0;
  d.merge = 0;
}

// Turns the pending definition into slot defCount of the current level's template, then resets it
// for the next cell.
void CFTableBuilder::AddCellDef() {
  CFTableLevel* level = CurrentLevel();
  if (level == nullptr) return;
  level->EnsureRowTemplate();
  const uint32_t i = level->defCount;
  if (i >= kMaxRowCells) {
    // A row wider than any real one: the definitions past the limit are dropped.
    ResetCellDef();
    return;
  }
  CFTableRow& t = level->rowTemplate;
  const TableRowDefRec& d = rowDef_;
  BuilderCellRec& slot = t.cells[i];
  int32_t left;
  // Row properties are taken with the first cell only; a "trgaph" or "trleft" after the first
  // "cellx" does not change this row.
  if (i == 0) {
    t.left = d.left;
    t.gap = d.gap;
    t.height = d.height;
    t.alignment = d.alignment;
    t.rowFlags = d.rowFlags;
    left = t.left;
  } else {
    // The left edge follows the width stored for the previous cell, which the minimum below may
    // have raised above its "cellx" value.
    left = ClampI32(int64_t(t.cells[i - 1].left) + t.cells[i - 1].width);
  }
  // A nested row's definitions follow its text, so the positions EndCell has already recorded must
  // survive the rewrite of the slot.
  const uint32_t start = slot.start, end = slot.end;
  slot = BuilderCellRec{};
  slot.start = start;
  slot.end = end;
  slot.left = left;
  // A right edge left of the cell's left edge gives an empty cell, so that edges never run back.
  slot.width = ClampI32(std::max<int64_t>(int64_t(d.rightEdge) - left, 0));
  slot.background = kTableNoBackground;
  bool colorSet = false;
  for (int side = 0; side < 4; ++side) {
    slot.border[side] = d.border[side];
    // A colour without a border width is dropped, so it cannot make otherwise equal formats
    // differ.
    slot.borderColor[side] = d.border[side] != 0 ? d.borderColor[side] : kTableColorNotSet;
    if (slot.borderColor[side] != kTableColorNotSet) colorSet = true;
  }
  if (colorSet && context_ != nullptr) context_->blockFlags_ |= 0x400;
  // A side padding counts only with unit 3 and otherwise gives way to the row gap: with "trgaph"
  // 108, a "clpadr" of 200 without its unit word yields 108. Top and bottom fall back to 0.
  slot.padding[kSideLeft] = d.padding[kSideLeft].unit == kUnitTwips ? d.padding[kSideLeft].value : t.gap;
  slot.padding[kSideRight] = d.padding[kSideRight].unit == kUnitTwips ? d.padding[kSideRight].value : t.gap;
  slot.padding[kSideTop] = d.padding[kSideTop].unit == kUnitTwips ? d.padding[kSideTop].value : 0;
  slot.padding[kSideBottom] = d.padding[kSideBottom].unit == kUnitTwips ? d.padding[kSideBottom].value : 0;
  if (d.shading.pattern == kCwClshdrawnil || context_ == nullptr)
    slot.background = kTableNoBackground;
  else
    slot.background = context_->ShadingToColor(d.shading, kTableNoBackground);
  // Each cell carries one bit of each pair, 1 or 2 for keeping the row together and 4 or 8 for the
  // header. A kept row that is no header gives 6.
  slot.rowFlags = static_cast<uint8_t>(((t.rowFlags & kRowKeep) ? 2 : 1) | ((t.rowFlags & kRowHeader) ? 8 : 4));
  if (t.height != 0) {
    // The sign is dropped, so -300 and 300 both give 300. Negating in 64 bits also covers
    // INT32_MIN.
    const int64_t h = t.height < 0 ? -int64_t(t.height) : int64_t(t.height);
    slot.height = static_cast<uint32_t>(std::min<int64_t>(h, UINT16_MAX));
  }
  slot.vertAlign = static_cast<uint8_t>(d.vertAlign);
  slot.merge = d.merge;
  // Flags collect upwards from cell to row to builder. Flush reads the row's to decide whether to
  // wait and mergeSummary_ to decide which merge passes run.
  t.merge |= d.merge;
  mergeSummary_ |= d.merge;
  const int64_t paddings = int64_t(slot.padding[kSideLeft]) + slot.padding[kSideRight];
  // An unmerged cell is at least as wide as its side paddings. With a gap of 108 and a left edge
  // of 0, a first "cellx" of 100 gives width 216, and a second of 1000 then starts at 216 and is
  // 784 wide.
  if ((d.merge & kMergeHorizontal) == 0 && slot.width < paddings) slot.width = ClampI32(paddings);
  level->defCount = i + 1;
  if (level->defCount >= level->capacity) level->GrowRowTemplate();
  ResetCellDef();
}

// ---- Cell and row ends ----

bool CFTableBuilder::PrepareCellEnd(uint32_t position, uint32_t flags) {
  cellStyleFlags_ = flags;
  // Only notes the cell end; EndCell carries it out. A result of true leaves ending the paragraph
  // to the caller, false means the cell is already closed.
  stateFlags_ |= kPendingCellEnd;
  // A deeper table is about to be entered, so the end of an earlier nested row must not be taken
  // for the end of this cell.
  if (requestedDepth_ > currentDepth_) nestedRowEnd_ = 0;
  // The cell ends exactly where a nested row ended, with no text between. If both are at 42, the
  // enclosing cell is closed at 42 without a further paragraph. Zero stands for no nested row end.
  if (position != 0 && position == nestedRowEnd_) {
    EndCell(position, position);
    nestedRowEnd_ = 0;
    return false;
  }
  return true;
}

// Runs for a paragraph that may or may not end a cell. It marks the cell's start, enters deeper
// levels up to the requested depth, and closes the cell only if PrepareCellEnd left one pending.
void CFTableBuilder::EndCell(uint32_t first, uint32_t last) {
  if (CurrentLevel() == nullptr) return;
  if (requestedDepth_ == 0) requestedDepth_ = 1;
  // This method never lowers the depth; leaving a level is up to EndRow and CloseNestedLevels.
  if (requestedDepth_ < currentDepth_) requestedDepth_ = currentDepth_;
  {
    CFTableLevel& level = levels_[currentDepth_ - 1];
    level.flags |= kLevelHasParagraph;
    BuilderCellRec& slot = level.rowTemplate.cells[level.cellCount];
    // Only the first paragraph of a cell sets its start; positions are 1-based, so 0 is free to
    // mean unset.
    if (slot.start == 0) slot.start = first;
  }
  // Enters one level per pass, so a jump from depth 1 to 3 also sets up level 2 with its saved
  // state and reference.
  while (requestedDepth_ > currentDepth_) {
    levelsInUse_ = std::max(levelsInUse_, requestedDepth_);
    while (levels_.size() < requestedDepth_) {
      levels_.emplace_back();
      levels_.back().EnsureRowTemplate();
    }
    CFTableLevel& level = levels_[currentDepth_ - 1];
    // The nested row's words will overwrite rowDef_. The enclosing row's state is put back from
    // here when the nested level is left.
    level.saved = rowDef_;
    // The index the nested row now starting will get once it is finished.
    const uint32_t n = static_cast<uint32_t>(levels_[currentDepth_].rows.size());
    FVector<NestedTableRefRec>& refs = level.rowTemplate.refs;
    if (refs.empty()) {
      refs.push_back({currentDepth_, n});
    } else {
      // Adds the rows since the last reference. After a nested row 0 has ended, entering again
      // with n = 1 adds row 1; if no row was finished in between, n is unchanged and no duplicate
      // is added.
      for (uint64_t r = uint64_t(refs.back().row) + 1; r <= n; ++r)
        refs.push_back({currentDepth_, static_cast<uint32_t>(r)});
    }
    CFTableLevel& deeper = levels_[currentDepth_];
    // The same paragraph opens the first cell at every level entered.
    deeper.rowTemplate.cells[0].start = first;
    deeper.flags |= kLevelHasParagraph;
    ++currentDepth_;
  }
  if ((stateFlags_ & kPendingCellEnd) == 0) return;
  stateFlags_ &= ~kPendingCellEnd;
  lastCellEnd_ = last;
  CFTableLevel& level = levels_[currentDepth_ - 1];
  CFTableRow& t = level.rowTemplate;
  t.cells[level.cellCount].end = last;
  cellStyleFlags_ = 0;
  // A row without its own "trowd" uses the slots of earlier definitions. ClearTemplate has zeroed
  // the row's merge flags and ResetLevels may have zeroed the summary, so both are collected again
  // at the first cell.
  if (level.cellCount == 0 && (level.flags & kLevelOwnRowDef) == 0) {
    for (const BuilderCellRec& cell : t.cells) {
      t.merge |= cell.merge;
      mergeSummary_ |= cell.merge;
    }
  }
  ++level.cellCount;
  // A row can hold no more cells than it can define: more "cell" than "cellx".
  if (level.cellCount > kMaxRowCells) ThrowFilterError(FilterErrorCode::BadStructure);
  if (level.cellCount >= level.capacity) level.GrowRowTemplate();
}

void CFTableBuilder::EndRow(bool nested) {
  CFTableLevel* current = CurrentLevel();
  if (current == nullptr) return;
  CFTableLevel& level = *current;
  const uint32_t n = level.cellCount;
  // A row end without cells adds no row and leaves the depth as it is, but still clears the marks
  // left in the template.
  if (n == 0) {
    level.cellCount = 0;
    level.flags = 0;
    if (nested) level.defCount = 0;
    level.rowTemplate.ClearTemplate();
    return;
  }
  // Every cell needs a definition to take its width from. Fewer cells than definitions are
  // accepted.
  if (n > level.defCount) ThrowFilterError(FilterErrorCode::BadStructure);
  level.rows.emplace_back();
  CFTableRow::AssignCells(level.rows.back(), level.rowTemplate, n);
  level.lastRowEnd = level.rows.back().cells.back().end;
  level.cellCount = 0;
  level.flags = 0;
  // Nested definitions come after the cells, so the next nested row must count its "cellx" words
  // from 0. An outermost row keeps the count, and a following row may use the same definitions.
  if (nested) level.defCount = 0;
  level.rowTemplate.ClearTemplate();
  if (!nested) {
    Flush(false);
    return;
  }
  // Lets PrepareCellEnd recognise an enclosing cell that ends right behind this row.
  nestedRowEnd_ = level.lastRowEnd;
  level.lastRowEnd = 0;
  level.flags = 0;
  if (currentDepth_ > 1) {
    --currentDepth_;
    // The depth is lowered first, so this reads the enclosing level's state, as EndCell saved it
    // on the way in.
    rowDef_ = levels_[currentDepth_ - 1].saved;
  }
}

// Works outwards, so rowDef_ ends as the outermost row's state. Rows already finished at deeper
// levels stay, because finished outer rows refer to them by index.
void CFTableBuilder::CloseNestedLevels() {
  while (currentDepth_ > 1) {
    CFTableLevel& level = levels_[currentDepth_ - 1];
    level.cellCount = 0;
    level.defCount = 0;
    level.flags = 0;
    level.lastRowEnd = 0;
    level.rowTemplate.ClearTemplate();
    --currentDepth_;
    rowDef_ = levels_[currentDepth_ - 1].saved;
  }
  // The row under way no longer holds the nested rows it named.
  levels_[0].rowTemplate.refs.clear();
  nestedRowEnd_ = 0;
}

void CFTableBuilder::FlushPending() {
  // Text outside the table, or the end of the input, while a nested row is still open: the rows
  // being read inside the table are dropped, their text stays as paragraphs.
  if (currentDepth_ > 1) CloseNestedLevels();
  // Forced, because no later row can continue the vertical merges that Flush would otherwise wait
  // for.
  if (!levels_.empty() && !levels_[0].rows.empty()) Flush(true);
}

bool CFTableBuilder::HasPendingVerticalMerge() const {
  if (currentDepth_ == 0 || levels_.empty() || levels_[0].rows.empty()) return false;
  return (levels_[0].rows.back().merge & kMergeVertical) != 0;
}

// Drops the rows of the levels used since the last call. Templates and definition counts stay, so
// the next row can still do without a "trowd".
void CFTableBuilder::ResetLevels() {
  const size_t used = std::min<size_t>(levelsInUse_, levels_.size());
  for (size_t i = 0; i < used; ++i) levels_[i].rows.clear();
  levelsInUse_ = 1;
  nestedRowEnd_ = 0;
  mergeSummary_ = 0;
}

// ---- The import's side ----

CFImport::TableBuilderSlot::~TableBuilderSlot() {
  // The slot owns the builder, which Tables() creates with FilterNew on first use.
  if (builder != nullptr) FilterDelete(builder);
}

CFTableBuilder& CFImport::Tables() {
  if (tableBuilder_.builder == nullptr) tableBuilder_.builder = FilterNew<CFTableBuilder>(this);
  return *tableBuilder_.builder;
}

void CFImport::OpenTableBuilder() { Tables().Open(this); }

void CFImport::ResetTableBuilder(int mode) {
  if (tableBuilder_.builder != nullptr) tableBuilder_.builder->Reset(mode != 0);
}

void CFImport::SetRequestedTableDepth(uint32_t depth) { Tables().SetRequestedDepth(depth); }
// Answers without creating a builder; 1 is also what a new one reports.
uint32_t CFImport::TableLevelsInUse() const {
  return tableBuilder_.builder != nullptr ? tableBuilder_.builder->LevelsInUse() : 1;
}
bool CFImport::TableLevelHasParagraph() const {
  return tableBuilder_.builder != nullptr && tableBuilder_.builder->LevelHasParagraph();
}

void CFImport::SetCellBorderWidth(uint32_t side, int32_t width) {
  if (InOrphanTableProps()) return;
  TableRowDefRec& d = Tables().RowDef();
  const int32_t w = width < 0 ? 0 : width;
  switch (side) {
    case kCwClbrdrl: d.border[kSideLeft] = w; break;
    case kCwClbrdrt: d.border[kSideTop] = w; break;
    case kCwClbrdrr: d.border[kSideRight] = w; break;
    case kCwClbrdrb: d.border[kSideBottom] = w; break;
    default: break;
  }
}

void CFImport::SetCellBorderColor(uint32_t side, uint32_t color) {
  if (InOrphanTableProps()) return;
  TableRowDefRec& d = Tables().RowDef();
  // The automatic colour is stored as not set, so AddCellDef does not count it as a border colour.
  const uint32_t c = color == kTableAutoColor ? kTableColorNotSet : color;
  switch (side) {
    case kCwClbrdrl: d.borderColor[kSideLeft] = c; break;
    case kCwClbrdrt: d.borderColor[kSideTop] = c; break;
    case kCwClbrdrr: d.borderColor[kSideRight] = c; break;
    case kCwClbrdrb: d.borderColor[kSideBottom] = c; break;
    default: break;
  }
}

// The row border words are read but do not shape the tables.
void CFImport::SetRowBorderWidth(uint32_t, int32_t) {}

bool CFImport::TablePrepareCellEnd(uint32_t position, uint32_t flags) { return Tables().PrepareCellEnd(position, flags); }
void CFImport::TableEndCell(uint32_t first, uint32_t last) { Tables().EndCell(first, last); }
void CFImport::TableFlushPending() { Tables().FlushPending(); }
bool CFImport::TableHasPendingVerticalMerge() { return Tables().HasPendingVerticalMerge(); }
uint32_t CFImport::TableDepth() { return Tables().CurrentDepth(); }
bool CFImport::TableRowUnderWay() { return IsNestedRow(); }
uint32_t CFImport::TableLastCellEnd() { return Tables().LastCellEnd(); }
uint32_t CFImport::TableFinishedCount() { return static_cast<uint32_t>(Tables().TableCount()); }
uint32_t CFImport::TableCellFormatCount() { return static_cast<uint32_t>(Tables().FormatCount()); }
void CFImport::TableMoveToBlock(CFTextBlock& block) {
  Tables().MoveTablesToBlock(block.tables_);
  Tables().MoveFormatsToBlock(block.cellFormats_);
}
void CFImport::TableClearOutput() { Tables().ClearOutput(); }
void CFImport::TableOnTextRemoved(uint32_t first, uint32_t last) { Tables().OnTextRemoved(first, last); }

// orphanProps stays set after its group has ended, so the destination is tested as well; row words
// outside such a group keep working.
bool CFImport::InOrphanTableProps() {
  return curState_.destination == kCwNesttableprops && Tables().orphanProps;
}

namespace {

void EnterTableMode(GroupStateRec& s) { s.stateFlags = (s.stateFlags | kStateInTable) & ~kStateDepthOnly; }

}  // namespace

void CFImport::HandleTableWord() {
  CFTableBuilder& tb = Tables();
  TableRowDefRec& d = tb.RowDef();
  // "nesttableprops" still passes so that orphanProps is worked out anew, and "nonesttables" so
  // that its group is skipped.
  if (InOrphanTableProps() && tokenId_ != kCwNesttableprops && tokenId_ != kCwNonesttables) return;
  switch (tokenId_) {
    case kCwTrowd: {
      tb.ResetRowDef();
      ResetBorderTarget();
      // A page break that starts the paragraph before a table stays in a paragraph of its own.
      const uint32_t pos = GetBlockTextPos();
      if (pos > paraStart_ && CurrentBlock().text_[paraStart_] == kFormFeed && !IsNestedRow() && !curState_.InTable())
        EndParagraph(false);
      EnterTableMode(curState_);
      return;
    }
    case kCwTcelld:
      tb.ResetCellDef();
      return;
    case kCwCellx:
      d.rightEdge = parameter_;
      tb.AddCellDef();
      ResetBorderTarget();
      EnterTableMode(curState_);
      return;
    case kCwClmgf: d.merge |= kMergeFirst; return;
    case kCwClmrg: d.merge |= kMergePrevious; return;
    case kCwClvmgf: d.merge |= kMergeVertFirst; return;
    case kCwClvmrg: d.merge |= kMergeVertNext; return;
    case kCwTrgaph:
      d.gap = static_cast<int32_t>(parameterNonNeg_);
      return;
    case kCwRow:
      tb.EndRow(false);
      return;
    case kCwNestcell:
      if (!curState_.InTable()) return;
      EnterTableMode(curState_);
      // A "nestcell" belongs to depth 2 at least, even if no depth was requested before it.
      if (tb.RequestedDepth() < 2) tb.SetRequestedDepth(2);
      // From here on the token counts as a plain "cell"; the depth requested above makes it end a
      // nested one.
      tokenId_ = kCwCell;
      return;
    case kCwNestrow:
      if ((curState_.stateFlags & kStateInTable) == 0) return;
      tb.EndRow(true);
      HandlePard();
      return;
    case kCwNesttableprops:
      // Worked out before the cell end below, which may enter the deeper level and change the
      // current depth.
      tb.orphanProps = tb.CurrentDepth() <= 1 && tb.RequestedDepth() <= tb.CurrentDepth();
      // A nested table is requested but its level not yet entered. The open cell is ended first,
      // because a "trowd" in this group acts on the current level and would reset the enclosing
      // row.
      if (tb.RequestedDepth() > tb.CurrentDepth()) {
        const bool end = tb.PrepareCellEnd(GetBlockTextPos(), pendingCellEndFlags_);
        pendingCellEndFlags_ = 0;
        if (end) EndParagraph(false);
      }
      curState_.destination = kCwNesttableprops;
      curState_.destinationToFinish = kCwNesttableprops;
      curState_.textSlot = kSlotDropped;
      curState_.stateFlags = (curState_.stateFlags | kStateDropText) & ~kStateCollectText;
      return;
    case kCwNonesttables:
      SkipGroup();
      return;
    default:  // "cell" (the token loop ends it), "lastrow"
      return;
  }
}

void CFImport::HandleRowWord() {
  if (InOrphanTableProps()) return;
  TableRowDefRec& d = Tables().RowDef();
  auto setValue = [&](int side) {
    // Written twice: the pending cell takes the value now, and later cells get it from the default
    // through ResetCellDef.
    d.defaultPadding[side].value = parameter_;
    d.padding[side].value = parameter_;
  };
  auto setUnit = [&](int side) {
    d.defaultPadding[side].unit = static_cast<uint32_t>(parameter_);
    d.padding[side].unit = static_cast<uint32_t>(parameter_);
  };
  switch (tokenId_) {
    case kCwTrhdr: d.rowFlags |= kRowHeader; return;
    case kCwTrkeep: d.rowFlags |= kRowKeep; return;
    case kCwTrleft: d.left = parameter_; return;
    case kCwTrql: d.alignment = 0; return;
    case kCwTrqc: d.alignment = 1; return;
    case kCwTrqr: d.alignment = 2; return;
    case kCwTrrh: d.height = parameter_; return;
    case kCwTrpaddl: setValue(kSideLeft); return;
    case kCwTrpaddt: setValue(kSideTop); return;
    case kCwTrpaddr: setValue(kSideRight); return;
    case kCwTrpaddb: setValue(kSideBottom); return;
    case kCwTrpaddfl: setUnit(kSideLeft); return;
    case kCwTrpaddft: setUnit(kSideTop); return;
    case kCwTrpaddfr: setUnit(kSideRight); return;
    case kCwTrpaddfb: setUnit(kSideBottom); return;
    default: return;
  }
}

void CFImport::HandleCellPaddingWord() {
  if (InOrphanTableProps()) return;
  TableRowDefRec& d = Tables().RowDef();
  // Documents of other writers put the top padding in "clpadl" and the left one in "clpadt".
  const bool ownSides = (docQvOptions_ & 0x2) != 0;
  // The unit words move together with their values. Without the option bit, "clpadl" and "clpadfl"
  // both go to the top side, so value and unit still meet.
  const int leftWord = ownSides ? kSideLeft : kSideTop;
  const int topWord = ownSides ? kSideTop : kSideLeft;
  // Only the low 16 bits count, read as signed: 65535 gives -1 and 70000 gives 4464.
  const int32_t value = static_cast<int16_t>(static_cast<uint16_t>(parameterNonNeg_ & 0xFFFF));
  const uint32_t unit = static_cast<uint32_t>(parameter_);
  switch (tokenId_) {
    case kCwClpadl: d.padding[leftWord].value = value; return;
    case kCwClpadt: d.padding[topWord].value = value; return;
    case kCwClpadr: d.padding[kSideRight].value = value; return;
    case kCwClpadb: d.padding[kSideBottom].value = value; return;
    case kCwClpadfl: d.padding[leftWord].unit = unit; return;
    case kCwClpadft: d.padding[topWord].unit = unit; return;
    case kCwClpadfr: d.padding[kSideRight].unit = unit; return;
    case kCwClpadfb: d.padding[kSideBottom].unit = unit; return;
    default: return;  // "clftsWidth", "clwWidth"
  }
}

void CFImport::HandleCellShadingWord() {
  if (InOrphanTableProps()) return;
  ShadingRec& s = Tables().RowDef().shading;
  switch (tokenId_) {
    case kCwClcfpat: s.patternColor = GetColor(parameter_); return;
    case kCwClcbpat: s.backColor = GetColor(parameter_); return;
    // A negative parameter becomes a huge unsigned number and so ends at the cap of 10000.
    case kCwClshdng: s.percentage = std::min<uint32_t>(static_cast<uint32_t>(parameter_), 10000); return;
    // The word's own id serves as the pattern, which is why AddCellDef can compare it with
    // kCwClshdrawnil.
    default: s.pattern = static_cast<uint32_t>(tokenId_); return;
  }
}

void CFImport::HandleCellVertAlignWord() {
  if (InOrphanTableProps()) return;
  TableRowDefRec& d = Tables().RowDef();
  // 1 is centre and 2 bottom; every other word that arrives here gives 0, the value a reset
  // definition has.
  d.vertAlign = tokenId_ == kCwClvertalc ? 1 : tokenId_ == kCwClvertalb ? 2 : 0;
}
