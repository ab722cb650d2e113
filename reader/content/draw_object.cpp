// Drawing objects of the older kind: a "do" group holds anchor words and one primitive (rectangle,
// ellipse, arc, line, polygon, callout, text box) or a "dpgroup" ... "dpendgroup" bracket of
// them. Each primitive becomes a shape like those of the shape groups, begun and ended by the
// same steps; a text box's "dptxbxtext" group is stepped over where it stands and read when the
// box is finished.
#include "common/control_word_ids.h"
#include "platform/system_info.h"
#include "reader/content/picture.h"
#include "reader/content/shape_reader.h"
#include "reader/context_flags.h"

namespace {

constexpr uint32_t kFieldResultSkipped = 0x2;
constexpr uint32_t kMaxGray = 200;     // "dpfill..gray": 0 white .. 200 black
constexpr uint32_t kMaxPattern = 25;   // "dpfillpat"
constexpr uint32_t kMaxDrawDepth = 64;  // as for shape groups
constexpr char16_t kPictureAnchor = 1;  // the character that stands for an inline picture
constexpr char16_t kParagraphMark = 10;

bool IsOpenDrawGroup(const CFShape& shape) {
  return shape.IsGroup() && !(shape.flags & CFShape::kFlagDrawGroupEnded);
}

void SetColorByte(uint32_t& color, int byteIndex, uint32_t value) {
  const uint32_t shift = 8u * static_cast<uint32_t>(byteIndex);
  color = (color & ~(0xFFu << shift) & 0x00FFFFFFu) | ((value & 0xFF) << shift);
}

uint32_t Gray(uint32_t n) {
  const uint32_t v = static_cast<uint32_t>(plat::MulDiv(static_cast<int32_t>(kMaxGray - n), 255, kMaxGray)) & 0xFF;
  return v | (v << 8) | (v << 16);
}

int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

int32_t SizedEnd(int32_t start, uint32_t size) { return Saturate(int64_t(start) + size); }

uint32_t ShapeTypeOf(int32_t word) {
  switch (word) {
    case kCwDparc: return 19;
    case kCwDpcallout: return 41;
    case kCwDpellipse: return 3;
    case kCwDpline: return 20;
    case kCwDprect: return CFShape::kTypeRectangle;
    case kCwDptxbx: return CFShape::kTypeTextBox;
    default: return 0;  // polygons, polylines and groups
  }
}

// Reads the text of a text box from its remembered "dptxbxtext" group and comes back to where the
// reader stood.
void ReadRememberedText(CFImport& im) {
  im.stateStack_.push_back(im.curState_);
  const CFImport::LexerMark here = im.SaveLexerMark();
  const int32_t token = im.tokenId_, subId = im.tokenSubId_, parameter = im.parameter_;
  const uint32_t parameterNonNeg = im.parameterNonNeg_, textLength = im.textLength_;
  im.curState_.destinationToFinish = 0;
  im.RestoreLexerMark(im.drawTextMark_);
  im.ReadShapeText();
  im.RestoreLexerMark(here);
  im.tokenId_ = token;
  im.tokenSubId_ = subId;
  im.parameter_ = parameter;
  im.parameterNonNeg_ = parameterNonNeg;
  im.textLength_ = textLength;
  im.curState_ = im.stateStack_.back();
  im.stateStack_.pop_back();
}

// True when a text box's story holds nothing but one inline object: its only character besides
// paragraph marks and the final 0 is the anchor of its only picture.
bool HoldsOnlyAnObject(const CFTextBlock& story) {
  if (story.pictures_.size() != 1) return false;
  uint32_t anchors = 0;
  for (char16_t c : story.text_) {
    if (c == kPictureAnchor) {
      ++anchors;
    } else if (c != kParagraphMark && c != 0) {
      return false;
    }
  }
  return anchors == 1;
}

// Nested blocks and shape pictures leave the block's lists one at a time; the shapes that point
// behind the one that left point one place further down.
void RemoveNestedBlock(CFTextBlock& block, uint32_t number) {
  block.nestedBlocks_.erase(block.nestedBlocks_.begin() + (number - 1));
  for (CFShape& s : block.shapes_)
    if (s.firstTextBlock > number) --s.firstTextBlock;
}

void RemoveShapePicture(CFTextBlock& block, uint32_t number) {
  block.shapePictures_.erase(block.shapePictures_.begin() + (number - 1));
  for (CFShape& s : block.shapes_)
    if (s.pictureIndex > number) --s.pictureIndex;
}

// A text box whose story filed an OLE object as the box's own picture: a box that holds only the
// object and is no larger than it becomes that picture, drawn in place of the box; any other box
// stays a text box with the object inside its text, and the copy of the object filed for it is
// dropped, so that the block is not sized for a frame nobody writes. nestedBefore is the length of
// the nested-block list before the story was read.
void SettleTextBoxPicture(CFImport& im, CFShape& shape, size_t nestedBefore) {
  CFTextBlock& block = im.CurrentBlock();
  FVector<CFTextBlock>& nested = block.nestedBlocks_;
  if (shape.pictureIndex == 0) return;
  if (shape.pictureIndex > block.shapePictures_.size()) {
    shape.pictureIndex = 0;  // no picture to point at
    return;
  }
  // The story's own blocks are those it appended; a second object in the story gives the box a
  // picture kind before its block is finished, and the block is then not counted as its text.
  const size_t added = nested.size() > nestedBefore ? nested.size() - nestedBefore : 0;
  const bool counted = shape.textBlockCount != 0;
  const bool storyIsLast =
      !counted || (shape.textBlockCount == 1 && shape.firstTextBlock == nested.size());
  const CFPicture& picture = block.shapePictures_[shape.pictureIndex - 1];
  const bool fits = int64_t(shape.rel.right) - shape.rel.left <= picture.goalWidth &&
                    int64_t(shape.rel.bottom) - shape.rel.top <= picture.goalHeight;
  if (added == 1 && storyIsLast && HoldsOnlyAnObject(nested.back()) && fits) {
    RemoveNestedBlock(block, static_cast<uint32_t>(nested.size()));
    shape.firstTextBlock = 0;
    shape.textBlockCount = 0;
    shape.kind = CFShape::kKindDrawn;
    return;
  }
  RemoveShapePicture(block, shape.pictureIndex);
  shape.pictureIndex = 0;
  bool finished = added != 0;
  for (size_t i = nestedBefore; i < nested.size(); ++i)
    finished = finished && !nested[i].text_.empty() && nested[i].text_.back() == 0;
  if (!counted && finished && shape.kind != CFShape::kKindNone) {
    // The story was kept out of the box only because of the picture that has gone: its finished
    // blocks become the box's text after all, sized as a story's blocks are.
    shape.kind = CFShape::kKindNone;
    shape.firstTextBlock = static_cast<uint32_t>(nestedBefore + 1);
    shape.textBlockCount = static_cast<uint32_t>(added);
    for (size_t i = nestedBefore; i < nested.size(); ++i) {
      CFTextBlock& story = nested[i];
      story.SetHeaderFlags(static_cast<uint16_t>(story.HeaderFlags() & ~kBlockSectionBreaks));
      story.ComputePackedSize();
    }
  }
}

// Finishes the drawing shape being read: the parent becomes current, or at the top level the
// reading of shapes ends.
void FinishDrawShape(CFImport& im) {
  CFShape* shape = OwnShape(im);
  if (shape == nullptr) {
    if (im.shapeCurrent_ != 0 || im.shapeDepth_ != 0) im.EndShape();
    return;
  }
  if (!(shape->flags & CFShape::kFlagKept)) {
    if (shape->IsGroup() && shape->drawChildCount == 0) {
      shape->flags |= CFShape::kFlagKept;
    } else {
      // A group's link member holds its current callout, not an origin of its own.
      const uint32_t origin = shape->IsGroup() ? 0 : shape->drawOriginLink;
      FVector<CFShape>& shapes = im.CurrentBlock().shapes_;
      if (origin != 0 && origin <= shapes.size() && origin != im.shapeCurrent_) {
        const int32_t dx = shapes[origin - 1].rel.left;
        const int32_t dy = shapes[origin - 1].rel.top;
        for (ShapeRect* r : {&shape->rel, &shape->group, &shape->shp}) {
          r->left = Saturate(int64_t(r->left) + dx);
          r->right = Saturate(int64_t(r->right) + dx);
          r->top = Saturate(int64_t(r->top) + dy);
          r->bottom = Saturate(int64_t(r->bottom) + dy);
        }
      }
      if (shape->flags & CFShape::kFlagDrawText) {
        const size_t nestedBefore = im.CurrentBlock().nestedBlocks_.size();
        ReadRememberedText(im);
        // The shape is looked up again rather than trusted across the story's reading.
        shape = OwnShape(im);
        if (shape != nullptr) SettleTextBoxPicture(im, *shape, nestedBefore);
      }
    }
  }
  im.EndShape();
}

}  // namespace

