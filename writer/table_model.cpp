// The writer's table model of a text block: the host tables of the block's three table lists become
// a tree of FE_TABLE by their text ranges, with consistent merge flags and vertical merge spans, and
// tables that a section break cuts are split in two.
#include "writer/table_model.h"

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "writer/export.h"

using fltexp::FE_CELL;
using fltexp::FE_TABLE;

namespace {

// Tables that contradict themselves or each other are malformed host input like any record that
// does not fit its block.
[[noreturn]] void Malformed() { ThrowFilterError(FilterErrorCode::BadInput); }

// The last cell of the horizontal run that starts at column i (following flag 4).
uint32_t RunEnd(FE_TABLE& t, uint32_t row, uint32_t i) {
  while (i + 1 < t.columns && (t.Cell(row, i).flags & fltexp::kCellMergedRight)) ++i;
  return i;
}

}  // namespace

namespace fltexp {

void FE_TABLE::Clear() {
  cells.clear();
  spans.clear();
  parent = nextSibling = firstChild = lastChild = nullptr;
  firstCell = rowCell = curCell = 0;
  depth = rows = columns = curRow = curColumn = firstPos = lastPos = flags = 0;
}

TablePool::~TablePool() {
  for (FE_TABLE* t : tables_) FilterDelete(t);
}

// Each table is allocated on its own and the vector holds only addresses, so growing moves no
// table and an FE_TABLE pointer taken earlier stays valid. SplitTablesAtSectionBreaks relies on
// this.
void TablePool::Grow(uint32_t n) {
  tables_.reserve(n);
  while (tables_.size() < n) {
    FE_TABLE* t = FilterNew<FE_TABLE>();
    try {
      tables_.push_back(t);
    } catch (...) {
      FilterDelete(t);
      throw;
    }
  }
}

}  // namespace fltexp

// tablesInUse_ changes only after growth has succeeded, so it never counts slots that do not
// exist.
void CFExport::EnsureTablePool(uint32_t n, bool clear) {
  if (clear && tablesInUse_ != 0) ClearUsedTables();
  if (tablePool_.Size() < n) tablePool_.Grow(n);
  tablesInUse_ = n;
}

void CFExport::ClearUsedTables() {
  const uint32_t n = tablesInUse_ < tablePool_.Size() ? tablesInUse_ : tablePool_.Size();
  for (uint32_t i = 0; i < n; ++i) tablePool_.At(i)->Clear();
  tablesInUse_ = 0;
}

void CFExport::SetTableCells(FE_TABLE& table, const uint8_t* cells, uint32_t n) {
  table.cells.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* c = cells + uint64_t(i) * kTableCellSize;
    FE_CELL& cell = table.cells[i];
    cell.start = LoadU16(c + 0);
    cell.end = LoadU16(c + 2);
    cell.left = LoadI32(c + 4);
    cell.width = LoadI32(c + 8);
    cell.format = LoadU16(c + 12);
    // The mask removes the bits the writer sets itself: a host value of 0x4005 becomes 0x5 and
    // cannot pass for a vertical merge found by NormalizeCellMerges.
    cell.flags = LoadU16(c + 14) & fltexp::kCellHostFlags;
  }
  table.firstCell = table.rowCell = table.curCell = 0;
}

