// The properties of a shape: the names of "sn" looked up in the property table, the values of
// "sv" stored into the shape, the fields derived from them when a shape's instance is complete,
// shape ids, and the document strings that hold shape names.
#include <string_view>

#include "common/error.h"
#include "common/shading.h"
#include "common/shape_names.h"
#include "common/strings.h"
#include "platform/system_info.h"
#include "reader/content/shape_reader.h"

namespace {

constexpr uint32_t kFillNone = 0x80000000u;
constexpr uint32_t kFillNotSet = 0x40000000u;
constexpr uint32_t kPictureLinkOptions = 0x50;  // how "pibName" links are resolved
constexpr uint32_t kMaxDocStrings = 0xFFFF;    // numbered in 16 bits

// Lengths arrive in EMU: 635 to the twip, rounded half up and truncated toward zero.
int32_t EmuToTwips(int32_t v) { return static_cast<int32_t>((int64_t(v) + 317) / 635); }

int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

void SetFlag(CFShape& shape, uint32_t flag, int32_t v) {
  if (v != 0) {
    shape.flags |= flag;
  } else {
    shape.flags &= ~flag;
  }
}

void ShowsPicture(CFShape& shape) {
  if (shape.kind != CFShape::kKindDrawn) shape.kind = CFShape::kKindPicture;
}

void OrderSides(int32_t& low, int32_t& high) {
  if (low > high) high = low;
}

void ScaleRect(ShapeRect& r, const int32_t scale[4]) {
  // scale: group width, group height, shp width, shp height.
  r.left = plat::MulDiv(r.left, scale[2], scale[0]);
  r.right = plat::MulDiv(r.right, scale[2], scale[0]);
  r.top = plat::MulDiv(r.top, scale[3], scale[1]);
  r.bottom = plat::MulDiv(r.bottom, scale[3], scale[1]);
}

}  // namespace

