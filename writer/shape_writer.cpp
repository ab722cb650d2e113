// The positioned objects as RTF shapes: the "shp" group with its "shpinst" words and "sp" properties
// for floating pictures, control objects and text frames, and the field that carries an inline text
// frame. Lengths the reader takes in EMU (insets, wrap distances, lines) are twips x 635.
#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "platform/system_info.h"
#include "writer/export.h"
#include "writer/picture_records.h"

namespace {

constexpr uint32_t kInHeaderFooter = 0x1;
constexpr uint32_t kInline = 0x2;
constexpr uint32_t kNoWrap = 0x4;
constexpr uint32_t kPageAnchored = 0x8;
// The same bit is declared in shape_text_capture.cpp and tested on the same flags field, so the
// two values must stay equal.
constexpr uint32_t kOwnObject = 0x10;
constexpr uint32_t kBehindText = 0x40;
// An inch is 1440 twips or 914400 EMU, hence 914400 / 1440 = 635.
constexpr uint32_t kEmuPerTwip = 635;
constexpr uint32_t kShapeTypeTextFrame = 202;
constexpr uint32_t kShapeTypePicture = 75;
constexpr uint32_t kDefaultLineWidth = 15;
// Byte offsets into the frame's info record. The insets are four 16-bit values at 12, 14, 16 and
// 18, which end just before the 32-bit colour at 20.
constexpr uint32_t kFrameInfoColor = 20;
constexpr uint32_t kFrameInfoLine = 34;
constexpr uint32_t kFrameInfoInsets = 12;
constexpr char16_t kIgnoreName[] = u"_qv_ignore";

// These values mean that nothing is painted. They must be tested before the colour is masked to 24
// bits, because each would then become 0, which is black.
bool IsNoFill(uint32_t color) {
  return color == 0x40000000u || color == 0x50000000u || color == 0x80000000u || color == 0xFF000000u;
}

}  // namespace

// Picks the writer by object kind; a kind not listed writes nothing. The writers take no object
// argument: they and their helpers fetch it again through CurrentObject(), so the current object
// must not change during the call.
void CFExport::WriteShape() {
  CFExpObject* object = CurrentObject();
  if (object == nullptr) return;
  // Set only around the switch. The writers may return early, but control still comes back here to
  // clear it.
  writingObject_ = object;
  switch (object->kind) {
    case kObjectKindPicture:
    case kObjectKindChart:
    case kObjectKindNetControl:
      WritePictureShape();
      break;
    case kObjectKindOle:
      WriteOleObject(object->framePos, object->data, 1);
      break;
    case kObjectKindTextFrame:
      if (object->flags & kInline) {
        WriteInlineTextFrame();
      } else {
        WriteTextFrameShape();
      }
      break;
    default:
      break;
  }
  writingObject_ = nullptr;
}

