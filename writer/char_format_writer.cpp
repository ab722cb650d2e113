// The character format as the writer keeps and writes it: a run of the block open in the stream
// loaded into the character state (its format reloaded only when its index changes), and the state
// written as RTF character words, for the properties that the property mask selects.
#include <cstdlib>
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "writer/export.h"

namespace {

constexpr uint32_t kStyleKindCharacter = kCwCs;  // an ExportStyleRec's kind: written with "cs"

// Property mask bits.
constexpr uint32_t kPropFont = 0x1;
constexpr uint32_t kPropSize = 0x2;
constexpr uint32_t kPropWeight = 0x4;
constexpr uint32_t kPropItalic = 0x8;
constexpr uint32_t kPropUnderline = 0x10;
constexpr uint32_t kPropStrike = 0x20;
constexpr uint32_t kPropOffset = 0x40;
constexpr uint32_t kPropColor = 0x80;
constexpr uint32_t kPropBackground = 0x100;
constexpr uint32_t kPropAll = 0x1FF;

constexpr int16_t kBold = 700;
// Where a format's UTF-16 face begins in its 80-byte face part, and the bytes of its first part that
// come before the 8-bit face (all that loading a format takes from there).
constexpr uint32_t kFacePartFaceOffset = 16;
static_assert(CharFormatCache::kSourceBytes == 18 && kFacePartFaceOffset + CharFormatCache::kFaceBytes <= kCharFormatFacePartSize,
              "the cache keeps every byte that loading a format reads");
constexpr uint32_t kDefaultSize = 24;  // half-points

[[noreturn]] void OutOfRange() { ThrowFilterError(FilterErrorCode::Internal); }

}  // namespace

void CFExport::LoadCharFormat(uint32_t n) {
  const BlockDirectoryRec& dir = stream_.Directory();
  if (n >= dir.runCount) OutOfRange();
  // A block's formats are its own: its first run writes its format.
  if (n == 0) formatInEffect_.Forget();

  run_.Clear();
  std::memcpy(run_.bytes, dir.runs + uint64_t(n) * kRunPartSize, kRunPartSize);
  if (dir.runStyles != nullptr) {
    const ExportStyleRec* style = HostStyle(LoadU16(dir.runStyles + uint64_t(n) * kRunStylePartSize));
    if (style != nullptr && style->styleKind == kStyleKindCharacter)
      run_.SetStyleId(static_cast<uint16_t>(style->rtfNumber));
  }

  const uint32_t index = run_.FormatIndex();
  if (index == loadedCharFormat_ && n != 0) return;
  // A format loaded lately from the same bytes, against the same font table, is taken as it was.
  const uint8_t* source = dir.charFormatFaces != nullptr ? CharFormatAt(index) : nullptr;
  const uint8_t* face =
      source != nullptr ? dir.charFormatFaces + uint64_t(index - 1) * kCharFormatFacePartSize + kFacePartFaceOffset
                        : nullptr;
  const CharFormatCache::Entry* loaded =
      source != nullptr ? charFormatCache_.Find(source, face, fonts_.data(), fonts_.size()) : nullptr;
  uint32_t codePage = 0;
  if (loaded != nullptr) {
    charFormat_ = loaded->format;
    loadedCharFormat_ = index;
    fontIndex_ = loaded->fontIndex;
    codePage = loaded->codePage;
  } else {
    LoadFormatFont(index, charFormat_);
    loadedCharFormat_ = index;
    // A font missing from the table (the table was made from every stream, so the document changed
    // under the walk) is written as no font, like one the format does not name.
    fontIndex_ = FindFont(charFormat_, &codePage);
    if (source != nullptr)
      charFormatCache_.Add(source, face, fonts_.data(), fonts_.size(), charFormat_, fontIndex_, codePage);
  }
  out_.SetCodePage(fontIndex_ >= 0 ? codePage : 0);
  const int32_t height = std::abs(int32_t(charFormat_.Height()));
  fontSize_ = static_cast<uint32_t>((height + 5) / 10);
  if (fontSize_ == 0) fontSize_ = kDefaultSize;
}

bool CFExport::RunFormatInEffect() {
  formatInEffect_.GroupsClosedTo(out_.TakeLowestGroupDepth());
  return formatInEffect_.Holds(run_);
}