// Fills the pool slots from first on and hangs each table in the tree. An enclosing table has to
// come before the tables nested in it, because one that would surround an already placed table is
// rejected.
void CFExport::BuildTables(const uint8_t* records, const uint8_t* end, uint32_t count, uint32_t first,
                           uint32_t& maxDepth) {
  const BlockDirectoryRec& dir = stream_.Directory();
  const uint8_t* pos = records;
  for (uint32_t k = 0; k < count; ++k) {
    // The stream view has walked these records already; the walk here stays bounded all the same.
    if (pos == nullptr || end < pos || uint64_t(end - pos) < kTableHeadSize) Malformed();
    const uint32_t rows = LoadU16(pos + kTableRowsOffset);
    const uint32_t columns = LoadU16(pos + kTableColumnsOffset);
    // 65535 rows by 65535 columns give 4294836225 cells, which fits 32 bits, but not once
    // multiplied by the record size; hence the 64-bit type.
    const uint64_t cellCount = uint64_t(rows) * columns;
    if (uint64_t(end - pos) - kTableHeadSize < cellCount * kTableCellSize) Malformed();
    if (first + k >= tablesInUse_) ThrowFilterError(FilterErrorCode::Internal);
    FE_TABLE& t = *tablePool_.At(first + k);
    if (rows == 0 || columns == 0) Malformed();
    t.rows = rows;
    t.columns = columns;
    SetTableCells(t, pos + kTableHeadSize, static_cast<uint32_t>(cellCount));
    pos += kTableHeadSize + cellCount * kTableCellSize;

    // Every cell names a cell format of the block and stays inside the block's text (the final 0
    // included; an empty cell may start one past its end).
    for (const FE_CELL& c : t.cells) {
      if (c.format == 0 || c.format > dir.cellFormatCount) Malformed();
      if (c.end > dir.charCount + 1 || c.start > dir.charCount + 2) Malformed();
    }
    t.firstPos = t.cells.front().start;
    t.lastPos = t.cells.back().end;
    if (t.firstPos == 0 || t.firstPos > t.lastPos) Malformed();

    // The order is fixed: the spans are read from kCellContinuedBelow, which NormalizeCellMerges
    // sets.
    NormalizeCellMerges(t);
    BuildVerticalSpans(t);

    // Placement in the tree by text range.
    FE_TABLE* p = tableRoot_;
    // Each round links t under p or moves p down to the child that holds t's range. Children stay
    // sorted and disjoint. With a last child of 10 to 20, a table of 25 to 30 is appended, one of
    // 15 to 18 descends and one of 15 to 25 is malformed.
    for (;;) {
      if (p->firstChild == nullptr) {
        p->firstChild = p->lastChild = &t;
        break;
      }
      FE_TABLE* c = p->lastChild;
      if (t.firstPos > c->lastPos) {
        c->nextSibling = &t;
        p->lastChild = &t;
        break;
      }
      if (t.firstPos >= c->firstPos) {
        if (t.lastPos > c->lastPos) Malformed();
        p = c;
        continue;
      }
      FE_TABLE* f = p->firstChild;
      if (t.lastPos < f->firstPos) {
        t.nextSibling = f;
        p->firstChild = &t;
        break;
      }
      if (t.lastPos <= f->lastPos) {
        if (t.firstPos < f->firstPos) Malformed();
        p = f;
        continue;
      }
      // t belongs in a gap or inside a later child; q trails s by one. Among 10 to 20, 40 to 50
      // and 70 to 80, a table of 25 to 30 goes between the first two and one of 42 to 45 descends
      // into the second. Running off the list means t would enclose the last child.
      FE_TABLE* q = f;
      FE_TABLE* inside = nullptr;
      bool placed = false;
      for (FE_TABLE* s = f->nextSibling;; q = s, s = s->nextSibling) {
        if (s == nullptr) Malformed();
        if (t.lastPos < s->firstPos) {
          if (t.firstPos <= q->lastPos) Malformed();
          q->nextSibling = &t;
          t.nextSibling = s;
          placed = true;
          break;
        }
        if (t.lastPos <= s->lastPos) {
          if (t.firstPos < s->firstPos) Malformed();
          inside = s;
          break;
        }
      }
      if (placed) break;
      p = inside;
    }
    t.parent = p;
    t.depth = p->depth + 1;
    // Deeper nesting than any real document carries is malformed input.
    if (t.depth > fltexp::kMaxTableDepth) Malformed();
    if (t.depth > maxDepth) maxDepth = t.depth;
  }
}