// Opens the "shp" and "shpinst" groups and leaves both open, so that the caller can add more
// properties. Each caller must close the two groups itself.
void CFExport::WriteShapeHeader(const uint8_t* r) {
  const CFExpObject* object = CurrentObject();
  if (object == nullptr) return;
  out_.PutLiteral("\r\n");
  out_.PutGroupKeyword(kCwShp);
  out_.PutIgnorableGroup(kCwShpinst);
  if (object->kind == kObjectKindChart || object->kind == kObjectKindNetControl)
    WriteControlObject(object->kind, object->data, LoadU32(r + kPosDataLength), false);
  out_.PutKeywordInt(kCwShpleft, object->rect[0]);
  out_.PutKeywordInt(kCwShptop, object->rect[1]);
  out_.PutKeywordInt(kCwShpright, object->rect[2]);
  out_.PutKeywordInt(kCwShpbottom, object->rect[3]);
  out_.PutKeywordUInt(kCwShpfhdr, (object->flags & kInHeaderFooter) ? 1 : 0);
  if (object->flags & kPageAnchored) {
    // The "ignore" words tell newer readers to take the anchor from the posrelh and posrelv
    // properties instead, so this choice has to agree with the one in WriteShapePosition.
    out_.PutKeyword(kCwShpbxpage);
    out_.PutKeyword(kCwShpbxignore);
    out_.PutKeyword(kCwShpbypage);
    out_.PutKeyword(kCwShpbyignore);
  } else {
    out_.PutKeyword(kCwShpbxcolumn);
    out_.PutKeyword(kCwShpbxignore);
    out_.PutKeyword(kCwShpbypara);
    out_.PutKeyword(kCwShpbyignore);
  }
  // The no-wrap flag overrides the record's wrap kind: 1 matches neither test below and ends as
  // "shpwr" 3, no wrapping. Kind 2 becomes 1, text above and below only, and kind 3 becomes 2,
  // text around the shape on both sides.
  const uint32_t wrap = (object->flags & kNoWrap) ? 1 : LoadU16(r + kPosWrapKind);
  if (wrap == 2) {
    out_.PutKeywordUInt(kCwShpwr, 1);
  } else if (wrap == 3) {
    out_.PutKeywordUInt(kCwShpwr, 2);
    out_.PutKeywordUInt(kCwShpwrk, 0);
  } else {
    out_.PutKeywordUInt(kCwShpwr, 3);
    if (object->flags & kBehindText) out_.PutKeywordUInt(kCwShpfblwtxt, 1);
  }
  if (object->flags & kInline) out_.PutKeyword(kCwShplockanchor);
  if (out_.HasFlag(ExportFlags::kZOrder)) out_.PutKeywordUInt(kCwShpz, object->zOrder);
  out_.PutKeywordUInt(kCwShplid, object->shapeId);
  WriteShapePropUInt("shapeType", object->kind == kObjectKindTextFrame ? kShapeTypeTextFrame : kShapeTypePicture);
  WriteShapePropUInt("fFlipH", 0);
  WriteShapePropUInt("fFlipV", 0);
  if (object->flags & kOwnObject) {
    WriteShapePropUInt("fLockAgainstSelect", 1);
    WriteShapePropText("wzName", kIgnoreName, ExportFlags::kEscapeAscii);
  } else if (object->nameNumber != 0 && object->nameNumber <= shapeNames_.Count()) {
    // Name numbers start at 1, with 0 for an unnamed object; a number beyond the table leaves the
    // shape without a name.
    WriteShapePropText("wzName", shapeNames_.Name(object->nameNumber).c_str(), 0);
  }
}

// Properties are written only where they differ from the reader's defaults, column and paragraph.
// A page anchor therefore always gets both posrelv and posrelh, while a column anchor gets posrelh
// only along with an alignment.
void CFExport::WriteShapePosition(const uint8_t* r) {
  const CFExpObject* object = CurrentObject();
  const bool page = object != nullptr && (object->flags & kPageAnchored);
  uint32_t anchor = 2;
  if (page) {
    WriteShapePropUInt("posrelv", 1);
    anchor = 1;
  }
  uint32_t posh = 0;
  // One alignment bit selects left (1), right (3) or centre (2). With no bit set, or several, posh
  // stays 0 and the "shpleft" coordinate decides.
  switch (LoadU16(r + kPosFlags) & 0xE) {
    case 0x2:
      posh = 1;
      break;
    case 0x4:
      posh = 3;
      break;
    case 0x8:
      posh = 2;
      break;
    default:
      break;
  }
  if (posh != 0) {
    WriteShapePropUInt("posh", posh);
    WriteShapePropUInt("posrelh", anchor);
  } else if (page) {
    WriteShapePropUInt("posrelh", 1);
  }
}

void CFExport::WriteWrapDistances(const uint8_t* r) {
  static const char* const kNames[4] = {"dxWrapDistLeft", "dyWrapDistTop", "dxWrapDistRight", "dyWrapDistBottom"};
  static const int32_t kDefaults[4] = {180, 0, 180, 0};
  for (int k = 0; k < 4; ++k) {
    const int32_t distance = LoadI16(r + kPosWrapLeft + 2 * k);
    // A value equal to the reader's default is left out. A left distance of 180 writes nothing,
    // 200 writes 127000, and 0 must be written because leaving it out would mean 180.
    if (distance != kDefaults[k]) WriteShapePropUInt(kNames[k], static_cast<uint32_t>(distance) * kEmuPerTwip);
  }
}

void CFExport::WriteTextInsets() {
  static const char* const kNames[4] = {"dxTextLeft", "dyTextTop", "dxTextRight", "dyTextBottom"};
  static const int32_t kDefaults[4] = {144, 72, 144, 72};
  const CFExpObject* object = CurrentObject();
  const uint8_t* info = object != nullptr ? object->frameInfo : nullptr;
  for (int k = 0; k < 4; ++k) {
    // Without an info record the insets are 0, not the reader's defaults, so all four properties
    // are written as 0. Negative insets are also raised to 0.
    int32_t inset = info != nullptr ? LoadI16(info + kFrameInfoInsets + 2 * k) : 0;
    if (inset < 0) inset = 0;
    if (inset != kDefaults[k]) WriteShapePropUInt(kNames[k], static_cast<uint32_t>(inset) * kEmuPerTwip);
  }
}

