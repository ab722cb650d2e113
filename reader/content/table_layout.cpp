// Layout of the builder's rows: paddings net of borders, nested tables fitted into their cells.
#include <algorithm>

#include "reader/content/table_builder.h"
#include "reader/content/table_cell_math.h"
#include "reader/import.h"

namespace {

using table_cells::ClampI32;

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
      // The head of a horizontal merge already spans its continuation cells.
      const int64_t avail = int64_t(C.width) - C.padding[kSideRight] - C.padding[kSideLeft] - C.border[kSideRight] -
                            C.border[kSideLeft];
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
          if (!freed) {
            // No cell can give up a full share: each gives what it has left, and a table that is
            // still too wide stays so.
            for (BuilderCellRec& c : N.cells) {
              const int64_t give = std::min<int64_t>(rest, int64_t(c.width) - sides);
              if (give <= 0) continue;
              c.width = ClampI32(c.width - give);
              rest -= give;
            }
            break;
          }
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