int32_t FindShapePropName(const char16_t* text, size_t length) {
  const std::u16string_view wanted(text, length);
  int32_t lo = -1;
  int32_t hi = kShapePropCount;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    const char* name = ShapePropNameTable[mid];
    // Code unit against byte; the shorter of two texts that agree sorts first.
    int order = 0;
    size_t i = 0;
    for (;; ++i) {
      const bool textEnds = i == wanted.size();
      const bool nameEnds = name[i] == 0;
      if (textEnds || nameEnds) {
        order = textEnds == nameEnds ? 0 : textEnds ? -1 : 1;
        break;
      }
      const char16_t a = wanted[i];
      const char16_t b = static_cast<unsigned char>(name[i]);
      if (a != b) {
        order = a < b ? -1 : 1;
        break;
      }
    }
    if (order == 0) return mid;
    if (order > 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return -1;
}

bool CFImport::HasPictureData(const CFShape& shape) {
  if (shape.pictureIndex == 0 || &shape == propertyShape_) return false;
  const FVector<CFPicture>& pictures = CurrentBlock().shapePictures_;
  return shape.pictureIndex <= pictures.size() && pictures[shape.pictureIndex - 1].data.Length() != 0;
}

void CFImport::LookupShapePropName() {
  FWString& text = textSlots_[kSlotShapePropName];
  TrimSpaces(text);
  shapePropId_ = text.empty() ? -1 : FindShapePropName(text.data(), text.size());
}

bool CFImport::ShapePropNameFound() { return shapePropId_ >= 0; }

void CFImport::SetShapeProp() {
  CFShape* target = CurrentShape();
  FWString& text = textSlots_[kSlotShapePropValue];
  if (target == nullptr) {
    text.clear();
    return;
  }
  CFShape& shape = *target;
  TrimSpaces(text);
  const int32_t v = text.empty() ? 0 : WStrToInt(text.c_str());
  const uint32_t u = static_cast<uint32_t>(v);

  switch (shapePropId_) {
    case kShapePropDxTextLeft: shape.textInset.left = EmuToTwips(v); break;
    case kShapePropDyTextTop: shape.textInset.top = EmuToTwips(v); break;
    case kShapePropDxTextRight: shape.textInset.right = EmuToTwips(v); break;
    case kShapePropDyTextBottom: shape.textInset.bottom = EmuToTwips(v); break;
    case kShapePropDxWrapDistLeft: shape.wrapDist.left = EmuToTwips(v); break;
    case kShapePropDyWrapDistTop: shape.wrapDist.top = EmuToTwips(v); break;
    case kShapePropDxWrapDistRight: shape.wrapDist.right = EmuToTwips(v); break;
    case kShapePropDyWrapDistBottom: shape.wrapDist.bottom = EmuToTwips(v); break;
    case kShapePropLineWidth: shape.lineWidth = EmuToTwips(v); break;
    case kShapePropFBackground: SetFlag(shape, CFShape::kFlagBackground, v); break;
    case kShapePropFBehindDocument: SetFlag(shape, CFShape::kFlagBehindDocument, v); break;
    case kShapePropFFilled: SetFlag(shape, CFShape::kFlagFilled, v); break;
    case kShapePropFLayoutInCell: SetFlag(shape, CFShape::kFlagLayoutInCell, v); break;
    case kShapePropFLine: SetFlag(shape, CFShape::kFlagLine, v); break;
    case kShapePropFPseudoInline: SetFlag(shape, CFShape::kFlagPseudoInline, v); break;
    case kShapePropFillColor: shape.fillColor = u; break;
    case kShapePropFillOpacity: shape.fillOpacity = u; break;
    case kShapePropFillType: shape.fillType = u; break;
    case kShapePropGroupLeft: shape.group.left = v; break;
    case kShapePropGroupTop: shape.group.top = v; break;
    case kShapePropGroupRight: shape.group.right = v; break;
    case kShapePropGroupBottom: shape.group.bottom = v; break;
    case kShapePropPosh: shape.posh = u; break;
    case kShapePropPosrelh: shape.posrelh = u; break;
    case kShapePropPosv: shape.posv = u; break;
    case kShapePropPosrelv: shape.posrelv = u; break;
    case kShapePropRelLeft: shape.rel.left = v; break;
    case kShapePropRelTop: shape.rel.top = v; break;
    case kShapePropRelRight: shape.rel.right = v; break;
    case kShapePropRelBottom: shape.rel.bottom = v; break;
    case kShapePropPib: ShowsPicture(shape); break;  // the picture itself is read by the picture reader
    case kShapePropPibName:
      ShowsPicture(shape);
      // A shape keeps the first link it is given, and a picture it already has.
      if (!text.empty() && shape.pibName.empty() && !HasPictureData(shape) &&
          ResolveLinkPath(text, kPictureLinkOptions) != 0 && !text.empty())
        shape.pibName = text;
      break;
    case kShapePropShapeType:
      shape.shapeType = u;
      if (u == CFShape::kTypePictureFrame) ShowsPicture(shape);
      break;
    case kShapePropWzName:
      if (IsIgnoredShapeName(std::u16string_view(text.data(), text.size()))) {
        shape.flags |= CFShape::kFlagKept;
      } else {
        StripShapeIdPrefix(text);
        if (!text.empty()) shape.nameRef = AddDocString(text);
      }
      break;
    default:  // known, but nothing the reader keeps
      break;
  }
  text.clear();
}

void CFImport::FinishShapeRecord() {
  CFShape* current = OwnShape(*this);
  if (current == nullptr) return;
  CFShape& shape = *current;

  // 1. The fill as the host will see it.
  shape.resolvedFill = kFillNone;
  if (shape.flags & CFShape::kFlagFilled) {
    if (shape.flags & CFShape::kFlagDrawing) {
      if (shape.fillPattern == 1) {
        shape.resolvedFill = shape.fillBackColor;
      } else if (shape.fillPattern == 0) {
        shape.resolvedFill = kFillNotSet;
      } else {
        uint32_t blend = shape.fillColor;
        shape.resolvedFill = BlendShadingColor(blend, shape.fillBackColor, static_cast<int32_t>(shape.fillPattern))
                                 ? blend
                                 : shape.fillBackColor;
      }
    } else if (shape.fillType == 0) {
      shape.resolvedFill = shape.fillColor;
    }
  }

  // 2. Rectangles with their sides in order.
  OrderSides(shape.group.top, shape.group.bottom);
  OrderSides(shape.group.left, shape.group.right);
  OrderSides(shape.rel.top, shape.rel.bottom);
  OrderSides(shape.rel.left, shape.rel.right);

  // 3. A top-level shape stands where its "shp" rectangle says.
  if (shape.flags & CFShape::kFlagTopLevelHigh) {
    if (int64_t(shape.shp.bottom) - shape.shp.top < 1) {
      shape.shp.bottom = shape.shp.top;
    } else {
      shape.rel.top = shape.shp.top;
      shape.rel.bottom = shape.shp.bottom;
    }
    if (int64_t(shape.shp.right) - shape.shp.left < 1) {
      shape.shp.right = shape.shp.left;
    } else {
      shape.rel.left = shape.shp.left;
      shape.rel.right = shape.shp.right;
    }
  }

  // 4. The children of a top-level group whose space differs from its size, once.
  if (shapeScaling_ && !(shape.flags & CFShape::kFlagScaled)) {
    shape.flags |= CFShape::kFlagScaled;
    if (shape.IsGroup()) ScaleRect(shape.group, shapeScale_);
    ScaleRect(shape.rel, shapeScale_);
  }

  // 5. What is left to the text.
  shape.innerWidth = Clamp32(int64_t(shape.rel.right) - shape.lineWidth - shape.textInset.left - shape.textInset.right -
                             shape.rel.left);
}

void CFImport::EndShapeInstance() {
  CFShape* shape = OwnShape(*this);
  if (shape != nullptr && shape->shapeType == CFShape::kTypeTextBox &&
      shape->kind == CFShape::kKindNone && shape->firstTextBlock == 0) {
    // A text box without text of its own refers to the first nested block of its block.
    shape->flags |= CFShape::kFlagEmptyTextBox;
    shape->firstTextBlock = 1;
    shape->textBlockCount = 1;
  }
  textSlots_[kSlotShapePropName].clear();
  textSlots_[kSlotShapePropValue].clear();
  FinishShapeRecord();
}

uint32_t CFImport::AllocShapeId(uint32_t wanted) {
  const FVector<CFShape>& shapes = CurrentBlock().shapes_;
  uint32_t candidate = wanted != 0 ? wanted : shapeIdCounter_;
  for (;;) {
    bool taken = false;
    for (const CFShape& other : shapes) {
      if (other.shapeId == candidate) {
        taken = true;
        break;
      }
    }
    if (!taken) return candidate;
    if (candidate == shapeIdCounter_) {
      --shapeIdCounter_;
      candidate = shapeIdCounter_;
    } else {
      candidate = shapeIdCounter_;
    }
  }
}

uint16_t CFImport::AddDocString(FWString& text) {
  // Names are numbered in 16 bits: past that a string is not numbered at all.
  if (documentStrings_.size() >= kMaxDocStrings) {
    text.clear();
    return 0;
  }
  documentStrings_.push_back(std::move(text));
  text.clear();
  return static_cast<uint16_t>(documentStrings_.size());
}
