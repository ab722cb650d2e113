// The grid of rows joined by vertical merges: each vertically merged run is linked to the run of
// the row above with the same edges, and where the two runs sit at different cell indexes or
// span different numbers of cells, filler cells are inserted (splitting a cell's width among the
// pieces) until every merge covers the same cells in every row it joins.
#include <algorithm>

#include "reader/content/table_builder.h"
#include "reader/content/table_cell_math.h"
#include "reader/import.h"

namespace {

using table_cells::ClampI32;
using table_cells::ClearDecoration;
using table_cells::CopyDecoration;
using table_cells::Inner;

constexpr uint32_t kGridFirstRow = 1;
constexpr uint32_t kGridLinkedAbove = 4;
constexpr uint32_t kGridLinkedBelow = 8;

constexpr uint32_t kCellRecContinuation = 1;
constexpr uint32_t kCellRecLengthDiffers = 2;
constexpr uint32_t kCellRecStartsLower = 4;
constexpr uint32_t kCellRecStartsHigher = 8;
constexpr uint32_t kCellRecFewerAfter = 0x10;
constexpr uint32_t kCellRecMoreAfter = 0x20;
constexpr uint32_t kCellRecComparison = 0x3E;
constexpr uint32_t kCellRecLinkedAbove = 0x100;
constexpr uint32_t kCellRecLinkedBelow = 0x200;
constexpr uint32_t kCellRecAtRowStart = 0x400;
constexpr uint32_t kCellRecAtRowEnd = 0x800;

// Each pad operation settles one difference; a run that still differs after this many is left
// unjoined rather than looped on.
constexpr uint32_t kMaxAlignSteps = 16;
// Inserting fillers into a row moves its cells, and a run may need fillers in every linked row
// above it: the cells moved and inserted per normalised range are capped, so that a long chain of
// rows that never line up costs bounded time and memory. Past the cap runs stay unjoined.
constexpr uint64_t kGridWorkBudget = uint64_t(1) << 22;

int64_t RightEdge(const BuilderCellRec& c) { return int64_t(c.left) + c.width; }

// Whether the export reads the row as joined to the row above, with cells first..last of the row
// about to become vertical continuations: every continuation stands for its cell and the rest of
// that cell's horizontal merge, and the row above must cover exactly that span with whole merges,
// found from the same left edge going right, as the export looks for them.
bool JoinsRowAbove(const CFTableRow& above, const CFTableRow& row, uint32_t first, uint32_t last) {
  const FVector<BuilderCellRec>& cells = row.cells;
  const FVector<BuilderCellRec>& up = above.cells;
  const size_t n = cells.size(), m = up.size();
  // A horizontal merge goes on into the next cell when that one is an empty continuation.
  auto merged = [](const FVector<BuilderCellRec>& c, size_t k) {
    return k + 1 < c.size() && (c[k + 1].cellFlags & kCellContinuesLeft) && c[k + 1].Empty();
  };
  size_t j = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool continues = (i >= first && i <= last) || ((cells[i].cellFlags & kCellContinuesAbove) && cells[i].Empty());
    if (!continues) continue;
    size_t end = i;
    while (merged(cells, end)) ++end;
    const int64_t x = cells[i].left, right = RightEdge(cells[end]);
    for (;; ++j) {
      if (j >= m || up[j].left > x) return false;
      if (up[j].left == x && (up[j].width != 0 || j >= i)) break;
    }
    for (;;) {
      while (merged(up, j)) ++j;
      const int64_t e = RightEdge(up[j]);
      ++j;
      if (e == right) break;
      if (e > right || j >= m) return false;
    }
    i = end;
  }
  return true;
}

bool HasSideDecoration(const BuilderCellRec& c) {
  return c.padding[kSideLeft] != 0 || c.padding[kSideRight] != 0 || c.border[kSideLeft] != 0 || c.border[kSideRight] != 0;
}

}  // namespace

