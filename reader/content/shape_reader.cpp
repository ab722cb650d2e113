// The shape groups of the RTF: "shp" and "shpgrp" with their "shpinst", the property groups "sp",
// "sn" and "sv", the shape text "shptxt", the result "shprslt" that is never read, the page
// background "background", and the positioning words of "shpinst". Shapes are collected into the
// current text block; they become host objects when the block is packed.
#include "common/control_word_ids.h"
#include "common/error.h"
#include "reader/content/field_state.h"
#include "reader/content/shape_reader.h"

namespace {

// Shapes in shape groups deeper than this are skipped like unknown groups.
constexpr uint32_t kMaxShapeDepth = 64;
// A field-stack entry whose result is to be skipped (its shape or picture is already in place).
constexpr uint32_t kFieldResultSkipped = 0x2;
constexpr uint32_t kFieldCodeShape = 95;  // Word's SHAPE field
// The host's own options of the document: header and footer shapes keep their wrapping.
constexpr uint32_t kQvOptionHeaderShapesWrap = 0x4;
// Second flag of a group inside a "background" group.
constexpr uint32_t kSecondInBackground = 0x10000000;

constexpr uint16_t kAnchorWrapMask = 0xF << CFShape::kAnchorWrapShift;
constexpr uint16_t kAnchorWrapSideMask = 0xF << CFShape::kAnchorWrapSideShift;

void StartDestination(GroupStateRec& s, uint32_t word, uint32_t finish) {
  s.destination = word;
  s.destinationToFinish = finish;
}

void DropText(GroupStateRec& s) {
  s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
  s.textSlot = kSlotDropped;
}

void CollectText(GroupStateRec& s, uint32_t slot) {
  s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
  s.textSlot = slot;
}

// Deletes the child context however the story ends.
struct ChildContext {
  CFImport* context;
  ~ChildContext() { FilterDelete(context); }
};

CFImport& MainContext(CFImport& im) {
  CFImport* main = &im;
  while (main->parent_ != nullptr) main = main->parent_;
  return *main;
}

// Removes the shapes from first on, the pictures they filed and their anchors.
void DropShapesFrom(CFImport& im, uint32_t first) {
  CFTextBlock& block = im.CurrentBlock();
  FVector<CFShape>& shapes = block.shapes_;
  if (first >= shapes.size()) return;
  size_t pictures = block.shapePictures_.size();
  for (size_t i = first; i < shapes.size(); ++i) {
    const uint32_t index = shapes[i].pictureIndex;
    if (index != 0 && index - 1 < pictures) pictures = index - 1;
  }
  block.shapePictures_.resize(pictures);
  shapes.resize(first);
  FVector<ShapeAnchorRec>& anchors = block.shapeAnchors_;
  while (!anchors.empty() && anchors.back().shapeNumber > first) anchors.pop_back();
  im.shapeAnchorEnd_ = anchors.empty() ? 0 : anchors.back().position;
}

// A top-level shape in the result of a SHAPE field stands in place of that result: the field has
// its shape, and the rest of the result, up to the end of its group, is dropped.
void TakeShapeFieldResult(CFImport& im) {
  FieldStackEntryRec& entry = im.CurrentFieldEntry();
  if (entry.code != kFieldCodeShape) return;
  entry.flags |= kFieldResultSkipped;
  FVector<GroupStateRec>& stack = im.stateStack_;
  size_t result = stack.size();
  while (result > 0 && stack[result - 1].destinationToFinish != kCwFldrslt) --result;
  if (result == 0) return;
  for (size_t i = result - 1; i < stack.size(); ++i) stack[i].stateFlags |= kStateDropText;
  im.curState_.stateFlags |= kStateDropText;
}

}  // namespace

CFShape* OwnShape(CFImport& im) {
  if (im.shapeCurrent_ == 0 || im.blockList_ == nullptr) return nullptr;
  if (im.blockList_ != im.shapeBlockList_ || im.blockIndex_ != im.shapeBlockIndex_) return nullptr;
  CFTextBlock& block = im.CurrentBlock();
  if (im.shapeCurrent_ > block.shapes_.size()) return nullptr;
  return &block.shapes_[im.shapeCurrent_ - 1];
}

CFShape* CFImport::CurrentShape() {
  if (propertyShape_ != nullptr) return propertyShape_;
  if (shapeCurrent_ != 0) return OwnShape(*this);
  if (parentKind_ == kCwShptxt && readingShape_) return currentShape_;
  return nullptr;
}

