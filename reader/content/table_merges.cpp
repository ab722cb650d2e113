// Horizontal merges of the builder's rows, and keeping the stored rows in step with text deleted
// from the current block.
#include <algorithm>

#include "reader/content/table_builder.h"
#include "reader/content/table_cell_math.h"
#include "reader/import.h"

namespace {

using table_cells::ClampI32;
using table_cells::ClearBorder;
using table_cells::Inner;

// Stops at 0 instead of wrapping, since the positions are unsigned: Back(3, 5) gives 0.
uint32_t Back(uint32_t v, uint32_t n) { return v >= n ? v - n : 0; }

}  // namespace

void CFTableBuilder::DeleteCellText(BuilderCellRec& cell) {
  if (cell.Empty() || context_ == nullptr || cell.start == 0) return;
  const uint32_t first = cell.start, last = cell.end;
  context_->DeleteBlockText(first, last);
}

// Tells whether cells from..to-1 can lose their text in one deletion with the same outcome as
// DeleteCellText on each in turn. It only tests and changes nothing; a false answer merely sends
// DeleteContinuationText down the cell by cell path.
bool CFTableBuilder::DeletesAsOneRange(const CFTableRow& row, size_t from, size_t to) const {
  const FVector<BuilderCellRec>& cells = row.cells;
  if (context_ == nullptr || to - from < 2 || !row.refs.empty()) return false;
  for (size_t i = from; i < to; ++i) {
    const BuilderCellRec& c = cells[i];
    if (c.Empty() || c.start == 0 || (i > from && c.start != cells[i - 1].end + 1)) return false;
  }
  const uint32_t first = cells[from].start, last = cells[to - 1].end;
  // The last position is left out because both ways agree on it. With cells 10..14 and 15..19, a
  // stored position 19 ends at 9 either way. A stored 14 would stay 14 under one deletion of
  // 10..19 but become 9 under two, so it rules the single deletion out.
  auto inside = [&](uint32_t position) { return position >= first && position < last; };
  const size_t used = std::min<size_t>(levelsInUse_, levels_.size());
  for (size_t i = 0; i < used; ++i)
    if (inside(levels_[i].lastRowEnd)) return false;
  if (inside(carryPosition_) || inside(nestedRowEnd_) || inside(lastCellEnd_)) return false;

  const CFTextBlock& block = context_->CurrentBlock();
  if (last > block.TextLength()) return false;
  for (const SectionBreakRec& mark : block.sectionBreaks_)
    if (inside(mark.End())) return false;
  // Unlike the positions above, an anchor on the last position also rules the single deletion out.
  for (const ShapeAnchorRec& anchor : block.shapeAnchors_)
    if (anchor.position >= first && anchor.position <= last) return false;
  // Each cell holds whole paragraphs, as the deletion of each alone requires.
  const FVector<ParaRunRec>& paras = block.paraRuns_;
  size_t p = 0;
  // Every inner cell boundary must fall between two paragraph runs: for a cell starting at 15, one
  // run ends at 14 and the next starts at 15. Cell starts ascend, so p never has to go back.
  for (size_t i = from + 1; i < to; ++i) {
    const uint32_t boundary = cells[i].start;
    while (p < paras.size() && paras[p].End() + 1u < boundary) ++p;
    if (p + 1 >= paras.size() || paras[p].End() + 1u != boundary || paras[p + 1].Start() != boundary) return false;
  }
  // One deletion leaves the runs around the range as the cell by cell deletions do, unless a run
  // inside could have joined the run before the range on the way, or carries a field.
  const TextRunRec* before = nullptr;
  for (const TextRunRec& run : block.runs_) {
    if (run.Start() > last) break;
    if (run.Start() < first) {
      before = &run;
      continue;
    }
    if (run.FieldId() != 0 || (before != nullptr && before->SameAttributes(run))) return false;
  }
  return true;
}

// The range is half open: from == to deletes nothing, and a single cell takes the loop.
void CFTableBuilder::DeleteContinuationText(CFTableRow& row, size_t from, size_t to) {
  FVector<BuilderCellRec>& cells = row.cells;
  if (!DeletesAsOneRange(row, from, to)) {
    for (size_t i = from; i < to; ++i) DeleteCellText(cells[i]);
    return;
  }
  // Adjacent cells go in one deletion, so that a row of many merged cells does not move the rest of
  // the block once per cell; the cells then stand where the deletions one by one leave them.
  const uint32_t first = cells[from].start, last = cells[to - 1].end;
  context_->DeleteBlockText(first, last);
  // One deletion of 10..19 would leave a second cell that began at 15 as 15..14, while deletions
  // one by one leave it at 10..9, so each cell is set to that. DeletesAsOneRange has refused a
  // start of 0, so first - 1 cannot wrap.
  for (size_t i = from; i < to; ++i) {
    cells[i].start = first;
    cells[i].end = first - 1;
  }
}