void CFTableBuilder::NormalizeGrid(uint32_t level, uint32_t a, uint32_t b) {
  if (level >= levels_.size() || b < a) return;
  FVector<CFTableRow>& rows = levels_[level].rows;
  if (b >= rows.size()) return;
  gridLevel_ = level;
  gridFirst_ = a;
  gridBudget_ = kGridWorkBudget;
  gridRows_.clear();
  gridCells_.clear();
  gridRows_.assign(size_t(b - a) + 2, GridRowWorkRec{});
  gridRowSaved_.assign(gridRows_.size(), 0);
  gridRows_[0].flags = kGridFirstRow;
  auto rowOf = [&](uint32_t j) -> CFTableRow& { return rows[a + j]; };

  for (uint32_t j = 0; j <= b - a; ++j) {
    CFTableRow& row = rowOf(j);
    GridRowWorkRec& R = gridRows_[j];
    R.rowIndex = j;
    R.cellCount = static_cast<uint32_t>(row.cells.size());
    R.first = R.end = static_cast<uint32_t>(gridCells_.size());
    uint32_t links = 0;
    for (uint32_t k = 0; k < row.cells.size(); ++k) {
      BuilderCellRec& cell = row.cells[k];
      if ((cell.merge & kMergeVertical) == 0) continue;
      GridCellWorkRec G;
      G.topRow = G.bottomRow = G.rowIndex = j;
      G.first = G.last = k;
      G.left = cell.left;
      G.right = ClampI32(int64_t(cell.left) + cell.width);
      G.number = static_cast<uint32_t>(gridCells_.size() + 1);
      if (cell.merge & kMergeVertNext) G.flags |= kCellRecContinuation;
      if (k == 0) G.flags |= kCellRecAtRowStart;
      if ((cell.cellFlags & (kCellContinuesLeft | kCellContinued)) == kCellContinued) {
        while (G.last + 1 < row.cells.size() && (row.cells[G.last + 1].cellFlags & kCellContinuesLeft)) ++G.last;
        G.right = ClampI32(int64_t(row.cells[G.last].left) + row.cells[G.last].width);
      }
      G.after = R.cellCount - G.last - 1;
      if (G.after == 0) G.flags |= kCellRecAtRowEnd;
      if ((G.flags & kCellRecContinuation) && (R.flags & kGridFirstRow)) {
        for (uint32_t c = G.first; c <= G.last; ++c) ClearDecoration(row.cells[c], kSideTop);
      } else if (G.flags & kCellRecContinuation) {
        const GridRowWorkRec& P = gridRows_[j - 1];
        bool found = false;
        for (uint32_t i = P.first; i < P.end; ++i) {
          GridCellWorkRec& A = gridCells_[i];
          if (A.left == G.left && A.right == G.right) {
            G.above = A.number;
            A.below = G.number;
            ++links;
            found = true;
            break;
          }
        }
        if (!found)
          for (uint32_t c = G.first; c <= G.last; ++c) ClearDecoration(row.cells[c], kSideTop);
      }
      gridCells_.push_back(G);
      k = G.last;
    }
    gridRows_[j].end = static_cast<uint32_t>(gridCells_.size());
    if (links == 0) continue;

    for (uint32_t gi = gridRows_[j].first; gi < gridRows_[j].end; ++gi) {
      GridCellWorkRec& G = gridCells_[gi];
      if (G.above == 0) continue;
      GridCellWorkRec& A = gridCells_[G.above - 1];
      // Filler cells may have been inserted into this row and the rows above it.
      if (!AlignRun(G, A)) {
        for (uint32_t c = G.first; c <= G.last && c < row.cells.size(); ++c) ClearDecoration(row.cells[c], kSideTop);
        CFTableRow& bottom = rowOf(A.bottomRow);
        for (uint32_t c = A.first; c <= A.last && c < bottom.cells.size(); ++c) ClearDecoration(bottom.cells[c], kSideBottom);
        if (A.topRow != A.bottomRow) {
          CFTableRow& top = rowOf(A.topRow);
          for (uint32_t c = A.first; c <= A.last && c < top.cells.size(); ++c) ClearDecoration(top.cells[c], kSideBottom);
        }
        continue;
      }
      row.rowFlags |= kRowJoinedAbove;
      rowOf(j - 1).rowFlags |= kRowJoinedBelow;
      G.flags |= kCellRecLinkedAbove;
      A.flags |= kCellRecLinkedBelow;
      G.topRow = A.topRow;
      A.bottomRow = j;
      gridRows_[j].flags |= kGridLinkedAbove;
      gridRows_[j - 1].flags |= kGridLinkedBelow;
      const uint32_t edge = (G.flags | A.flags) & (kCellRecAtRowStart | kCellRecAtRowEnd);
      G.flags |= edge;
      for (GridCellWorkRec* up = &A;;) {
        up->flags |= edge;
        if ((up->flags & kCellRecLinkedAbove) == 0 || up->above == 0) break;
        up = &gridCells_[up->above - 1];
      }
      CFTableRow& top = rowOf(G.topRow);
      if (G.first >= row.cells.size()) continue;
      BuilderCellRec& cell = row.cells[G.first];
      cell.cellFlags |= kCellContinuesAbove;
      if (G.first < top.cells.size()) CopyDecoration(top.cells[G.first], cell, kSideBottom);
      DeleteCellText(row.cells[G.first]);
      if (row.rowFlags & kRowRemoved) break;
      if (G.last > G.first) {
        BuilderCellRec& head = row.cells[G.first];
        if ((head.cellFlags & (kCellContinuesLeft | kCellContinued)) == kCellContinued && G.first + 1 < row.cells.size())
          head.width = ClampI32(int64_t(row.cells[G.first + 1].left) - head.left);
        // A run taken in by the alignment may hold cells of text of their own: merged away, they
        // lose it like the run's first cell.
        for (uint32_t c = G.first + 1; c <= G.last && c < row.cells.size(); ++c) {
          row.cells[c].cellFlags |= kCellContinuesAbove;
          CopyDecoration(row.cells[c], row.cells[G.first], kSideBottom);
          DeleteCellText(row.cells[c]);
          if (row.rowFlags & kRowRemoved) break;
        }
        if (row.rowFlags & kRowRemoved) break;
      }
    }
  }
  gridRows_.clear();
  gridCells_.clear();
  gridSaved_.clear();
  gridRowSaved_.clear();

  for (uint32_t r = a; r <= b; ++r) {
    const FVector<NestedTableRefRec> refs = rows[r].refs;
    for (size_t i = 0; i < refs.size();) {
      size_t j = i + 1;
      while (j < refs.size() && refs[j].level == refs[i].level && refs[j].row == refs[j - 1].row + 1) ++j;
      if (j - i >= 2 && refs[i].level > level) NormalizeGrid(refs[i].level, refs[i].row, refs[j - 1].row);
      i = j;
    }
  }
  // Last, once the nested tables' own merges have deleted their text (which may take cells out of
  // these rows).
  KeepApartRowsNotJoined(level, a, b);
}

