// Shapes to host objects: when a block with shape anchors has been packed, every top-level shape
// is positioned against its section's page, its paragraph and its table cell, groups hand their
// position down to their children, and pictures and text boxes become records of the packed block.
#include "reader/content/shape_convert.h"

#include <cstdint>

#include "common/little_endian.h"
#include "platform/system_info.h"
#include "reader/content/block_insert.h"
#include "reader/import.h"
#include "reader/record_writer.h"
#include "reader/text_block.h"

using namespace host_frame;

namespace {

// Works in two passes over a block's shape anchors: PositionParagraphShapes settles where the
// shapes lie, then ConvertParagraphShapes has their records written. Positioning must be complete
// before the first record is made, because a later shape can still push earlier ones of its
// paragraph down. Shapes lie in a flat list in which a group is followed by its descendants at
// deeper levels, so DescendantsEnd finds a subtree by level alone. The passes share the layout
// fields of CFShape; for a group's children these are worked out again from the group's final
// position when it is converted.
constexpr uint32_t kAnchorDone = 0x1;
constexpr uint32_t kAnchorStacked = 0x2;

int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
uint16_t ClampU16(int64_t v) {
  if (v < 0) return 0;
  if (v > 0xFFFF) return 0xFFFF;
  return static_cast<uint16_t>(v);
}
int64_t Width(const ShapeRect& r) { return int64_t(r.right) - r.left; }
int64_t Height(const ShapeRect& r) { return int64_t(r.bottom) - r.top; }

bool HasText(const CFShape& s) { return s.firstTextBlock != 0; }
// Shapes with this flag are passed over here: they get neither a position nor a record.
bool Skipped(const CFShape& s) { return (s.flags & CFShape::kFlagKept) != 0; }

// A text box with a line grows by half the line on each side.
void WidenForLine(CFShape& s) {
  // The odd unit goes to the right and bottom: a line of 15 moves the left edge by 7 and the right
  // edge by 8, so the box grows by exactly 15. The rectangle itself changes, so a second call
  // would widen the box again.
  if (!HasText(s) || !(s.flags & CFShape::kFlagLine)) return;
  const int64_t line = s.lineWidth;
  s.rel.left = Clamp32(s.rel.left - line / 2);
  s.rel.top = Clamp32(s.rel.top - line / 2);
  s.rel.right = Clamp32(s.rel.right + (line + 1) / 2);
  s.rel.bottom = Clamp32(s.rel.bottom + (line + 1) / 2);
}

// The page of a section.
struct PageGeometry {
  int64_t W = 0, H = 0, ML = 0, MT = 0, MR = 0, MB = 0, TW = 0;
};

PageGeometry GeometryOf(const CFSection& s) {
  PageGeometry g;
  g.W = s.pageWidth;
  g.H = s.pageHeight;
  g.ML = s.margins[0];
  g.MT = s.margins[1];
  g.MR = s.margins[2];
  g.MB = s.margins[3];
  g.TW = g.W - g.MR - g.ML;
  if (g.TW < 1) g.TW = 0;
  return g;
}

// The table cell a shape is anchored in.
struct CellPlace {
  int64_t CL = 0, CX = 0, CR = 0;
  bool found = false;
  int64_t cellWidth = 0;
  uint32_t cellStart = 0;
  int16_t cf[7] = {};
};

CellPlace FindCell(const CFTextBlock& block, uint32_t position, int64_t textWidth) {
  CellPlace c;
  c.CR = textWidth;
  for (const HostTableRec& table : block.tables_) {
    if (table.cells.empty()) continue;
    // The early exit relies on tables sorted by their start.
    if (table.cells.front().Start() > position) break;
    if (table.cells.back().End() < position) continue;
    for (const TableCellRec& cell : table.cells) {
      if (cell.End() < position) continue;
      // Several tables can span the position, and then their left edges add up: cells at 2000 and
      // 300 give CL 2300. The other values come from the last such table.
      c.CL += cell.Left();
      const uint32_t format = cell.FormatIndex();
      for (int16_t& v : c.cf) v = 0;
      if (format != 0 && format <= block.cellFormats_.size())
        for (int k = 0; k < 7; ++k) c.cf[k] = LoadI16(block.cellFormats_[format - 1].bytes + 2 * k);
      // With CL 1000, a width of 3000, cf[0] and cf[2] at 10, and cf[4] and cf[6] at 100, the
      // inner edges are CX 1110 and CR 3890. CR is held at CX or above, so the span between them
      // is not negative.
      c.CX = c.cf[0] + c.cf[4] + c.CL;
      const int64_t right = c.CL + cell.Width() - c.cf[6] - c.cf[2];
      c.CR = right > c.CX ? right : c.CX;
      c.found = true;
      c.cellWidth = cell.Width();
      c.cellStart = cell.Start();
      break;
    }
  }
  return c;
}

// The end of a shape's descendants: the first shape after it at its level or above.
size_t DescendantsEnd(const FVector<CFShape>& shapes, size_t index) {
  // For levels 1, 2, 3, 2, 1 and index 0 the result is 4; a shape with nothing below it gives
  // index + 1.
  size_t j = index + 1;
  while (j < shapes.size() && shapes[j].level > shapes[index].level) ++j;
  return j;
}

void MoveDown(FVector<CFShape>& shapes, size_t index, int64_t dy) {
  CFShape& s = shapes[index];
  s.layoutY = Clamp32(s.layoutY + dy);
  // The range holds descendants of every depth, so one flat shift moves the whole subtree;
  // shifting nested groups separately would move their children twice.
  if (s.IsGroup()) CFImport::ShiftGroupChildren(shapes, index, DescendantsEnd(shapes, index), dy);
}

}  // namespace

