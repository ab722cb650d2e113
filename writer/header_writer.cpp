// The RTF header that opens the document's outer group, with the font table.
#include "common/control_word_ids.h"
#include "writer/export.h"

namespace {

// The family word of a pitch and family byte.
uint16_t FamilyWord(uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case 0x10:
      return kCwFroman;
    case 0x20:
      return kCwFswiss;
    case 0x30:
      return kCwFmodern;
    case 0x40:
      return kCwFscript;
    case 0x50:
      return kCwFdecor;
    default:
      return kCwFnil;
  }
}

}  // namespace

void CFExport::WriteHeader() {
  CollectFonts();

  out_.PutGroupKeywordUInt(kCwRtf, 1);
  out_.PutKeyword(kCwAnsi);
  out_.PutKeywordInt(kCwAnsicpg, static_cast<int32_t>(documentCodePage_));
  out_.PutKeywordUInt(kCwUc, 1);
  out_.PutKeywordInt(kCwDeff, defaultFont_);

  out_.PutGroupKeyword(kCwFonttbl);
  for (size_t i = 0; i < fonts_.size(); ++i) {
    const ExportFontRec& font = fonts_[i];
    out_.PutLiteral("\r\n");
    out_.PutGroupKeywordUInt(kCwF, static_cast<uint32_t>(i));
    out_.PutKeyword(FamilyWord(font.pitchAndFamily));
    out_.PutKeywordUInt(kCwFcharset, font.charset);
    out_.PutKeywordUInt(kCwFprq, font.pitchAndFamily & 0x3);
    WriteFontFace(font);
    out_.PutLiteral(";}");
    out_.CheckThreshold();
  }
  out_.PutLiteral("}");
}