void CFImport::HandleShapeWord() {
  GroupStateRec& s = curState_;
  const int32_t word = tokenId_;
  const uint32_t destination = s.destination;
  const bool textGone = (s.stateFlags & (kStateHiddenOrDeleted | kStateDropText)) != 0;

  switch (word) {
    case kCwBackground: {
      CFImport& main = MainContext(*this);
      const bool resultTaken = destination == kCwFldrslt && (FieldEntryFlags(s.fieldLevel) & kFieldResultSkipped);
      if (shapeCurrent_ != 0 || main.backgroundTaken_ || textGone || resultTaken) {
        SkipGroup();
        return;
      }
      main.backgroundTaken_ = true;
      backgroundFirstShape_ = static_cast<uint32_t>(CurrentBlock().shapes_.size());
      StartDestination(s, kCwBackground, kCwBackground);
      DropText(s);
      s.secondFlags |= kSecondInBackground;
      return;
    }
    case kCwShp:
    case kCwShpgrp: {
      if (destination != kCwBackground) {
        const bool resultTaken = destination == kCwFldrslt && (FieldEntryFlags(s.fieldLevel) & kFieldResultSkipped);
        if (textGone || resultTaken || s.textSlot != kSlotBody) {
          SkipGroup();
          return;
        }
      }
      const bool misplaced = shapeDepth_ >= 2 && destination != kCwShpinst && destination != kCwShp;
      // A child whose parent went with a finished block has nothing to belong to.
      const bool orphan = shapeDepth_ > 0 && OwnShape(*this) == nullptr;
      if (misplaced || orphan || shapeDepth_ >= kMaxShapeDepth) {
        SkipGroup();
        return;
      }
      BeginShape(word == kCwShpgrp);
      StartDestination(s, kCwShp, kCwShp);
      return;
    }
    case kCwShprslt:
      SkipGroup();
      return;
    default:
      break;
  }

  CFShape* shape = OwnShape(*this);
  switch (word) {
    case kCwShpinst:
      if (destination != kCwShp || shape == nullptr || (shape->flags & CFShape::kFlagInstanceRead)) {
        SkipGroup();
        return;
      }
      shape->flags |= CFShape::kFlagInstanceRead;
      StartDestination(s, kCwShpinst, kCwShpinst);
      return;
    case kCwShptxt:
      if (destination != kCwShpinst || shape == nullptr || (shape->flags & CFShape::kFlagTextRead)) {
        SkipGroup();
        return;
      }
      ReadShapeText();
      return;
    case kCwSp: {
      const bool inPictureProps = destination == kCwPicprop;
      const bool inInstance =
          destination == kCwShpinst && shape != nullptr && !(shape->flags & CFShape::kFlagTextRead);
      const bool atStoryTop =
          parent_ != nullptr && destination == static_cast<uint32_t>(parentKind_) && CurrentBlock().TextLength() == 0;
      if (!inPictureProps && !inInstance && !atStoryTop) {
        SkipGroup();
        return;
      }
      shapePropId_ = -1;
      onceOnlyFlags_ &= ~(kOnceShapeName | kOnceShapeValueOpen);
      StartDestination(s, kCwSp, kCwSp);
      DropText(s);
      return;
    }
    case kCwSn:
    case kCwSv: {
      const uint32_t once = word == kCwSn ? kOnceShapeName : kOnceShapeValueOpen;
      if (destination != kCwSp || (onceOnlyFlags_ & once)) {
        SkipGroup();
        return;
      }
      onceOnlyFlags_ |= once;
      if (word == kCwSv && shapePropId_ == kShapePropPib) {
        // The picture's own property groups reuse the property state before this "sp" ends: the
        // shape learns here that it shows a picture.
        CFShape* target = CurrentShape();
        if (target != nullptr && target->kind != CFShape::kKindDrawn) target->kind = CFShape::kKindPicture;
      }
      const uint32_t slot = word == kCwSn ? kSlotShapePropName : kSlotShapePropValue;
      textSlots_[slot].clear();
      // The name is looked up when its group ends; the value waits for the end of "sp".
      StartDestination(s, static_cast<uint32_t>(word), word == kCwSn ? kCwSn : 0);
      CollectText(s, slot);
      return;
    }
    case kCwShplid: {
      if (destination != kCwShpinst && destination != kCwPicprop) return;
      CFShape* target = destination == kCwPicprop ? propertyShape_ : shape;
      if (target == nullptr) return;
      // The shape's own generated id does not stand in its way.
      target->shapeId = 0;
      const uint32_t id = AllocShapeId(static_cast<uint32_t>(parameter_));
      target->shapeId = id;
      if (target != propertyShape_ && (target->flags & CFShape::kFlagTopLevelHigh)) {
        FVector<ShapeAnchorRec>& anchors = CurrentBlock().shapeAnchors_;
        if (!anchors.empty()) anchors.back().shapeId = id;
      }
      return;
    }
    default:
      break;
  }

  // The positioning words of "shpinst".
  if (destination != kCwShpinst || shape == nullptr) return;
  switch (word) {
    case kCwShpleft:
      shape->shp.left = parameter_;
      break;
    case kCwShptop:
      shape->shp.top = parameter_;
      break;
    case kCwShpright:
      shape->shp.right = parameter_;
      break;
    case kCwShpbottom:
      shape->shp.bottom = parameter_;
      break;
    case kCwShpbxpage:
    case kCwShpbxcolumn:
    case kCwShpbxmargin:
      shape->anchorBits &= ~(CFShape::kAnchorPageX | CFShape::kAnchorColumnX);
      if (word == kCwShpbxpage) shape->anchorBits |= CFShape::kAnchorPageX;
      if (word == kCwShpbxcolumn) shape->anchorBits |= CFShape::kAnchorColumnX;
      break;
    case kCwShpbypage:
    case kCwShpbypara:
    case kCwShpbymargin:
      shape->anchorBits &= ~(CFShape::kAnchorPageY | CFShape::kAnchorParagraphY);
      if (word == kCwShpbypage) shape->anchorBits |= CFShape::kAnchorPageY;
      if (word == kCwShpbypara) shape->anchorBits |= CFShape::kAnchorParagraphY;
      break;
    case kCwShpbxignore:
      shape->flags |= CFShape::kFlagIgnoreX;
      break;
    case kCwShpbyignore:
      shape->flags |= CFShape::kFlagIgnoreY;
      break;
    case kCwShpfblwtxt:
      if (parameter_ != 0) {
        shape->anchorBits |= CFShape::kAnchorBehind;
        shape->flags |= CFShape::kFlagBehindDocument;
      }
      break;
    case kCwShpfhdr:
      if (parameter_ == 1) shape->anchorBits |= CFShape::kAnchorHeader;
      break;
    case kCwShplockanchor:
      shape->anchorBits |= CFShape::kAnchorLocked;
      break;
    case kCwShpwr:
      shape->wrapMode = static_cast<uint32_t>(parameter_);
      shape->anchorBits = static_cast<uint16_t>((shape->anchorBits & ~kAnchorWrapMask) |
                                                ((static_cast<uint32_t>(parameter_) & 0xF) << CFShape::kAnchorWrapShift));
      break;
    case kCwShpwrk:
      shape->anchorBits =
          static_cast<uint16_t>((shape->anchorBits & ~kAnchorWrapSideMask) |
                                ((static_cast<uint32_t>(parameter_) & 0xF) << CFShape::kAnchorWrapSideShift));
      break;
    case kCwShpz:
      shape->z = parameter_;
      break;
    default:
      break;
  }
}