// The position stored is that of the outer edge, with the wrap distance taken off: layoutX 1000
// and a left distance of 180 give 820. Width and height leave the distances out. For a picture
// this runs before WritePictureList, which adds the kind and the data length.
void FillFrameHead(uint8_t* head, const CFShape& shape, uint16_t value) {
  StoreU16(head + kWrapOffset, WrapKindOf(shape.wrapMode));
  StoreU16(head + kAnchorOffset, ClampU16(shape.layoutAnchor));
  StoreI32(head + kXOffset, Clamp32(int64_t(shape.layoutX) - shape.wrapDist.left));
  StoreI32(head + kYOffset, Clamp32(int64_t(shape.layoutY) - shape.wrapDist.top));
  StoreI32(head + kWidthOffset, Clamp32(Width(shape.rel)));
  StoreI32(head + kHeightOffset, Clamp32(Height(shape.rel)));
  StoreU16(head + kScaleXOffset, 100);
  StoreU16(head + kScaleYOffset, 100);
  StoreU16(head + kFlagsOffset, static_cast<uint16_t>(shape.layoutAlign));
  StoreU16(head + kWrapDistOffset + 0, ClampU16(shape.wrapDist.left));
  StoreU16(head + kWrapDistOffset + 2, ClampU16(shape.wrapDist.top));
  StoreU16(head + kWrapDistOffset + 4, ClampU16(shape.wrapDist.right));
  StoreU16(head + kWrapDistOffset + 6, ClampU16(shape.wrapDist.bottom));
  StoreU16(head + kValueOffset, value);
  StoreI32(head + kZOffset, shape.z);
}