// Settles each row's horizontal flags first, because the vertical pass measures whole horizontal
// runs. Rows go from top to bottom, so the row above is already settled when its cells are matched
// and flagged.
void CFExport::NormalizeCellMerges(FE_TABLE& t) {
  using namespace fltexp;
  for (uint32_t r = 0; r < t.rows; ++r) {
    bool runOpen = false;
    bool runContinued = false;  // the open run has a continuation so far
    uint32_t head = 0;
    bool vertical = false;
    for (uint32_t i = 0; i < t.columns; ++i) {
      FE_CELL& c = t.Cell(r, i);
      bool left = false;
      if (c.flags & kCellMergedLeft) {
        left = i > 0 && c.Empty();
        if (!left) c.flags &= ~kCellMergedLeft;
      }
      if (left) {
        if (!runOpen) {
          t.Cell(r, i - 1).flags |= kCellMergedRight;
          head = i - 1;
          runOpen = true;
        }
        runContinued = true;
      } else if (runOpen) {
        // The announced continuation turned out to have text: with A flagged 4 and B flagged 1 but
        // not empty, B has just lost flag 1 and A loses flag 4 here.
        if (!runContinued) t.Cell(r, head).flags &= ~kCellMergedRight;
        runOpen = false;
      }
      if (c.flags & kCellMergedRight) {
        if (i + 1 < t.columns && (t.Cell(r, i + 1).flags & kCellMergedLeft)) {
          head = i;
          runOpen = true;
          runContinued = false;
        } else {
          c.flags &= ~kCellMergedRight;
        }
      }
      // Row 0 has nothing above it, so flag 2 is swapped for kCellFirstRowVertical: EndCell still
      // passes over the cell, but WriteRowDef writes no "clvmrg" for it.
      if (c.flags & kCellMergedAbove) {
        if (!c.Empty()) {
          c.flags &= ~kCellMergedAbove;
        } else if (r == 0) {
          c.flags = (c.flags & ~kCellMergedAbove) | kCellFirstRowVertical;
        } else {
          vertical = true;
        }
      }
    }
    if (!vertical) continue;

    // Every vertical continuation needs cells above it that cover exactly its run.
    uint32_t j = 0;
    for (uint32_t i = 0; i < t.columns; ++i) {
      FE_CELL& c = t.Cell(r, i);
      if (!(c.flags & kCellMergedAbove)) continue;
      const int32_t x = c.left;
      uint32_t last = i;
      while (last + 1 < t.columns && (t.Cell(r, last).flags & kCellMergedRight)) {
        ++last;
        t.Cell(r, last).flags |= kCellMergedAbove;
      }
      const int32_t right = t.Cell(r, last).Right();
      for (;; ++j) {
        if (j >= t.columns) Malformed();
        const FE_CELL& a = t.Cell(r - 1, j);
        // A cell of zero width can share its left edge with the next cell, so before column i it
        // is passed over.
        if (a.left == x && (a.width != 0 || j >= i)) break;
        if (a.left > x) Malformed();
      }
      // Flags the cells above until their right edge meets the run's. For a run from 100 to 300
      // over cells 100 to 200 and 200 to 300, e is first 200, then 300, which ends the loop; a
      // cell reaching 350 is malformed.
      for (;;) {
        if (j >= t.columns) Malformed();
        t.Cell(r - 1, j).flags |= kCellContinuedBelow;
        while (j + 1 < t.columns && (t.Cell(r - 1, j).flags & kCellMergedRight)) {
          ++j;
          t.Cell(r - 1, j).flags |= kCellContinuedBelow;
        }
        const int32_t e = t.Cell(r - 1, j).Right();
        ++j;
        if (e == right) break;
        if (e > right) Malformed();
      }
      i = last;
    }
  }
}