void CFImport::BeginShape(bool group) {
  CFTextBlock& block = CurrentBlock();
  CFShape shape;
  shape.shapeId = AllocShapeId(0);
  ++shapeDepth_;
  shape.level = shapeDepth_;

  CFShape* parent = shapeDepth_ > 1 ? OwnShape(*this) : nullptr;
  if (parent != nullptr) {
    parent->flags |= CFShape::kFlagGroup;
    if (shapeDepth_ == 2) {
      FinishShapeRecord();
      const int64_t groupWidth = int64_t(parent->group.right) - parent->group.left;
      const int64_t groupHeight = int64_t(parent->group.bottom) - parent->group.top;
      const int64_t shpWidth = int64_t(parent->shp.right) - parent->shp.left;
      const int64_t shpHeight = int64_t(parent->shp.bottom) - parent->shp.top;
      if (shpWidth != groupWidth || shpHeight != groupHeight) {
        const int64_t values[4] = {groupWidth, groupHeight, shpWidth, shpHeight};
        bool usable = true;
        // Sizes that do not fit the 32-bit scaling arithmetic are no usable scale either.
        for (int64_t v : values) usable = usable && v >= 1 && v <= INT32_MAX;
        if (usable) {
          for (int i = 0; i < 4; ++i) shapeScale_[i] = static_cast<int32_t>(values[i]);
          shapeScaling_ = true;
          FinishShapeRecord();
        }
      }
    }
    shape.parentIndex = shapeCurrent_ - 1;
  } else {
    shapeScaling_ = false;
    if (curState_.InTable()) shape.flags |= CFShape::kFlagInTable;
    shape.flags |= CFShape::kFlagTopLevel | CFShape::kFlagTopLevelHigh;
    ShapeAnchorRec anchor;
    anchor.shapeId = shape.shapeId;
    anchor.section = sectionCounter_;
    anchor.position = block.TextLength() + 1;
    anchor.shapeNumber = static_cast<uint32_t>(block.shapes_.size() + 1);
    block.shapeAnchors_.push_back(anchor);
    shapeAnchorEnd_ = anchor.position;
    shapeBlockList_ = blockList_;
    shapeBlockIndex_ = blockIndex_;
  }
  if (group) shape.flags |= CFShape::kFlagGroup;
  block.shapes_.push_back(shape);
  shapeCurrent_ = static_cast<uint32_t>(block.shapes_.size());
}