void CFImport::ConvertParagraphShapes(CFTextBlock& block) {
  PositionParagraphShapes(block);
  FVector<CFShape>& shapes = block.shapes_;
  // Converting inline frames inserts characters, which moves the anchors behind them: the list is
  // walked by index, never by a pointer kept across a conversion.
  for (size_t i = 0; i < block.shapeAnchors_.size(); ++i) {
    const ShapeAnchorRec anchor = block.shapeAnchors_[i];
    if (anchor.flags & kAnchorDone) continue;
    // Shape numbers start at 1, and 0 refers to no shape. The check is repeated here because
    // positioning returns early, without marking any anchor, when there are no sections.
    if (anchor.shapeNumber == 0 || anchor.shapeNumber > shapes.size()) continue;
    const size_t index = anchor.shapeNumber - 1;
    CFShape& shape = shapes[index];
    if (shape.IsGroup()) {
      ConvertShapeGroup(index, DescendantsEnd(shapes, index), block);
    } else if (HasText(shape)) {
      ConvertTextBoxShape(shape, block);
    } else if (shape.pictureIndex != 0) {
      ConvertPictureShape(shape, block);
    }
  }
  block.shapeAnchors_.clear();
  if (block.record_.Length() > block.packedSize_ && block.record_.Length() <= UINT32_MAX)
    block.packedSize_ = static_cast<uint32_t>(block.record_.Length());
}