void CFImport::FinishDrawObject() {
  // The "do" group closes: whatever it left open ends with it, so that no later shape is read
  // as part of it.
  for (uint32_t guard = shapeDepth_ + 1; guard > 0 && (shapeCurrent_ != 0 || shapeDepth_ != 0); --guard)
    FinishDrawShape(*this);
}

void CFImport::HandleDrawObjectWord() {
  GroupStateRec& s = curState_;
  const int32_t word = tokenId_;
  if (word == kCwDo) {
    const bool textGone = (s.stateFlags & (kStateHiddenOrDeleted | kStateDropText)) != 0;
    const bool resultTaken = s.destination == kCwFldrslt && (FieldEntryFlags(s.fieldLevel) & kFieldResultSkipped);
    if (shapeCurrent_ != 0 || shapeDepth_ != 0 || textGone || resultTaken || s.textSlot != kSlotBody) {
      SkipGroup();
      return;
    }
    drawAnchorX_ = 2;
    drawAnchorY_ = 2;
    drawLocked_ = false;
    drawCalloutLink_ = 0;
    s.destination = kCwDo;
    s.destinationToFinish = kCwDo;
    s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
    return;
  }
  if (s.destination != kCwDo) return;

  const bool reading = shapeCurrent_ != 0;
  switch (word) {
    case kCwDobxcolumn:
    case kCwDobxmargin:
    case kCwDobxpage:
      if (!reading) drawAnchorX_ = word == kCwDobxcolumn ? 2 : word == kCwDobxpage ? 1 : 0;
      return;
    case kCwDobypara:
    case kCwDobymargin:
    case kCwDobypage:
      if (!reading) drawAnchorY_ = word == kCwDobypara ? 2 : word == kCwDobypage ? 1 : 0;
      return;
    case kCwDolock:
      if (!reading) drawLocked_ = true;
      return;
    case kCwDparc:
    case kCwDpcallout:
    case kCwDpellipse:
    case kCwDpgroup:
    case kCwDpline:
    case kCwDppolygon:
    case kCwDppolyline:
    case kCwDprect:
    case kCwDptxbx:
      BeginDrawObjectShape(word);
      return;
    case kCwDptxbxtext: {
      CFShape* shape = OwnShape(*this);
      if (shape != nullptr && shape->shapeType == CFShape::kTypeTextBox &&
          !(shape->flags & (CFShape::kFlagTextRead | CFShape::kFlagKept)) && shape->firstTextBlock == 0 &&
          shape->pictureIndex == 0) {
        drawTextMark_ = SaveLexerMark();
        shape->flags |= CFShape::kFlagDrawText;
      }
      SkipGroup();
      return;
    }
    default:
      break;
  }

  CFShape* shape = OwnShape(*this);
  if (shape == nullptr) return;
  const uint32_t n = static_cast<uint32_t>(parameter_);  // the unsigned comparisons take it as is
  const bool ended = (shape->flags & CFShape::kFlagDrawGroupEnded) != 0;
  switch (word) {
    case kCwDpendgroup:
      if (IsOpenDrawGroup(*shape)) {
        shape->flags |= CFShape::kFlagDrawGroupEnded;
        if (shape->drawChildCount == 0) {
          shape->flags |= CFShape::kFlagKept;
          return;
        }
      }
      if (shape->level < 2) return;
      FinishDrawShape(*this);
      if (CFShape* parent = OwnShape(*this)) parent->flags |= CFShape::kFlagDrawGroupEnded;
      return;
    case kCwDpfillbgcr: SetColorByte(shape->fillBackColor, 0, n); return;
    case kCwDpfillbgcg: SetColorByte(shape->fillBackColor, 1, n); return;
    case kCwDpfillbgcb: SetColorByte(shape->fillBackColor, 2, n); return;
    case kCwDpfillfgcr: SetColorByte(shape->fillColor, 0, n); return;
    case kCwDpfillfgcg: SetColorByte(shape->fillColor, 1, n); return;
    case kCwDpfillfgcb: SetColorByte(shape->fillColor, 2, n); return;
    case kCwDpfillbggray:
      if (n <= kMaxGray) shape->fillBackColor = Gray(n);
      return;
    case kCwDpfillfggray:
      if (n <= kMaxGray) shape->fillColor = Gray(n);
      return;
    case kCwDpfillpat:
      if (n <= kMaxPattern) {
        shape->fillPattern = n;
        shape->flags |= CFShape::kFlagFilled;
      }
      return;
    case kCwDplinehollow:
      shape->flags &= ~CFShape::kFlagLine;
      return;
    case kCwDplinew:
      shape->lineWidth = static_cast<int32_t>(parameterNonNeg_);
      return;
    case kCwDptxbxmar: {
      const int32_t inset = static_cast<int32_t>(parameterNonNeg_);
      shape->textInset = ShapeRect{inset, inset, inset, inset};
      return;
    }
    case kCwDpx:
      if (!ended) shape->rel.left = shape->group.left = shape->shp.left = parameter_;
      return;
    case kCwDpy:
      if (!ended) shape->rel.top = shape->group.top = shape->shp.top = parameter_;
      return;
    case kCwDpxsize:
      if (!ended) {
        for (ShapeRect* r : {&shape->rel, &shape->group, &shape->shp}) r->right = SizedEnd(r->left, parameterNonNeg_);
      }
      return;
    case kCwDpysize:
      if (!ended) {
        for (ShapeRect* r : {&shape->rel, &shape->group, &shape->shp}) r->bottom = SizedEnd(r->top, parameterNonNeg_);
      }
      return;
    default:  // "dpcount" and the rest change nothing
      return;
  }
}

