// Shape properties: one "sp" group each, its name in an "sn" group and its value in an "sv" group.
#include "common/control_word_ids.h"
#include "writer/export.h"

void CFExport::WriteShapePropName(const char* name) {
  out_.PutGroupKeyword(kCwSn);
  out_.PutString(name);
  out_.PutLiteral("}");
}

void CFExport::WriteShapePropUInt(const char* name, uint32_t value) {
  out_.PutGroupKeyword(kCwSp);
  WriteShapePropName(name);
  out_.PutGroupKeyword(kCwSv);
  out_.PutFormat("%u", value);
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}

void CFExport::WriteShapePropText(const char* name, const char16_t* text, uint32_t extraFlags) {
  out_.PutGroupKeyword(kCwSp);
  WriteShapePropName(name);
  out_.PutGroupKeyword(kCwSv);
  const uint32_t saved = out_.Flags();
  out_.Flags() |= extraFlags;
  out_.PutWString(text);
  out_.Flags() = (out_.Flags() & ~extraFlags) | (saved & extraFlags);
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}