void CFImport::PositionParagraphShapes(CFTextBlock& block) {
  if (sections_.empty()) return;
  FVector<CFShape>& shapes = block.shapes_;
  FVector<ShapeAnchorRec>& anchors = block.shapeAnchors_;
  uint32_t section = 0;
  PageGeometry g = GeometryOf(sections_[0]);
  bool haveStack = false;
  uint32_t lastStacked = 0;
  int64_t reference = 0;
  size_t runFirst = 0;

  for (size_t i = 0; i < anchors.size(); ++i) {
    ShapeAnchorRec& anchor = anchors[i];
    if (anchor.shapeNumber == 0 || anchor.shapeNumber > shapes.size()) {
      anchor.flags |= kAnchorDone;
      continue;
    }
    const size_t index = anchor.shapeNumber - 1;
    CFShape& shape = shapes[index];
    if (Skipped(shape)) {
      anchor.flags |= kAnchorDone;
      continue;
    }
    if (anchor.section != section) {
      section = anchor.section;
      g = GeometryOf(sections_[section < sections_.size() ? section : sections_.size() - 1]);
    }
    shape.layoutAnchor = anchor.position;
    shape.layoutAlign = 0;

    // The paragraph: its indents, and its start as the anchor.
    int64_t LI = 0, RI = 0;
    // A pseudo-inline text box outside a group stays anchored at its own character; other shapes
    // move to the start of their paragraph.
    const bool inlineTextBox = !shape.IsGroup() && shape.level == 1 && HasText(shape) &&
                               (shape.flags & CFShape::kFlagPseudoInline);
    for (const ParaRunRec& run : block.paraRuns_) {
      if (run.End() < anchor.position) continue;
      const uint32_t format = run.FormatIndex();
      if (format != 0 && format <= block.paraFormats_.size()) {
        LI = block.paraFormats_[format - 1].LeftIndent();
        RI = block.paraFormats_[format - 1].RightIndent();
      }
      // The anchor itself is changed as well, so the cell search, the test for the cell start and
      // the stacking below all compare paragraph starts.
      if (!inlineTextBox) shape.layoutAnchor = anchor.position = run.Start();
      break;
    }

    // The cell.
    CellPlace cell;
    cell.CR = g.TW;
    if (shape.flags & CFShape::kFlagInTable) cell = FindCell(block, anchor.position, g.TW);
    // A shape in a table but without layout in the cell leaves inCell false, yet CX and CR still
    // describe the cell, so that its x can be turned into an offset from there.
    const bool inCell = (shape.flags & CFShape::kFlagLayoutInCell) && cell.found;
    int64_t P0 = 0, P2 = 0, P4 = 0, P5 = 0, P6 = 0, CW = 0;
    bool atCellStart = false;
    if (inCell) {
      auto positive = [](int16_t v) { return v > 0 ? int64_t(v) : int64_t(0); };
      P0 = positive(cell.cf[0]);
      P2 = positive(cell.cf[2]);
      P4 = positive(cell.cf[4]);
      P5 = positive(cell.cf[5]);
      P6 = positive(cell.cf[6]);
      CW = cell.cellWidth - P6 - P4 - P2 - P0;
      atCellStart = anchor.position == cell.cellStart;
    }
    const int64_t CX = cell.CX, CR = cell.CR;

    // Size and offsets.
    int64_t w, h, ox = 0, oy = 0;
    if (shape.IsGroup()) {
      if ((shape.flags & CFShape::kFlagPseudoInline) && shape.wrapMode == 3) shape.wrapMode = 2;
      shape.layoutX = shape.rel.left;
      shape.layoutY = shape.rel.top;
      // u starts as the group's own rectangle and grows around its children. If a child reaches
      // 100 units further left than the group, ox becomes 100, which shifts the group's origin so
      // that the whole box is what gets aligned.
      ShapeRect u = shape.rel;
      int64_t first = -1;
      LayoutGroupChildren(shapes, index, DescendantsEnd(shapes, index), first, u, shape.wrapMode == 3);
      if (shape.wrapMode != 3 && first >= 0) {
        // The first convertible child takes over the group's wrap.
        CFShape& f = shapes[static_cast<size_t>(first)];
        auto larger = [](int32_t own, int64_t v) { return Clamp32(v > own ? v : own); };
        // Distances are stretched from the child to the group's outer edge: a child 200 to the
        // right of the group's left edge, with a group distance of 180, needs 380.
        f.wrapDist.left = larger(f.wrapDist.left, int64_t(f.layoutX) + shape.wrapDist.left - shape.layoutX);
        f.wrapDist.top = larger(f.wrapDist.top, int64_t(f.layoutY) + shape.wrapDist.top - shape.layoutY);
        f.wrapDist.right = larger(f.wrapDist.right, int64_t(shape.wrapDist.right) + shape.layoutX + Width(shape.rel) -
                                                        f.layoutX - Width(f.rel));
        f.wrapDist.bottom = larger(f.wrapDist.bottom, int64_t(shape.wrapDist.bottom) + shape.layoutY +
                                                          Height(shape.rel) - f.layoutY - Height(f.rel));
        f.wrapMode = shape.wrapMode;
      }
      w = Width(u);
      h = Height(u);
      ox = int64_t(shape.rel.left) - u.left;
      oy = int64_t(shape.rel.top) - u.top;
    } else {
      // Widening comes first, so that the size here and X0 and Y0 below include the line.
      WidenForLine(shape);
      w = Width(shape.rel);
      h = Height(shape.rel);
    }
    const int64_t X0 = shape.rel.left, Y0 = shape.rel.top;
    const int64_t R = shape.IsGroup() ? 0 : shape.wrapDist.right;
    const bool pageX = (shape.anchorBits & CFShape::kAnchorPageX) != 0;
    const bool columnX = (shape.anchorBits & CFShape::kAnchorColumnX) != 0;
    uint32_t align = 0;

    // Horizontal position.
    auto outsideCell = [&]() -> int64_t {
      if (shape.posrelh >= 3) return LI + ox;
      if (shape.posh == 0) {
        if (pageX && columnX) return LI + ox;
        // Results are offsets from the text area or, in a table, from CX. A page position of 2000
        // with a left margin of 1800 outside a table gives 200.
        if (pageX) return X0 - g.ML - CX;
        if (columnX) return X0;
        return X0 - CX;
      }
      switch (shape.posh) {
        case 1:
        case 4:
          if (shape.posrelh == 0) return X0 - CX;
          if (shape.posrelh == 1) return X0 - CX - g.ML;
          // An alignment is set only when posrelh is 2; the value returned goes into layoutX all
          // the same.
          align = kAlignLeft;
          return LI + ox;
        case 2:
          if (shape.posrelh == 0) return (g.TW - w) / 2 - CX + ox;
          if (shape.posrelh == 1) return (g.W - w) / 2 - CX - g.ML + ox;
          align = kAlignCentre;
          return (CR - 2 * RI - w - CX) / 2 + ox;
        case 3:
        case 5:
          if (shape.posrelh == 0) return g.TW - w - CX + ox - R;
          if (shape.posrelh == 1) return g.W - w - CX - g.ML + ox - R;
          align = kAlignRight;
          return CR - RI - w - CX + ox;
        default:
          return LI + ox;
      }
    };
    int64_t x;
    if (!inCell) {
      x = outsideCell();
    } else {
      if (shape.posrelh >= 3) {
        x = LI + ox;
      } else if (shape.posh == 0) {
        x = pageX && columnX ? LI + ox : pageX ? X0 + ox - P4 : columnX ? X0 : X0 + ox;
      } else if (shape.posrelh == 2) {
        x = outsideCell();
      } else {
        const bool page = shape.posrelh == 1;
        switch (shape.posh) {
          case 1:
          case 4: x = page ? ox - P4 - g.ML : ox; break;
          case 2: x = page ? (P6 + CW - w + P4) / 2 - P4 + ox : (CW - w) / 2 + ox; break;
          case 3:
          case 5: x = page ? CW - w + ox + P6 - R : CW - w + ox - R; break;
          default: x = LI + ox; break;
        }
      }
      // Held inside the cell.
      const int64_t bound = cell.cellWidth - w - P4 - P2 - P0;
      // In a cell 3000 wide with P0 and P2 at 10 and P4 at 100, a shape 780 wide has a bound of
      // 2100. Beyond either edge the alignment is dropped, and x is pulled back except in wrap
      // mode 3. For a shape wider than the cell the right bound wins, even when it lies left of
      // -P4.
      if (x > bound) {
        align = 0;
        if (shape.wrapMode != 3) x = bound;
      } else if (x < -P4) {
        align = 0;
        if (shape.wrapMode != 3) x = -P4;
      }
    }
    // A group gets no record of its own, so its alignment is not kept.
    if (!shape.IsGroup()) shape.layoutAlign = align;

    // Vertical position; a stacked shape is kept below the earlier ones of its paragraph.
    int64_t y = Y0;
    bool stacked = false;
    int64_t V = 0;
    // V is a height on the page and serves only to compare shapes anchored at the same position; y
    // keeps its small offset until the differences are added below.
    auto stack = [&](int64_t v) {
      stacked = true;
      V = v;
    };
    const bool pageY = (shape.anchorBits & CFShape::kAnchorPageY) != 0;
    const bool paraY = (shape.anchorBits & CFShape::kAnchorParagraphY) != 0;
    if (shape.posv != 0) {
      y = oy;
      if (shape.posrelv == 0) {
        switch (shape.posv) {
          case 1:
          case 4:
            // Here the start of a cell serves as the origin, so y is taken directly and the shape
            // stays out of the stack.
            if (atCellStart) y = oy + Y0;
            else stack(oy + (g.H - h - g.MB - g.MT) / 2);
            break;
          case 2: stack(oy + (g.H - h - g.MB - g.MT) / 2); break;
          case 3:
          case 5: stack(oy + g.H - h - g.MB); break;
          default:
            if (atCellStart) y = oy + Y0;
            else stack(oy + Y0 + g.MT);
            break;
        }
      } else if (shape.posrelv == 1) {
        switch (shape.posv) {
          case 1:
          case 4:
            if (atCellStart) y = oy + Y0 - P5;
            else stack(oy);
            break;
          case 2: stack(oy + (g.H - h) / 2); break;
          case 3:
          case 5: stack(oy + g.H - h); break;
          default:
            if (atCellStart) y = oy + Y0 - P5;
            else stack(oy + Y0);
            break;
        }
      }
    } else if (shape.posrelv >= 3) {
      y = oy;
    } else if (pageY && paraY) {
      y = oy;
    } else if (paraY) {
      y = Y0;
    } else if (pageY) {
      if (atCellStart) {
        y = oy + Y0 - P5;
      } else {
        y = oy;
        stack(oy + Y0);
      }
    } else if (atCellStart) {
      y = oy + Y0;
    } else {
      y = oy;
      // The top margin is added so that V is measured from the page edge, as in the other stacked
      // cases.
      stack(oy + Y0 + g.MT);
    }
    shape.layoutX = Clamp32(x);
    shape.layoutY = Clamp32(y);

    if (stacked) {
      anchor.flags |= kAnchorStacked;
      if (!haveStack || anchor.position != lastStacked) {
        haveStack = true;
        lastStacked = anchor.position;
        reference = V;
        runFirst = i;
      } else if (V > reference) {
        // With V of 2000, 2600 and 1500 in turn and offsets of 0, the second shape goes down by
        // 600; the third makes 1500 the reference and pushes the first two down by 500, to 500 and
        // 1100.
        MoveDown(shapes, index, V - reference);
      } else if (V < reference) {
        const int64_t d = reference - V;
        reference = V;
        for (size_t j = runFirst; j < i; ++j) {
          const ShapeAnchorRec& earlier = anchors[j];
          if (!(earlier.flags & kAnchorStacked) || earlier.shapeNumber == 0 || earlier.shapeNumber > shapes.size()) continue;
          MoveDown(shapes, earlier.shapeNumber - 1, d);
        }
      }
    }
  }
}