// Follows merges down the rows by their left and right edges, not by column numbers, since rows
// may divide the width differently. A span opens at a cell that is continued below without being a
// continuation itself.
void CFExport::BuildVerticalSpans(FE_TABLE& t) {
  using namespace fltexp;
  struct OpenSpan {
    VMergeSpanRec span;
    uint32_t openedRow;
    bool extended;
  };
  FVector<OpenSpan> open;
  for (uint32_t r = 0; r < t.rows; ++r) {
    for (OpenSpan& s : open) s.extended = false;
    for (uint32_t i = 0; i < t.columns; ++i) {
      const FE_CELL& c = t.Cell(r, i);
      const uint32_t last = RunEnd(t, r, i);
      if ((c.flags & kCellContinuedBelow) && !(c.flags & kCellMergedAbove)) {
        OpenSpan s{};
        s.span.firstRow = s.span.lastRow = r;
        s.span.firstColumn = i;
        s.span.lastColumn = last;
        s.span.left = c.left;
        s.span.right = t.Cell(r, last).Right();
        s.openedRow = r;
        open.push_back(s);
        i = last;
      } else if ((c.flags & kCellMergedAbove) && r > 0) {
        const int32_t right = t.Cell(r, last).Right();
        // Finding no match is no error: a run from 100 to 300 under separate cells of 100 to 200
        // and 200 to 300 fits neither span, so both close with a single row and are dropped.
        for (OpenSpan& s : open) {
          if (s.span.left == c.left && s.span.right == right && !s.extended && s.openedRow < r) {
            s.span.lastRow = r;
            s.extended = true;
            break;
          }
        }
        i = last;
      }
    }
    const bool lastRow = r + 1 == t.rows;
    // k stays put after an erase, because the next element has moved into its place.
    for (uint32_t k = 0; k < open.size();) {
      OpenSpan& s = open[k];
      if (lastRow || (s.openedRow < r && !s.extended)) {
        if (s.span.lastRow > s.span.firstRow) t.spans.push_back(s.span);
        open.erase(open.begin() + k);
      } else {
        ++k;
      }
    }
  }
}

// Cuts top-level tables only. The search resumes at the table the previous mark reached, so the
// marks have to ascend. A mark between tables or on a table's last position cuts nothing.
void CFExport::SplitTablesAtSectionBreaks() {
  const BlockDirectoryRec& dir = stream_.Directory();
  if (dir.sectionMarks == nullptr) return;
  FE_TABLE* search = tableRoot_->firstChild;
  for (uint32_t k = 0; k < dir.sectionMarkCount; ++k) {
    const uint32_t m = LoadU16(dir.sectionMarks + uint64_t(k) * kSectionBreakRecSize + 4);
    FE_TABLE* t = search;
    while (t != nullptr && t->lastPos <= m) t = t->nextSibling;
    search = t;
    if (t == nullptr || t->firstPos > m) continue;
    if (t->rows < 2) Malformed();
    uint32_t r = 1;
    uint32_t b = 0;
    bool split = false;
    // b is the last position before row r. With rows starting at 10, 20 and 30, a mark at 19 cuts
    // before row 1, one at 25 is malformed, and one at 32, inside the last row, leaves the table
    // whole.
    for (; r < t->rows; ++r) {
      b = t->Cell(r, 0).start - 1;
      if (m > b) continue;
      if (m < b) Malformed();
      // Rows that start at the same position share b; the cut goes before the last of them.
      if (r + 1 < t->rows && t->Cell(r + 1, 0).start == t->Cell(r, 0).start) continue;
      split = true;
      break;
    }
    if (!split) continue;
    for (uint32_t i = 0; i < t->columns; ++i)
      if (t->Cell(r, i).flags & fltexp::kCellMergedAbove) Malformed();

    EnsureTablePool(tablesInUse_ + 1, false);
    FE_TABLE& n = *tablePool_.At(tablesInUse_ - 1);
    n.Clear();
    n.parent = tableRoot_;
    n.depth = 1;
    n.rows = t->rows - r;
    n.columns = t->columns;
    // Must happen before t is shortened below: the new table's cells, row count and lastPos all
    // come from t's old values.
    n.cells.assign(t->cells.begin() + uint64_t(r) * t->columns, t->cells.end());
    n.firstPos = b + 1;
    n.lastPos = t->lastPos;
    // The vertical merges of the rows that move go with them; none crosses the split.
    for (uint32_t s = 0; s < t->spans.size();) {
      if (t->spans[s].firstRow >= r) {
        fltexp::VMergeSpanRec moved = t->spans[s];
        moved.firstRow -= r;
        moved.lastRow -= r;
        n.spans.push_back(moved);
        t->spans.erase(t->spans.begin() + s);
      } else {
        ++s;
      }
    }
    t->cells.resize(uint64_t(r) * t->columns);
    t->rows = r;
    t->lastPos = b;
    t->firstCell = t->rowCell = t->curCell = 0;
    t->flags = 0;
    n.nextSibling = t->nextSibling;
    t->nextSibling = &n;
    if (tableRoot_->lastChild == t) tableRoot_->lastChild = &n;
    // Children that start after b form the tail of the sorted list and move to n together. Their
    // depths stay right because t and n are both at depth 1.
    if (t->lastChild != nullptr && t->lastChild->lastPos > b) {
      FE_TABLE* prev = nullptr;
      FE_TABLE* c = t->firstChild;
      while (c != nullptr && c->firstPos <= b) {
        prev = c;
        c = c->nextSibling;
      }
      if (c == nullptr) Malformed();  // a nested table across the row boundary
      n.firstChild = c;
      n.lastChild = t->lastChild;
      for (FE_TABLE* moved = c; moved != nullptr; moved = moved->nextSibling) moved->parent = &n;
      if (prev == nullptr) {
        t->firstChild = t->lastChild = nullptr;
      } else {
        prev->nextSibling = nullptr;
        t->lastChild = prev;
      }
    }
    // The next mark may fall into the new part, so the search starts over; t now ends at m and is
    // skipped.
    search = tableRoot_->firstChild;
  }
}