// Each run is checked as it is joined, but fillers that later runs insert can still leave two
// joined rows that differ in cell count or in how their merges meet: the rows go apart there, each
// part a host table of its own (the continuations at the top of the lower part stay empty cells).
void CFTableBuilder::KeepApartRowsNotJoined(uint32_t level, uint32_t a, uint32_t b) {
  FVector<CFTableRow>& rows = levels_[level].rows;
  const CFTableRow* previous = nullptr;  // the row the export reads before this one
  for (uint32_t r = a; r <= b; ++r) {
    CFTableRow& row = rows[r];
    if (!(row.rowFlags & kRowJoinedAbove)) previous = nullptr;
    if ((row.rowFlags & kRowRemoved) || row.cells.empty()) continue;
    if (previous != nullptr &&
        (previous->cells.size() != row.cells.size() || !JoinsRowAbove(*previous, row, 1, 0)))
      row.rowFlags &= ~kRowJoinedAbove;
    previous = &row;
  }
}

// Compares the run with the one above and lets the first pad operation that applies settle a
// difference, until none is left (true) or an operation may not act (false). Fillers inserted on
// the way to a failure are taken out again: two runs that cannot both line up leave the rows as
// the other runs made them, with this one not joined.
bool CFTableBuilder::AlignRun(GridCellWorkRec& G, GridCellWorkRec& A) {
  const GridCellWorkRec run = G;
  for (uint32_t step = 0; step < kMaxAlignSteps; ++step) {
    uint32_t bits = 0;
    if (G.last - G.first != A.last - A.first) bits |= kCellRecLengthDiffers;
    if (G.first < A.first) bits |= kCellRecStartsLower;
    if (G.first > A.first) bits |= kCellRecStartsHigher;
    if (G.after < A.after) bits |= kCellRecFewerAfter;
    if (G.after > A.after) bits |= kCellRecMoreAfter;
    G.flags = (G.flags & ~kCellRecComparison) | bits;
    if (bits == 0) {
      if (!JoinsRowAbove(GridRow(A.rowIndex), GridRow(G.rowIndex), G.first, G.last)) break;
      ForgetGridRows();
      return true;
    }
    bool acted;
    if (bits & kCellRecStartsLower)
      acted = PadBeforeRun(G, A.first - G.first);
    else if (bits & kCellRecStartsHigher)
      acted = PadBeforeCell(A, G.first - A.first);
    else if (bits & kCellRecFewerAfter)
      acted = PadAfterRun(G, A.after - G.after);
    else if (bits & kCellRecMoreAfter)
      acted = PadAfterCell(A, G.after - A.after);
    else
      acted = PadShorterRow(G, A);
    if (!acted) break;
  }
  RestoreGridRows();
  G = run;
  return false;
}

