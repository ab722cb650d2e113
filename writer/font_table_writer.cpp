// The font table: every font that the styles and the text streams use, each once, in order of first
// use; the default font; and the faces as the "fonttbl" group writes them.
#include <cstring>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/strings.h"
#include "platform/codepage.h"
#include "writer/export.h"

namespace {

constexpr uint8_t kCharsetSymbol = 2;
constexpr uint8_t kRomanVariable = 0x12;  // roman family, variable pitch
const char16_t kDefaultFace[] = u"Times New Roman";
const char16_t kSymbolFace[] = u"Symbol";
constexpr uint32_t kFacePartFaceOffset = 16;  // the UTF-16 face in the 80-byte face part
constexpr uint32_t kFace8Offset = 18;         // the 8-bit face in the 50-byte first part
constexpr uint32_t kFace8Bytes = 32;
// The conversion flags of the output layer, so that a face counts as representable exactly when the
// output layer would write it as its bytes.
constexpr uint32_t kToCodePageFlags = plat::kWcCompositeCheck | plat::kWcDefaultChar | plat::kWcDiscardNs;

template <size_t N>
constexpr uint32_t Length(const char16_t (&)[N]) {
  return N - 1;
}

// The bytes of one UTF-16 unit in the code page; 0 when the code page cannot carry it unchanged.
int32_t UnitBytes(char16_t unit, uint32_t codePage, char (&bytes)[4]) {
  bool usedDefault = false;
  int32_t count = plat::WideCharToMultiByte(codePage, kToCodePageFlags, &unit, 1, bytes, 4, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return 0;
  char16_t back[4] = {};
  if (plat::MultiByteToWideChar(codePage, bytes, count, back, 4) != 1 || back[0] != unit) return 0;
  return count;
}

}  // namespace

int32_t CFExport::AddFont(ExportFontRec font) {
  font.codePage = CharsetToCodePage(font.charset);
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i] == font) return static_cast<int32_t>(i);
  fonts_.push_back(font);
  return static_cast<int32_t>(fonts_.size() - 1);
}

int32_t CFExport::FindFont(const CharFormatRec& format, uint32_t* codePage) const {
  char16_t face[CharFormatRec::kFaceChars] = {};
  const uint32_t length = format.FaceLength();
  for (uint32_t i = 0; i < length; ++i) face[i] = format.FaceChar(i);
  // The entry of the very face first: faces that differ only in letter case are fonts of their own
  // in the table, and a run keeps its own. Otherwise the first entry of the face in any case.
  static_assert(sizeof face == sizeof ExportFontRec::face, "faces of the same size");
  int32_t found = -1;
  for (size_t i = 0; i < fonts_.size(); ++i) {
    const ExportFontRec& font = fonts_[i];
    if (font.pitchAndFamily != format.PitchAndFamily() || font.charset != format.Charset()) continue;
    if (std::memcmp(font.face, face, sizeof face) == 0) {
      found = static_cast<int32_t>(i);
      break;
    }
    if (found < 0 && CompareNoCaseN(font.face, face, ExportFontRec::kFaceUnits)) found = static_cast<int32_t>(i);
  }
  if (found >= 0 && codePage != nullptr) *codePage = fonts_[found].codePage;
  return found;
}

void CFExport::LoadFormatFont(uint32_t index, CharFormatRec& format) const {
  const uint8_t* first = CharFormatAt(index);
  format.Clear();
  std::memcpy(format.bytes, first, kFace8Offset);
  const BlockDirectoryRec& dir = stream_.Directory();
  char16_t face[CharFormatRec::kFaceChars] = {};
  uint32_t length = 0;
  if (dir.charFormatFaces != nullptr) {
    const uint8_t* part = dir.charFormatFaces + uint64_t(index - 1) * kCharFormatFacePartSize + kFacePartFaceOffset;
    while (length < CharFormatRec::kFaceChars - 1 && LoadU16(part + 2 * length) != 0) {
      face[length] = static_cast<char16_t>(LoadU16(part + 2 * length));
      ++length;
    }
  } else {
    // A block of another producer carries only the 8-bit face, in the system's code page.
    const char* face8 = reinterpret_cast<const char*>(first + kFace8Offset);
    const int32_t bytes = static_cast<int32_t>(strnlen(face8, kFace8Bytes));
    FWString converted;
    if (bytes > 0 && MultiByteToWString(converted, face8, bytes, 0)) {
      length = static_cast<uint32_t>(converted.size() < CharFormatRec::kFaceChars - 1 ? converted.size()
                                                                                     : CharFormatRec::kFaceChars - 1);
      for (uint32_t i = 0; i < length; ++i) face[i] = converted[i];
    }
  }
  format.SetFace(face, length);
}

