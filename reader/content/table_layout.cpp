// Layout of the builder's rows (paddings net of borders, nested tables fitted into their cells)
// and the grid of rows joined by vertical merges.
#include <algorithm>

#include "common/error.h"
#include "reader/content/table_builder.h"
#include "reader/import.h"

namespace {

int32_t ClampI32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

void ClearDecoration(BuilderCellRec& c, int side) {
  c.padding[side] = 0;
  c.border[side] = 0;
  c.borderColor[side] = kTableColorNotSet;
}

void CopyDecoration(BuilderCellRec& to, const BuilderCellRec& from, int side) {
  to.padding[side] = from.padding[side];
  to.border[side] = from.border[side];
  to.borderColor[side] = from.borderColor[side];
}

constexpr uint32_t kGridFirstRow = 1;
constexpr uint32_t kGridLinkedAbove = 4;
constexpr uint32_t kGridLinkedBelow = 8;

constexpr uint32_t kCellRecContinuation = 1;
constexpr uint32_t kCellRecLinkedAbove = 0x100;
constexpr uint32_t kCellRecLinkedBelow = 0x200;
constexpr uint32_t kCellRecAtRowStart = 0x400;
constexpr uint32_t kCellRecAtRowEnd = 0x800;

}  // namespace

void CFTableBuilder::LayoutCells(CFTableRow& row) {
  if (row.merge & kMergeVertical) {
    for (BuilderCellRec& c : row.cells) {
      const int side = (c.merge & kMergeVertFirst) ? kSideBottom : kSideTop;
      if (c.merge & kMergeVertical) {
        c.border[side] = 0;
        c.borderColor[side] = kTableColorNotSet;
      }
    }
  }
  for (BuilderCellRec& c : row.cells) {
    for (int side : {kSideLeft, kSideRight})
      if (c.border[side] != 0) c.padding[side] = c.padding[side] < c.border[side] ? 0 : c.padding[side] - c.border[side];
  }
  for (size_t i = 0; i < row.refs.size(); ++i) {
    const NestedTableRefRec ref = row.refs[i];
    if (ref.level >= levels_.size() || ref.row >= levels_[ref.level].rows.size()) continue;
    CFTableRow& N = RowAt(ref);
    if ((N.rowFlags & kRowRemoved) || N.cells.empty()) continue;
    size_t ci = 0;
    while (ci < row.cells.size() && row.cells[ci].end < N.cells[0].start) ++ci;
    if (ci < row.cells.size()) {
      const BuilderCellRec& C = row.cells[ci];
      int64_t avail = int64_t(C.width) - C.padding[kSideRight] - C.padding[kSideLeft] - C.border[kSideRight] -
                      C.border[kSideLeft];
      if (C.cellFlags & kCellContinued)
        for (size_t k = ci + 1; k < row.cells.size() && (row.cells[k].cellFlags & kCellContinuesLeft); ++k)
          avail += row.cells[k].width;
      const BuilderCellRec& lastCell = N.cells.back();
      const int64_t w = int64_t(lastCell.left) + lastCell.width - N.left;
      int64_t target;
      if (avail < w) {
        int64_t excess = w - avail;
        for (BuilderCellRec& c : N.cells) c.padding[kSideLeft] = c.padding[kSideRight] = 0;
        const int64_t sides = int64_t(C.border[kSideLeft]) + C.border[kSideRight];
        while (excess > 0) {
          const int64_t per = excess / int64_t(N.cells.size()) + 1;
          int64_t rest = excess;
          bool freed = false;
          for (BuilderCellRec& c : N.cells) {
            if (rest < 1) break;
            if (int64_t(c.width) - sides > per) {
              c.width = ClampI32(c.width - per);
              rest -= per;
              freed = true;
            }
          }
          // No cell can give up width: the nested table cannot fit its cell.
          if (!freed) ThrowFilterError(FilterErrorCode::Internal);
          excess = rest;
        }
        N.left = 0;
        int64_t x = 0;
        for (BuilderCellRec& c : N.cells) {
          c.left = ClampI32(x);
          x += c.width;
        }
        target = 0;
      } else if (N.alignment == 1) {
        target = (avail - w) / 2;
      } else if (N.alignment == 2) {
        target = avail - w;
      } else {
        target = int64_t(N.left) + w > avail ? avail - w : N.left;
      }
      const int64_t shift = target - N.left;
      if (shift != 0) {
        N.left = ClampI32(int64_t(N.left) + shift);
        for (BuilderCellRec& c : N.cells) c.left = ClampI32(int64_t(c.left) + shift);
      }
    }
    // A nested row that lies in no cell of its row keeps its own edges.
    LayoutCells(N);
  }
}

// Rows whose vertically merged runs line up (same edges, same cell indexes, same cells after)
// are joined into one grid; runs that do not line up are left apart with their facing borders
// cleared. Filler cells for runs at different indexes are not inserted.
void CFTableBuilder::NormalizeGrid(uint32_t level, uint32_t a, uint32_t b) {
  if (level >= levels_.size() || b < a) return;
  FVector<CFTableRow>& rows = levels_[level].rows;
  if (b >= rows.size()) return;
  gridRows_.clear();
  gridCells_.clear();
  gridRows_.assign(size_t(b - a) + 2, GridRowWorkRec{});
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
      const bool aligned = G.last - G.first == A.last - A.first && G.first == A.first && G.after == A.after;
      if (!aligned) {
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
        for (uint32_t c = G.first + 1; c <= G.last && c < row.cells.size(); ++c) {
          row.cells[c].cellFlags |= kCellContinuesAbove;
          CopyDecoration(row.cells[c], row.cells[G.first], kSideBottom);
        }
      }
    }
  }
  gridRows_.clear();
  gridCells_.clear();

  for (uint32_t r = a; r <= b; ++r) {
    const FVector<NestedTableRefRec> refs = rows[r].refs;
    for (size_t i = 0; i < refs.size();) {
      size_t j = i + 1;
      while (j < refs.size() && refs[j].level == refs[i].level && refs[j].row == refs[j - 1].row + 1) ++j;
      if (j - i >= 2 && refs[i].level > level) NormalizeGrid(refs[i].level, refs[i].row, refs[j - 1].row);
      i = j;
    }
  }
}