void CFExport::WriteShapeFill() {
  const CFExpObject* object = CurrentObject();
  if (object == nullptr || object->frameInfo == nullptr) return;
  const uint32_t color = LoadU32(object->frameInfo + kFrameInfoColor);
  if (IsNoFill(color)) return;
  WriteShapePropUInt("fillColor", color & 0xFFFFFF);
  WriteShapePropUInt("fRecolorFillAsPicture", 0);
  WriteShapePropUInt("fFilled", 1);
}

void CFExport::WriteShapeLine() {
  const CFExpObject* object = CurrentObject();
  const uint32_t width =
      object != nullptr && object->frameInfo != nullptr ? LoadU16(object->frameInfo + kFrameInfoLine) : 0;
  // A missing info record counts as width 0 and turns the line off explicitly, since a reader
  // draws one by default. Width 15 is that default and needs no property; 30 gives 19050.
  if (width == 0) {
    WriteShapePropUInt("fLine", 0);
  } else if (width != kDefaultLineWidth) {
    WriteShapePropUInt("lineWidth", width * kEmuPerTwip);
  }
}

void CFExport::WriteFillOpacity(const uint8_t* r) {
  const uint32_t t = LoadU16(r + kPosTransparency);
  if (t == 0) return;
  // Transparency runs from 0 to 255 and opacity from 65536 down to 0. For example, 51 leaves
  // 204/255, about 52429. Testing for 255 first keeps the subtraction from going below zero.
  WriteShapePropUInt("fillOpacity", t >= 255 ? 0 : static_cast<uint32_t>(plat::MulDiv(int32_t(255 - t), 65536, 255)));
}

namespace {

// The bytes of an object's picture that lie inside its record (its placeholder's otherwise).
uint64_t ObjectPictureBytes(const CFExpObject& object, const uint8_t* picture, uint64_t fallback) {
  const uint32_t n = LoadU32(object.framePos + kPosDataLength);
  // With 1000 bytes of data and a picture starting at offset 40, 960 remain. A pointer outside the
  // data cannot be measured against its end.
  if (object.data != nullptr && picture >= object.data && picture < object.data + n)
    return uint64_t(object.data + n - picture);
  return fallback;
}

}  // namespace

// Refers to the picture by name if the record has one that can be read, and otherwise embeds the
// picture itself as "pib". The size check comes first in each condition, so header fields are read
// only when the header fits.
void CFExport::WritePictureProp(const uint8_t* r, const uint8_t* picture) {
  const CFExpObject* object = CurrentObject();
  uint64_t available = PictureBytesAvailable(picture);
  if (object != nullptr) available = ObjectPictureBytes(*object, picture, available);
  if (available >= kPicInfoSize && LoadU32(picture + kPicNameLength) != 0) {
    FWString name;
    const uint32_t bytes = LoadU32(picture + kPicDataBytes);
    if (bytes <= available && WriteObjectName(picture, bytes, name) != 0) {
      out_.PutGroupKeyword(kCwSp);
      WriteShapePropName("pibName");
      out_.PutGroupKeyword(kCwSv);
      const bool wasCodePage = out_.HasFlag(ExportFlags::kCodePageText);
      out_.Flags() |= ExportFlags::kCodePageText;
      out_.PutWString(name.c_str());
      // Cleared only if it was off before, so a caller that already had code page text on keeps
      // it.
      if (!wasCodePage) out_.Flags() &= ~ExportFlags::kCodePageText;
      out_.PutLiteral("}}");
      WriteShapePropUInt("pibFlags", 13);
      return;
    }
  }
  out_.PutGroupKeyword(kCwSp);
  WriteShapePropName("pib");
  out_.PutGroupKeyword(kCwSv);
  // A record too small to hold a picture is replaced by a white one with the same size and scale,
  // so the property still has a value.
  if (available < kPicInfoSize || LoadU32(picture + kPicDataBytes) < 27) {
    CFBuffer placeholder;
    MakePlaceholderPicture(placeholder, kWhite, LoadI32(r + kPosWidth), LoadI32(r + kPosHeight),
                           LoadU16(r + kPosScaleX), LoadU16(r + kPosScaleY));
    WritePicture(1, r, placeholder.Data() + kPlaceholderPictureOffset, 0);
  } else {
    WritePictureData(1, r, picture, available, 0, nullptr, 0);
  }
  out_.PutLiteral("}}");
}