// Each head widens to the right edge of its last continuation cell. The continuations keep their
// places in the row, lose their text and are laid out again from that right edge leftwards. Nested
// rows are handled the same way afterwards.
void CFTableBuilder::MergeHorizontalCells(CFTableRow& row) {
  FVector<BuilderCellRec>& cells = row.cells;
  for (size_t k = 0; k < cells.size(); ++k) {
    if ((cells[k].merge & kMergeFirst) == 0) continue;
    int64_t S = 0;
    size_t j = k + 1;
    for (; j < cells.size() && (cells[j].merge & kMergePrevious); ++j) {
      // Inner cells of a merge get both flags, the head just kCellContinued and the last cell just
      // kCellContinuesLeft; other code recognises a head by that combination.
      cells[j - 1].cellFlags |= kCellContinued;
      cells[j].cellFlags |= kCellContinuesLeft;
      S += cells[j].width;
    }
    // The flags must be set before the text goes: RemoveTextRangeFromRows erases a fully covered
    // cell without a continuation flag, but keeps a flagged one as an empty cell.
    DeleteContinuationText(row, k + 1, j);
    if (j == k + 1) continue;  // a head without continuation stays a plain cell
    const size_t t = j - 1;
    BuilderCellRec& h = cells[k];
    h.padding[kSideRight] = cells[t].padding[kSideRight];
    h.border[kSideRight] = cells[t].border[kSideRight];
    h.borderColor[kSideRight] = cells[t].borderColor[kSideRight];
    // The right edge of the whole merge, fixed before any width changes: a head at 0 of width 100
    // with continuations of 50 and 30 gives 180.
    const int64_t R = int64_t(h.left) + h.width + S;
    int64_t slack = 0;
    // If the head's own width cannot hold its paddings and borders, the shortfall comes out of S;
    // when S is too small, paddings go first, then borders. Each round exits or zeroes a nonzero
    // pair, so the loop ends.
    for (;;) {
      if (Inner(h) >= 0) {
        slack = Inner(h);
        break;
      }
      ClearBorder(cells[t], kSideLeft);
      ClearBorder(cells[t], kSideRight);
      if (S + Inner(h) >= 0) {
        S += Inner(h);
        slack = 0;
        break;
      }
      if (h.padding[kSideLeft] != 0 || h.padding[kSideRight] != 0) {
        h.padding[kSideLeft] = h.padding[kSideRight] = 0;
      } else if (h.border[kSideLeft] != 0 || h.border[kSideRight] != 0) {
        h.border[kSideLeft] = h.border[kSideRight] = 0;
      } else {
        slack = 0;
        break;
      }
    }
    h.width = ClampI32(R - h.left);
    // Here d is the width still available to the continuations and slack the head's spare width.
    // Say a head of 100 at 0 falls short by 10 and its one continuation, without paddings or
    // borders, is 80 wide: S drops to 70, the cell is cut to 70 and, with R at 180, starts at 110.
    int64_t x = R, d = S;
    for (size_t i = t; i > k; --i) {
      BuilderCellRec& c = cells[i];
      bool skipFit = false;
      if (c.width < d) {
        d -= c.width;
      } else {
        if (c.width > d) c.width = ClampI32(d);
        d = 0;
        if (c.width == 0 && slack == 0) {
          c.padding[kSideLeft] = c.padding[kSideRight] = 0;
          c.border[kSideLeft] = c.border[kSideRight] = 0;
          skipFit = true;
        }
      }
      if (!skipFit) {
        const int64_t tp = d + slack;
        bool changed = false;
        bool zeroInner = false;
        // A cell too narrow for its sides gives up its paddings first. Borders stay if d and slack
        // together cover what is missing, otherwise the left one goes before the right.
        for (;;) {
          if (Inner(c) >= 0) break;
          if (c.padding[kSideLeft] != 0 || c.padding[kSideRight] != 0) {
            c.padding[kSideLeft] = c.padding[kSideRight] = 0;
            changed = true;
            continue;
          }
          if (c.border[kSideLeft] == 0 && c.border[kSideRight] == 0) {
            c.width = 0;
            zeroInner = true;
            break;
          }
          if (tp + Inner(c) >= 0) break;
          if (c.border[kSideLeft] != 0)
            c.border[kSideLeft] = 0;
          else
            c.border[kSideRight] = 0;
          changed = true;
        }
        // A cell that gave something up shrinks to exactly its remaining sides: width 10 with
        // paddings 8 and 8 and borders 2 and 2 ends at width 4.
        if (changed && !zeroInner)
          c.width = ClampI32(int64_t(c.padding[kSideLeft]) + c.padding[kSideRight] + c.border[kSideLeft] +
                             c.border[kSideRight]);
        const int64_t inner = zeroInner ? 0 : Inner(c);
        // Taking off the full width and adding back the inner part charges d with the sides alone.
        // A negative d is paid from slack, which this test keeps from falling below zero.
        if (tp + inner >= 0) {
          d += inner;
          if (d < 0) {
            slack += d;
            d = 0;
          }
        }
      }
      x -= c.width;
      c.left = ClampI32(x);
    }
    k = t;
  }
  // The size is read afresh and the entry copied, because removing text can erase entries from
  // refs.
  for (size_t i = 0; i < row.refs.size(); ++i) {
    const NestedTableRefRec ref = row.refs[i];
    if (ref.level < levels_.size() && ref.row < levels_[ref.level].rows.size()) MergeHorizontalCells(RowAt(ref));
  }
}