void CFImport::BeginDrawObjectShape(int32_t word) {
  const bool first = shapeCurrent_ == 0;
  if (!first) {
    CFShape* current = OwnShape(*this);
    if (current == nullptr) return;  // the drawing went with a finished block
    if (!IsOpenDrawGroup(*current)) FinishDrawShape(*this);
  }
  if (shapeDepth_ >= kMaxDrawDepth) return;  // groups nested past any real drawing
  BeginShape(word == kCwDpgroup);
  CFTextBlock& block = CurrentBlock();
  CFShape& shape = block.shapes_.back();
  shape.flags = (shape.flags | CFShape::kFlagDrawing) & ~CFShape::kFlagFilled;
  if (first) {
    shape.anchorBits = static_cast<uint16_t>((shape.anchorBits & ~0x1Eu) | (2u * drawAnchorX_) | (8u * drawAnchorY_));
    if (drawLocked_) shape.anchorBits |= CFShape::kAnchorLocked;
  }
  shape.shapeType = ShapeTypeOf(word);

  CFShape* parent = shape.level != 1 ? &block.shapes_[shape.parentIndex] : nullptr;
  uint32_t& link = parent != nullptr ? parent->drawOriginLink : drawCalloutLink_;
  bool counted = true;
  switch (word) {
    case kCwDpcallout:
      link = static_cast<uint32_t>(block.shapes_.size());
      break;
    case kCwDppolyline:
      shape.drawOriginLink = link;
      if (link != 0) {
        shape.flags |= CFShape::kFlagKept;
        counted = false;
      }
      break;
    case kCwDptxbx:
      shape.drawOriginLink = link;
      counted = link == 0;
      link = 0;
      break;
    default:
      link = 0;
      break;
  }
  if (parent != nullptr && counted) ++parent->drawChildCount;
}