void CFExport::WriteCharFormat() {
  const uint32_t flags = out_.Flags();
  const bool offValues = (flags & ExportFlags::kWriteOffProperties) != 0;
  const uint32_t mask = propertyMask_;
  fontPairWritten_ = false;

  // Only "plain" and every property make the run's format the whole format in effect.
  const bool whole = (flags & ExportFlags::kCharStartsWithPlain) && (mask & kPropAll) == kPropAll;
  formatInEffect_.GroupsClosedTo(out_.TakeLowestGroupDepth());
  formatInEffect_.Written(out_.GroupDepth(), whole ? &run_ : nullptr);

  if (flags & ExportFlags::kCharStartsWithPlain) out_.PutKeyword(kCwPlain);
  if (run_.StyleId() != 0) out_.PutKeywordUInt(kCwCs, run_.StyleId());
  if ((mask & kPropFont) && fontIndex_ >= 0) out_.PutKeywordInt(kCwF, fontIndex_);
  if ((mask & kPropSize) && fontSize_ > 0) out_.PutKeywordUInt(kCwFs, fontSize_);
  if (flags & ExportFlags::kWriteFbiasZero) out_.PutKeywordInt(kCwFbias, 0);

  if (mask & kPropWeight) {
    if (charFormat_.Weight() == kBold) {
      out_.PutKeyword(kCwB);
    } else if (offValues) {
      out_.PutKeywordInt(kCwB, 0);
    }
  }
  if (mask & kPropItalic) {
    if (charFormat_.Italic() != 0) {
      out_.PutKeyword(kCwI);
    } else if (offValues) {
      out_.PutKeywordInt(kCwI, 0);
    }
  }
  if (mask & kPropStrike) {
    if (charFormat_.StrikeOut() != 0) {
      out_.PutKeyword(kCwStrike);
    } else if (offValues) {
      out_.PutKeywordInt(kCwStrike, 0);
    }
  }
  if (mask & kPropUnderline) {
    // Single underline only when it is not the single-with-words kind, which "ulw" says alone.
    const uint8_t u = charFormat_.Underline();
    const bool single = (u & 0x5) == 0x1, isDouble = (u & 0x2) != 0, words = (u & 0x4) != 0;
    if (single) out_.PutKeyword(kCwUl);
    if (isDouble) out_.PutKeyword(kCwUldb);
    if (words) out_.PutKeyword(kCwUlw);
    if (!single && !isDouble && !words && offValues) out_.PutKeywordInt(kCwUl, 0);
  }
  if (mask & kPropColor) {
    const int32_t color = GetColorIndex(run_.TextColor());
    if (color != 0 || offValues) out_.PutKeywordInt(kCwCf, color);
  }
  if (mask & kPropBackground) {
    const int32_t back = GetColorIndex(run_.BackColor());
    if (back != 0) {
      out_.PutKeywordInt(kCwCb, back);
      out_.PutKeywordInt(kCwChshdng, 0);
      out_.PutKeywordInt(kCwChcfpat, 0);
      out_.PutKeywordInt(kCwChcbpat, back);
    } else if (offValues) {
      out_.PutKeywordInt(kCwCb, 0);
    }
  }
  if (mask & kPropOffset) WriteBaselineOffset(flags, mask);
}

void CFExport::WriteBaselineOffset(uint32_t flags, uint32_t mask) {
  int32_t offset = run_.BaselineOffset();
  // Superscript and subscript move the text by a quarter of its size, which half-points need not
  // hold: an offset that "up" and "dn" cannot give is written as one of them, the rest in
  // half-points. That needs the size written here and "plain" before, so that no earlier
  // superscript is still in effect.
  const bool sizeWritten = (mask & kPropSize) && fontSize_ > 0;
  if (offset % 10 != 0 && sizeWritten && (flags & ExportFlags::kCharStartsWithPlain)) {
    // Superscript for text above the line, subscript below, the other where only it fits.
    const int32_t quarter = static_cast<int32_t>(fontSize_) * 10 / 4;
    const bool superFits = (offset - quarter) % 10 == 0, subFits = (offset + quarter) % 10 == 0;
    if (superFits && (offset > 0 || !subFits)) {
      out_.PutKeyword(kCwSuper);
      offset -= quarter;
    } else if (subFits) {
      out_.PutKeyword(kCwSub);
      offset += quarter;
    }
  }
  // Twips to half-points, toward zero.
  if (offset > 0) out_.PutKeywordInt(kCwUp, offset / 10);
  if (offset < 0) out_.PutKeywordInt(kCwDn, -offset / 10);
}