void CFTableBuilder::SaveGridRow(uint32_t rowRecord) {
  if (gridRowSaved_[rowRecord] != 0) return;
  gridRowSaved_[rowRecord] = 1;
  if (gridSavedCount_ == gridSaved_.size()) gridSaved_.emplace_back();
  SavedGridRow& saved = gridSaved_[gridSavedCount_++];
  const GridRowWorkRec& R = gridRows_[rowRecord];
  saved.record = rowRecord;
  saved.cells = GridRow(rowRecord).cells;
  saved.runs.assign(gridCells_.begin() + R.first, gridCells_.begin() + R.end);
}

void CFTableBuilder::RestoreGridRows() {
  for (uint32_t i = 0; i < gridSavedCount_; ++i) {
    SavedGridRow& saved = gridSaved_[i];
    GridRowWorkRec& R = gridRows_[saved.record];
    GridRow(saved.record).cells.swap(saved.cells);
    R.cellCount = static_cast<uint32_t>(GridRow(saved.record).cells.size());
    std::copy(saved.runs.begin(), saved.runs.end(), gridCells_.begin() + R.first);
  }
  ForgetGridRows();
}

void CFTableBuilder::ForgetGridRows() {
  for (uint32_t i = 0; i < gridSavedCount_; ++i) gridRowSaved_[gridSaved_[i].record] = 0;
  gridSavedCount_ = 0;
}

// Inserts the fillers into one row, or also into every row above it while the rows are linked.
// Rows never grow past the most cells a row may define: the runs then stay unjoined.
bool CFTableBuilder::InsertFillers(uint32_t rowRecord, uint32_t afterCell, uint32_t count, bool upwards) {
  if (count == 0) return false;
  uint64_t work = 0;
  for (uint32_t r = rowRecord;;) {
    const uint64_t cells = GridRow(r).cells.size();
    if (cells + count > kMaxRowCells || afterCell >= cells) return false;
    work += cells + count;
    if (!upwards || (gridRows_[r].flags & kGridLinkedAbove) == 0 || r == 0) break;
    --r;
  }
  if (work > gridBudget_) return false;
  gridBudget_ -= work;
  for (uint32_t r = rowRecord;;) {
    SaveGridRow(r);
    InsertFillerCells(r, afterCell, count);
    if (!upwards || (gridRows_[r].flags & kGridLinkedAbove) == 0 || r == 0) break;
    --r;
  }
  return true;
}

bool CFTableBuilder::PadBeforeRun(GridCellWorkRec& G, uint32_t n) {
  if ((G.flags & kCellRecAtRowStart) || G.first == 0) return false;
  const uint32_t i = G.first - 1;
  const CFTableRow& row = GridRow(G.rowIndex);
  const bool upwards = i < row.cells.size() && (row.cells[i].cellFlags & kCellContinuesAbove);
  return InsertFillers(G.rowIndex, i, n, upwards);
}

bool CFTableBuilder::PadBeforeCell(GridCellWorkRec& A, uint32_t n) {
  if ((A.flags & kCellRecAtRowStart) || A.first == 0) return false;
  return InsertFillers(A.rowIndex, A.first - 1, n, true);
}

bool CFTableBuilder::PadAfterRun(GridCellWorkRec& G, uint32_t n) {
  if (G.flags & kCellRecAtRowEnd) return false;
  // The run first takes in the joined runs that follow it directly.
  const GridRowWorkRec& R = gridRows_[G.rowIndex];
  for (uint32_t k = G.number; k < R.end; ++k) {
    const GridCellWorkRec& next = gridCells_[k];
    if (next.first != G.last + 1 || next.above == 0 || (next.flags & kCellRecAtRowEnd)) break;
    G.last = next.last;
  }
  const uint32_t i = G.last + 1;
  const CFTableRow& row = GridRow(G.rowIndex);
  if (i >= row.cells.size()) return false;
  const bool upwards = (row.cells[i].cellFlags & kCellContinuesAbove) != 0;
  return InsertFillers(G.rowIndex, i, n, upwards);
}

bool CFTableBuilder::PadAfterCell(GridCellWorkRec& A, uint32_t n) {
  if (A.flags & kCellRecAtRowEnd) return false;
  return InsertFillers(A.rowIndex, A.last + 1, n, true);
}