void CFImport::LayoutGroupChildren(FVector<CFShape>& shapes, size_t group, size_t end, int64_t& firstChild,
                                   ShapeRect& u, bool keepWrap) {
  const CFShape& g = shapes[group];
  // dx and dy turn the group's inner coordinates into layout coordinates: with group.left 500 and
  // layoutX 1000, a child at 700 lands at 1200.
  const int64_t dx = int64_t(g.layoutX) - g.group.left, dy = int64_t(g.layoutY) - g.group.top;
  const uint32_t childLevel = g.level + 1;
  for (size_t j = group + 1; j < end && shapes[j].level >= childLevel; ++j) {
    CFShape& c = shapes[j];
    if (c.level != childLevel || Skipped(c)) continue;
    // These distances give way to those of the group, which PositionParagraphShapes hands to the
    // first child.
    if (!keepWrap) c.wrapDist = ShapeRect{0, 0, 0, 0};
    if (c.IsGroup()) {
      c.layoutX = Clamp32(dx + c.rel.left);
      c.layoutY = Clamp32(dy + c.rel.top);
      // The nested call reads the layout position of c, so it must follow the two lines above. It
      // shares firstChild and u, so both cover every depth.
      LayoutGroupChildren(shapes, j, DescendantsEnd(shapes, j), firstChild, u, keepWrap);
    } else {
      WidenForLine(c);
      c.layoutX = Clamp32(dx + c.rel.left);
      c.layoutY = Clamp32(dy + c.rel.top);
      if (firstChild < 0 && (HasText(c) || c.pictureIndex != 0)) firstChild = static_cast<int64_t>(j);
    }
    const int64_t right = int64_t(c.layoutX) + Width(c.rel), bottom = int64_t(c.layoutY) + Height(c.rel);
    if (c.layoutX < u.left) u.left = c.layoutX;
    if (c.layoutY < u.top) u.top = c.layoutY;
    if (right > u.right) u.right = Clamp32(right);
    if (bottom > u.bottom) u.bottom = Clamp32(bottom);
  }
}