void CFExport::WritePictureShape() {
  CFExpObject* object = CurrentObject();
  // Checked before the header is written, because returning later would leave its groups open.
  if (object == nullptr || object->picture == nullptr) return;
  const uint8_t* r = object->framePos;
  WriteShapeHeader(r);
  WritePictureProp(r, object->picture);
  WriteShapeLine();
  WriteWrapDistances(r);
  WriteShapePosition(r);
  if (LoadI32(r + kPosZ) < 0) WriteShapePropUInt("fBehindDocument", 1);
  WriteShapePropUInt("fLayoutInCell", 1);
  // Closes "shpinst" only. "shprslt" must sit beside it inside "shp": it repeats the picture for
  // readers that don't understand shapes.
  out_.PutLiteral("}");
  out_.PutLiteral("\r\n");
  out_.PutGroupKeyword(kCwShprslt);
  const uint8_t* picture = object->picture;
  WritePictureData(1, r, picture, ObjectPictureBytes(*object, picture, PictureBytesAvailable(picture)), 0, nullptr, 0);
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}

void CFExport::WriteTextFrameShape() {
  CFExpObject* object = CurrentObject();
  if (object == nullptr) return;
  const uint8_t* r = object->framePos;
  WriteShapeHeader(r);
  WriteShapeFill();
  WriteFillOpacity(r);
  WriteTextInsets();
  WriteShapeLine();
  WriteWrapDistances(r);
  WriteShapePosition(r);
  if (LoadI32(r + kPosZ) < 0) WriteShapePropUInt("fBehindDocument", 1);
  WriteShapePropUInt("fLayoutInCell", 1);
  // The text goes last, after the properties but still inside "shpinst"; the braces below then
  // close both header groups.
  WriteCapturedShapeText();
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}

void CFExport::WriteInlineTextFrame() {
  CFExpObject* object = CurrentObject();
  if (object == nullptr) return;
  const uint8_t* r = object->framePos;
  out_.PutGroupKeyword(kCwField);
  out_.PutKeyword(kCwFldedit);
  out_.PutKeyword(kCwFldlock);
  out_.PutIgnorableGroup(kCwFldinst);
  // After C escaping the file holds two backslashes, which RTF reads as one literal backslash in
  // the field instruction.
  static const char kInstruction[] = "{ SHAPE  \\\\* MERGEFORMAT }";
  out_.PutRawBytes(reinterpret_cast<const uint8_t*>(kInstruction), sizeof(kInstruction) - 1);
  out_.PutLiteral("}");
  out_.PutGroupKeyword(kCwFldrslt);
  out_.PutLiteral("{");
  WriteShapeHeader(r);
  WriteShapeFill();
  WriteFillOpacity(r);
  WriteTextInsets();
  WriteShapeLine();
  WriteWrapDistances(r);
  // Takes the place of WriteShapePosition: the frame is placed relative to its character and line,
  // so that it moves with the text like an inline object.
  WriteShapePropUInt("posrelh", 3);
  WriteShapePropUInt("posrelv", 3);
  WriteShapePropUInt("fPseudoInline", 1);
  WriteShapePropUInt("fLayoutInCell", 1);
  WriteShapePropUInt("fLockPosition", 1);
  WriteShapePropUInt("fLockRotation", 1);
  WriteCapturedShapeText();
  out_.PutLiteral("}}");
  CFBuffer placeholder;
  // The field result also needs a picture that takes up the frame's room in the line; rect[2] and
  // rect[3] serve as its width and height.
  MakePlaceholderPicture(placeholder, kWhite, object->rect[2], object->rect[3], 100, 100);
  WritePicture(2, placeholder.Data(), placeholder.Data() + kPlaceholderPictureOffset, 0);
  // Closes the inner brace, "fldrslt" and "field".
  out_.PutLiteral("}}}");
  out_.CheckThreshold();
}

void CFExport::WriteCapturedShapeText() {
  const CFExpObject* object = CurrentObject();
  if (object == nullptr || object->kind != kObjectKindTextFrame) return;
  // The captured bytes are already finished RTF, so they are copied raw; writing them as text
  // would escape their braces and backslashes.
  if (object->text.Length() != 0) out_.PutRawBytes(object->text.Data(), object->text.Length());
}