bool CFTableBuilder::PadShorterRow(GridCellWorkRec& G, GridCellWorkRec& A) {
  const uint32_t g = G.last - G.first, a = A.last - A.first;
  if (g < a) return InsertFillers(G.rowIndex, G.last, a - g, false);
  if (g > a) return InsertFillers(A.rowIndex, A.last, g - a, true);
  return true;
}

void CFTableBuilder::InsertFillerCells(uint32_t rowRecord, uint32_t afterCell, uint32_t count) {
  CFTableRow& row = GridRow(rowRecord);
  if (count == 0 || afterCell >= row.cells.size()) return;
  // Fillers go after a whole horizontal merge, never inside one.
  uint32_t i = afterCell;
  while (i + 1 < row.cells.size() && (row.cells[i].cellFlags & kCellContinued)) ++i;
  row.cells.insert(row.cells.begin() + i + 1, size_t(count), fillerCell_);
  gridRows_[rowRecord].cellCount = static_cast<uint32_t>(row.cells.size());
  ShiftGridCells(rowRecord, i, count);
  SplitCellWidth(row, i, count);
}

void CFTableBuilder::ShiftGridCells(uint32_t rowRecord, uint32_t i, uint32_t n) {
  const GridRowWorkRec& R = gridRows_[rowRecord];
  for (uint32_t k = R.first; k < R.end && k < gridCells_.size(); ++k) {
    GridCellWorkRec& g = gridCells_[k];
    if (i <= g.last) {
      g.last += n;
      if (i < g.first) g.first += n;
    }
  }
  for (uint32_t k = R.first; k < R.end && k < gridCells_.size(); ++k) {
    GridCellWorkRec& g = gridCells_[k];
    g.after = R.cellCount > g.last ? R.cellCount - g.last - 1 : 0;
  }
}

// Cell c and the n cells after it (fresh fillers) become one horizontal merge: c is the head and
// keeps its span, the fillers are its continuation cells with an even share of the width (the
// rounding rest goes to the last). A cell that already continues a merge shares the width of the
// continuation cells to its left that carry no decoration of their own.
void CFTableBuilder::SplitCellWidth(CFTableRow& row, uint32_t ci, uint32_t n) {
  FVector<BuilderCellRec>& cells = row.cells;
  if (uint64_t(ci) + n >= cells.size()) return;  // the fillers sit right after c
  const int64_t right = int64_t(cells[ci].left) + cells[ci].width;
  const uint16_t m = cells[ci].cellFlags & kCellContinuesAbove;
  uint32_t pieces = n;
  int64_t acc = 0;
  uint32_t h = ci;
  bool headTakesShare = false;
  if (cells[ci].cellFlags & kCellContinuesLeft) {
    uint32_t absorbed = 0;
    while (h > 0 && (cells[h].cellFlags & kCellContinuesLeft) && cells[h].width >= 0 && !HasSideDecoration(cells[h])) {
      acc += cells[h].width;
      ++pieces;
      ++absorbed;
      --h;
    }
    if (absorbed > 0 && (cells[h].cellFlags & (kCellContinuesLeft | kCellContinued)) == kCellContinued) {
      if (m)
        headTakesShare = true;
      else
        acc = 0;
    }
    if (absorbed == 0) {
      BuilderCellRec& c = cells[ci];
      ClearDecoration(c, kSideLeft);
      ClearDecoration(c, kSideRight);
    }
  }
  BuilderCellRec& head = cells[h];
  int64_t share = 0, w0 = cells[ci].width;
  if (acc + Inner(head) >= 0) {
    share = (acc + Inner(head)) / (int64_t(pieces) + 1);
    w0 = int64_t(head.border[kSideLeft]) + head.padding[kSideLeft] + share + head.border[kSideRight] + head.padding[kSideRight];
  }
  if (headTakesShare) head.width = ClampI32(w0);
  int64_t x = int64_t(head.left) + w0;
  uint32_t cur = h;
  for (uint32_t p = 0; p < pieces && cur + 1 < cells.size(); ++p) {
    cells[cur].cellFlags |= kCellContinued | m;
    BuilderCellRec& next = cells[cur + 1];
    next.cellFlags |= kCellContinuesLeft | m;
    next.end = cells[h].end;
    next.start = next.end + 1;
    next.left = ClampI32(x);
    next.width = ClampI32(share);
    CopyDecoration(next, cells[cur], kSideTop);
    CopyDecoration(next, cells[cur], kSideBottom);
    x += share;
    ++cur;
  }
  if (cur != h && x != right) cells[cur].width = ClampI32(right - cells[cur].left);
}
