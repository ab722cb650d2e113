// The text of a text frame is written where the body writer meets it, before the body, but belongs
// inside the frame's shape: while it is written every flush goes into the frame's own buffer, which the
// shape writer copies into the shape later. Also the page background, a shape of its own.
#include "common/control_word_ids.h"
#include "writer/export.h"

namespace {

constexpr uint32_t kOwnObject = 0x10;
constexpr uint32_t kNoBackground = 0x80000000u;
constexpr uint32_t kBackgroundShapeId = 1025;

}  // namespace

void CFExport::BeginShapeTextCapture() {
  if (currentFrame_ == 0 || currentFrame_ > anchoredObjects_.size()) return;
  CFExpObject& frame = anchoredObjects_[currentFrame_ - 1];
  shapeSavedSpace_ = out_.WithdrawAndRememberSpace();
  out_.FlushAndTell();
  out_.ForgetDoubleByteGroup();
  frame.text.Clear();
  out_.SetShapeText(&frame.text);
  out_.Flags() |= ExportFlags::kShapeText;
  if (frame.flags & kOwnObject) out_.Flags() |= ExportFlags::kEscapeAscii;
  if (frame.styleCount != 0 && !frame.styleMap.empty()) {
    // The frame's paragraphs name the styles by the frame's own numbers.
    documentStyleMap_ = styleNumberMap_;
    styleNumberMap_ = frame.styleMap;
    frameStyleMapCurrent_ = true;
  }
}

void CFExport::CaptureToShapeText(const uint8_t* data, uint32_t n) {
  CFCaptureBuffer* text = out_.ShapeText();
  if (text != nullptr && n != 0) text->Append(data, n);
}

void CFExport::EndShapeTextCapture() {
  if (!out_.HasFlag(ExportFlags::kShapeText)) return;
  out_.Flush();
  out_.Flags() &= ~(ExportFlags::kShapeText | ExportFlags::kEscapeAscii);
  out_.SetShapeText(nullptr);
  out_.RestoreSpace(shapeSavedSpace_);
  out_.ForgetDoubleByteGroup();
  if (frameStyleMapCurrent_) {
    styleNumberMap_ = documentStyleMap_;
    frameStyleMapCurrent_ = false;
  }
}

void CFExport::WriteBackground() {
  if (backgroundColor_ == kNoBackground) return;
  out_.PutLiteral("\r\n");
  out_.PutLiteral("{\\*");
  out_.PutKeyword(kCwBackground);
  out_.PutGroupKeyword(kCwShp);
  out_.PutIgnorableGroup(kCwShpinst);
  out_.PutKeywordInt(kCwShpleft, 0);
  out_.PutKeywordInt(kCwShptop, 0);
  out_.PutKeywordInt(kCwShpright, 0);
  out_.PutKeywordInt(kCwShpbottom, 0);
  out_.PutKeywordUInt(kCwShpfhdr, 0);
  out_.PutKeyword(kCwShpbxmargin);
  out_.PutKeyword(kCwShpbxignore);
  out_.PutKeyword(kCwShpbymargin);
  out_.PutKeyword(kCwShpbyignore);
  out_.PutKeywordUInt(kCwShpwr, 0);
  out_.PutKeywordUInt(kCwShpwrk, 0);
  out_.PutKeywordUInt(kCwShpfblwtxt, 1);
  out_.PutKeywordUInt(kCwShplid, kBackgroundShapeId);
  WriteShapePropUInt("shapeType", 1);
  WriteShapePropUInt("fFlipH", 0);
  WriteShapePropUInt("fFlipV", 0);
  WriteShapePropUInt("fillColor", backgroundColor_);
  WriteShapePropUInt("fFilled", 1);
  WriteShapePropUInt("lineWidth", 0);
  WriteShapePropUInt("fLine", 0);
  WriteShapePropUInt("fBackground", 1);
  WriteShapePropUInt("fLayoutInCell", 1);
  out_.PutLiteral("}}}");
  out_.CheckThreshold();
}
