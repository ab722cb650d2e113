// Small operations on builder cells that the merge, layout and grid passes share: clamped edge
// arithmetic, the content width, and clearing or copying one side's decoration.
#pragma once
#include <cstdint>

#include "reader/content/table_builder.h"

namespace table_cells {

inline int32_t ClampI32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Width left for content: the cell's width less its side paddings and border widths.
inline int64_t Inner(const BuilderCellRec& c) {
  return int64_t(c.width) - c.border[kSideLeft] - c.padding[kSideLeft] - c.padding[kSideRight] - c.border[kSideRight];
}

inline void ClearBorder(BuilderCellRec& c, int side) {
  c.border[side] = 0;
  c.borderColor[side] = kTableColorNotSet;
}

// A side's decoration: its padding, border width and border colour.
inline void ClearDecoration(BuilderCellRec& c, int side) {
  c.padding[side] = 0;
  ClearBorder(c, side);
}

inline void CopyDecoration(BuilderCellRec& to, const BuilderCellRec& from, int side) {
  to.padding[side] = from.padding[side];
  to.border[side] = from.border[side];
  to.borderColor[side] = from.borderColor[side];
}

}  // namespace table_cells