// The range includes both ends. Positions at or past last move back by its length, those inside it
// stay. Just the level 0 rows are walked here; nested rows are reached through their refs.
void CFTableBuilder::OnTextRemoved(uint32_t first, uint32_t last) {
  if (last < first) return;
  const uint32_t n = last - first + 1;
  const size_t used = std::min<size_t>(levelsInUse_, levels_.size());
  for (size_t i = 0; i < used; ++i)
    if (levels_[i].lastRowEnd >= last) levels_[i].lastRowEnd = Back(levels_[i].lastRowEnd, n);
  if (carryPosition_ >= last) carryPosition_ = Back(carryPosition_, n);
  if (nestedRowEnd_ >= last) nestedRowEnd_ = Back(nestedRowEnd_, n);
  if (lastCellEnd_ >= last) lastCellEnd_ = Back(lastCellEnd_, n);
  if (levels_.empty()) return;
  for (size_t r = 0; r < levels_[0].rows.size(); ++r) RemoveTextRangeFromRows(levels_[0].rows[r], first, last);
}

// Returns true when the row is gone, which tells the caller to drop its reference to it. Nested
// rows get the same unshifted range, as their cells hold positions in the same text.
bool CFTableBuilder::RemoveTextRangeFromRows(CFTableRow& row, uint32_t first, uint32_t last) {
  if (row.rowFlags & kRowRemoved) return true;
  FVector<BuilderCellRec>& cells = row.cells;
  if (cells.empty() || cells.back().end < first) return false;
  const uint32_t n = last - first + 1;
  if (last < cells[0].start) {
    for (BuilderCellRec& c : cells) {
      c.start = Back(c.start, n);
      c.end = Back(c.end, n);
    }
  } else if (first <= cells[0].start && cells.back().end <= last) {
    RemoveRow(row);
    return true;
  } else {
    size_t k = 0;
    while (k < cells.size() && cells[k].end < first) ++k;
    bool erased = false;
    int32_t left = 0;
    while (k < cells.size() && first <= cells[k].start && cells[k].end <= last) {
      BuilderCellRec& c = cells[k];
      if ((c.cellFlags & (kCellContinuesLeft | kCellContinuesAbove)) == 0) {
        if (!erased) left = c.left;
        erased = true;
        cells.erase(cells.begin() + static_cast<ptrdiff_t>(k));
        continue;
      }
      // An empty continuation just behind the range also passes the loop test: for 10..14 it is
      // 15..14. It must be shifted to 10..9 below, not treated as covered.
      if (c.Empty() && c.end == last) break;
      c.end = c.start - 1;
      ++k;
    }
    // Cells behind the erased ones close the gap, starting at the left edge of the first erased
    // cell.
    if (erased) {
      int64_t x = left;
      for (size_t i = k; i < cells.size(); ++i) {
        cells[i].left = ClampI32(x);
        x += cells[i].width;
        if (cells[i].start >= last) cells[i].start = Back(cells[i].start, n);
        cells[i].end = Back(cells[i].end, n);
      }
    } else if (k < cells.size()) {
      BuilderCellRec& c = cells[k];
      if ((c.cellFlags & (kCellContinuesLeft | kCellContinuesAbove)) || c.start >= last) c.start = Back(c.start, n);
      c.end = Back(c.end, n);
      for (size_t i = k + 1; i < cells.size(); ++i) {
        cells[i].start = Back(cells[i].start, n);
        cells[i].end = Back(cells[i].end, n);
      }
    }
    if (cells.empty()) {
      RemoveRow(row);
      return true;
    }
  }
  // After an erase the next entry slides into index i, so i advances only when the entry is kept.
  for (size_t i = 0; i < row.refs.size();) {
    const NestedTableRefRec ref = row.refs[i];
    const bool valid = ref.level < levels_.size() && ref.row < levels_[ref.level].rows.size();
    if (!valid || RemoveTextRangeFromRows(RowAt(ref), first, last))
      row.refs.erase(row.refs.begin() + static_cast<ptrdiff_t>(i));
    else
      ++i;
  }
  return false;
}

// The row is only marked and stays in its level, because refs address rows by index and erasing it
// would shift the others. Setting the flag before descending makes a repeated visit return at
// once.
void CFTableBuilder::RemoveRow(CFTableRow& row) {
  if (row.rowFlags & kRowRemoved) return;
  row.rowFlags |= kRowRemoved;
  for (const NestedTableRefRec& ref : row.refs)
    if (ref.level < levels_.size() && ref.row < levels_[ref.level].rows.size()) RemoveRow(RowAt(ref));
  row.refs.clear();
}