void CFImport::ShiftGroupChildren(FVector<CFShape>& shapes, size_t group, size_t end, int64_t dy) {
  for (size_t j = group + 1; j < end; ++j)
    if (!Skipped(shapes[j])) shapes[j].layoutY = Clamp32(shapes[j].layoutY + dy);
}

// Returns the number of records made. Positions are derived afresh from the group, since
// PositionParagraphShapes sets its final place after LayoutGroupChildren has placed the children
// provisionally.
uint32_t CFImport::ConvertShapeGroup(size_t group, size_t end, CFTextBlock& block) {
  FVector<CFShape>& shapes = block.shapes_;
  const uint32_t childLevel = shapes[group].level + 1;
  uint32_t made = 0;
  for (size_t j = group + 1; j < end && j < shapes.size() && shapes[j].level >= childLevel; ++j) {
    // A conversion may insert a character, never a shape: the list itself stays put.
    const CFShape& g = shapes[group];
    CFShape& c = shapes[j];
    if (c.level != childLevel || Skipped(c)) continue;
    const int64_t dx = int64_t(g.layoutX) - g.group.left, dy = int64_t(g.layoutY) - g.group.top;
    c.layoutAnchor = g.layoutAnchor;
    c.layoutX = Clamp32(dx + c.rel.left);
    c.layoutY = Clamp32(dy + c.rel.top);
    if (c.IsGroup()) {
      made += ConvertShapeGroup(j, DescendantsEnd(shapes, j), block);
    } else if (HasText(c)) {
      made += ConvertTextBoxShape(c, block) ? 1 : 0;
    } else if (c.pictureIndex != 0) {
      made += ConvertPictureShape(c, block) ? 1 : 0;
    }
  }
  return made;
}