// Without tables tableChain_ stays empty, which makes EnterNextTable return at once.
void CFExport::PrepareTables() {
  ClearUsedTables();
  tableRoot_ = nullptr;
  currentTable_ = nullptr;
  tableChain_.clear();
  tableDepth_ = 0;
  nextTableStart_ = 0;
  cellEnd_ = 0;
  const BlockDirectoryRec& dir = stream_.Directory();
  const uint64_t n = uint64_t(dir.tableCount) + dir.table2Count + dir.table3Count;
  if (n == 0) return;

  // Slot 0 is the root, which has no cells. Lists of 2, 3 and 1 tables then start at slots 1, 3
  // and 6.
  EnsureTablePool(static_cast<uint32_t>(n + 1), true);
  tableRoot_ = tablePool_.At(0);
  uint32_t maxDepth = 0;
  BuildTables(dir.tables, dir.tables == nullptr ? nullptr : dir.tables + dir.tablesLength, dir.tableCount, 1,
              maxDepth);
  BuildTables(dir.tables2, dir.tables2 == nullptr ? nullptr : dir.tables2 + dir.table2Length, dir.table2Count,
              1 + dir.tableCount, maxDepth);
  BuildTables(dir.tables3, dir.tables3 == nullptr ? nullptr : dir.tables3 + dir.table3Length, dir.table3Count,
              1 + dir.tableCount + dir.table2Count, maxDepth);
  SplitTablesAtSectionBreaks();

  // tableChain_[d] is the current or next table at depth d. Index 0 stays unused and a null entry
  // remains past the deepest level: a depth of 2 gives four entries.
  tableChain_.assign(maxDepth + 2, nullptr);
  uint32_t d = 1;
  for (FE_TABLE* t = tableRoot_->firstChild; t != nullptr && d < tableChain_.size(); t = t->firstChild) tableChain_[d++] = t;

  const FE_TABLE* first = tableRoot_->firstChild;
  nextTableStart_ = first->cells.front().start;
  cellEnd_ = first->cells.front().end;
}