// The fonts of the styles, then of every character format of every stream; then the default
// "Times New Roman" when nothing else can be the default, and "Symbol" for the list bullets.
void CFExport::CollectFonts() {
  if (!styles_.empty()) AddStyleFonts();
  BeginStreamWalk();
  uint32_t counter = 0, slot = 1, section = 1;
  const uint32_t bodyBlocks = BodyBlockCount();
  CharFormatRec format;
  // Formats in a row mostly share their font: such a one would find what the one before found.
  ExportFontRec previous{};
  bool havePrevious = false;
  do {
    NextStream(&counter, &slot, &section, 0);
    const uint32_t formats = stream_.Directory().charFormatCount;
    for (uint32_t index = 1; index <= formats; ++index) {
      LoadFormatFont(index, format);
      const ExportFontRec font = FontOfFormat(format);
      if (havePrevious && font == previous) continue;
      const int32_t number = AddFont(font);
      if (defaultFont_ < 0 && format.Charset() != kCharsetSymbol) defaultFont_ = number;
      previous = font;
      havePrevious = true;
    }
  } while (counter < bodyBlocks);

  if (defaultFont_ < 0)
    defaultFont_ = AddFont(MakeExportFont(kDefaultFace, Length(kDefaultFace), kRomanVariable, 0));
  symbolFontPlusOne_ =
      static_cast<uint32_t>(AddFont(MakeExportFont(kSymbolFace, Length(kSymbolFace), kRomanVariable, kCharsetSymbol))) + 1;
}

ExportFontRec FontOfFormat(const CharFormatRec& format) {
  char16_t face[CharFormatRec::kFaceChars] = {};
  const uint32_t length = format.FaceLength();
  for (uint32_t i = 0; i < length; ++i) face[i] = format.FaceChar(i);
  return MakeExportFont(face, length, format.PitchAndFamily(), format.Charset());
}

// A face is written in the output code page as code-page text. A character that code page cannot
// carry would become "?", and a reader of the document's code page cannot read the font's own code
// page in a font name; such a character is written as its "u" word, followed by its bytes in the code
// page of the font for readers that take the bytes, the substitute count set for just this entry.
void CFExport::WriteFontFace(const ExportFontRec& font) {
  uint32_t& flags = out_.Flags();
  const uint32_t before = flags & ExportFlags::kCodePageText;
  flags |= ExportFlags::kCodePageText;
  uint32_t substitutes = 1;  // the header's "uc"
  const uint32_t length = font.FaceLength();
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t unit = font.face[i];
    char bytes[4] = {};
    if (unit == 0x2002 || unit == 0x2003 || UnitBytes(unit, out_.CodePage(), bytes) > 0) {
      out_.PutWChar(unit);
      continue;
    }
    int32_t count = UnitBytes(unit, font.codePage, bytes);
    if (count > 2) count = 0;
    const uint32_t wanted = count > 0 ? static_cast<uint32_t>(count) : 1;
    if (wanted != substitutes) {
      out_.PutKeywordUInt(kCwUc, wanted);
      substitutes = wanted;
    }
    out_.PutKeywordInt(kCwU, static_cast<int16_t>(unit));
    if (count == 0) {
      out_.PutChar('?');
    } else {
      for (int32_t b = 0; b < count; ++b) out_.PutFormat("\\'%02x", static_cast<uint8_t>(bytes[b]));
    }
    out_.CheckThreshold();
  }
  flags = (flags & ~ExportFlags::kCodePageText) | before;
}