bool CFImport::ConvertPictureShape(CFShape& shape, CFTextBlock& block) {
  if (shape.pictureIndex == 0 || shape.pictureIndex > block.shapePictures_.size()) return false;
  CFPicture& picture = block.shapePictures_[shape.pictureIndex - 1];
  shape.fillOpacity = 0x10000;
  // The picture is reset on every way out from here, exceptions included, so its data do not
  // outlive the record.
  struct Release {
    CFPicture& p;
    ~Release() { p.Reset(); }
  } release{picture};

  bool ownValue = false;
  // The frame form must be the same as in the WritePictureList call below, or the lengths would
  // differ. ownValue reports a name number of the picture's own, which then wins over the shape's.
  const uint64_t size = GetPictureListSize(&picture, &picture + 1, ownValue, true);
  if (size == 0 || size > UINT32_MAX) return false;
  uint8_t* head = ReserveHostParagraphSpace(block.record_, static_cast<uint32_t>(size));
  if (head == nullptr) return false;
  FillFrameHead(head, shape, ownValue ? picture.nameRef : shape.nameRef);
  StoreU16(head + kTransparencyOffset, 0);

  const int64_t width = Width(shape.rel), height = Height(shape.rel);
  // These fields must be set before WritePictureList, since the placeable header of a metafile can
  // be derived from the goal size.
  if (picture.type != kPictureObject || picture.objectKind != kKindOle) {
    picture.goalWidth = Clamp32(width);
    picture.goalHeight = Clamp32(height);
    picture.scaleX = picture.scaleY = 100;
  } else {
    // An OLE object keeps its own size and is scaled to the frame.
    auto scale = [](int64_t frame, int32_t own) -> uint32_t {
      if (own <= 0) return 100;
      // A frame of 3000 and an own size of 2000 give 150. An own size of 0 or less, or a result
      // below 1, gives 100.
      const int32_t s = plat::MulDiv(Clamp32(frame), 100, own);
      return s > 0 ? static_cast<uint32_t>(s) : 100;
    };
    picture.scaleX = scale(width, picture.goalWidth);
    picture.scaleY = scale(height, picture.goalHeight);
    // FillFrameHead has put the frame's size here; the object's own size replaces it, since the
    // scale now carries the difference.
    StoreI32(head + kWidthOffset, picture.goalWidth);
    StoreI32(head + kHeightOffset, picture.goalHeight);
    StoreU16(head + kScaleXOffset, ClampU16(picture.scaleX));
    StoreU16(head + kScaleYOffset, ClampU16(picture.scaleY));
  }
  CFRecordWriter out(head, size);
  WritePictureList(out, &picture, &picture + 1, true);
  return true;
}