void CFImport::EndShape() {
  ResetQvObject();  // a control object waits for its picture only inside its own shape
  CFShape* shape = OwnShape(*this);
  if (shape == nullptr) {
    // The shape went with a finished block: only the nesting is kept right.
    if (shapeDepth_ > 0) --shapeDepth_;
    if (shapeDepth_ == 0) shapeCurrent_ = 0;
    return;
  }
  if (InHeaderFooterStory() && !(docQvOptions_ & kQvOptionHeaderShapesWrap)) {
    shape->wrapMode = 3;
    shape->anchorBits = static_cast<uint16_t>((shape->anchorBits & ~kAnchorWrapMask) | (3u << CFShape::kAnchorWrapShift));
  }
  if (shape->flags & CFShape::kFlagBackground) {
    shape->flags |= CFShape::kFlagKept;
    if (!(curState_.secondFlags & kSecondInBackground)) {
      TakeBackgroundShape(0);
      if (shapeCurrent_ == 0) {
        if (shapeDepth_ > 0) --shapeDepth_;
        return;
      }
      shape = OwnShape(*this);
      if (shape == nullptr) return;
    }
  }
  if (!shape->pibName.empty() && shape->pictureIndex == 0) {
    // A linked picture: the file is the picture.
    FVector<CFPicture>& pictures = CurrentBlock().shapePictures_;
    CFPicture& picture = pictures.emplace_back();
    picture.name = shape->pibName;
    shape->pictureIndex = static_cast<uint32_t>(pictures.size());
  }
  if (shapeDepth_ > 0) --shapeDepth_;
  if (shapeDepth_ != 0) {
    shapeCurrent_ = shape->parentIndex + 1;
  } else {
    shapeCurrent_ = 0;
    if (curState_.fieldLevel != 0) TakeShapeFieldResult(*this);
  }
}

void CFImport::TakeBackgroundShape(int checkOnly) {
  CFTextBlock& block = CurrentBlock();
  FVector<CFShape>& shapes = block.shapes_;
  if (checkOnly) {
    // Only what the "background" group itself read is the background.
    if (shapeCurrent_ != 0 || shapes.size() <= backgroundFirstShape_) return;
    for (size_t i = backgroundFirstShape_; i < shapes.size(); ++i) shapes[i].flags |= CFShape::kFlagKept;
    if (storyKind_ == kStoryHeaderFooter) {
      // A background is never converted: it leaves the story whole once its colour is taken.
      const CFShape& last = shapes.back();
      if (last.level == 1 && !last.IsGroup() && last.shapeType == CFShape::kTypeRectangle && last.resolvedFill < 0x1000000)
        docInfoInUse_->SetBackgroundColor(last.resolvedFill);
      DropShapesFrom(*this, backgroundFirstShape_);
      shapeCurrent_ = 0;
      return;
    }
  }
  if (shapes.empty()) return;
  CFShape& last = shapes.back();
  last.flags |= CFShape::kFlagKept;
  if (last.level != 1 || last.IsGroup()) return;
  if (last.shapeType == CFShape::kTypeRectangle && last.resolvedFill < 0x1000000) docInfoInUse_->SetBackgroundColor(last.resolvedFill);
  FVector<ShapeAnchorRec>& anchors = block.shapeAnchors_;
  if (!anchors.empty()) anchors.pop_back();
  shapeAnchorEnd_ = anchors.empty() ? 0 : anchors.back().position;
  // Its picture goes with it, so that the block is not sized for a frame nobody writes.
  if (last.pictureIndex != 0 && last.pictureIndex == block.shapePictures_.size()) block.shapePictures_.pop_back();
  shapes.pop_back();
  shapeCurrent_ = 0;
}

void CFImport::ReadShapeText() {
  curState_.destination = kCwShptxt;
  FinishShapeRecord();
  CFShape* shape = OwnShape(*this);
  if (shape != nullptr) {
    shape->flags |= CFShape::kFlagTextRead;
    shape->docInfo = docInfoInUse_;
    const uint32_t firstBlock = shape->firstTextBlock;
    const uint32_t blockCount = shape->textBlockCount;
    // The child story counts its finished blocks into the shape it takes from here.
    const bool wasReading = readingShape_;
    CFShape* const wasShape = currentShape_;
    readingShape_ = true;
    currentShape_ = shape;
    try {
      ChildContext child{FilterNew<CFImport>(this, static_cast<int>(kCwShptxt))};
      RunSubDocument(*child.context);
    } catch (...) {
      // A story that fails (out of memory included) is dropped; reading goes on after its group.
      shape->firstTextBlock = firstBlock;
      shape->textBlockCount = blockCount;
    }
    readingShape_ = wasReading;
    currentShape_ = wasShape;
  }
  SkipGroup();
}
