// Text tokens into their place: a destination's text slot, a field instruction or the current
// text block, converted from the group's code page and cleaned of control characters.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/code_page_answers.h"
#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "common/process.h"
#include "platform/codepage.h"
#include "reader/import.h"
#include "reader/text_units.h"

namespace {

// A text token holds fewer bytes than the token buffer.
constexpr uint32_t kTokenBufferChars = 20000;

// The UTF-16 units of a "u" token, up to its zero unit.
void TakeUnicodeToken(const CFImport& im, FWString& out) {
  uint32_t n = im.UnicodeTokenLength();
  const uint8_t* text = im.tokenBuffer_.Data();
  out.resize(n);
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(LoadU16(text + 2 * i));
}

// Whether the bytes make text in the code page at all; asks for no memory.
bool Convertible(const char* bytes, int32_t length, uint32_t codePage) {
  if (length <= 0) return false;
  if (codePage == kCodePageUtf16) return length >= 2;
  if (HasCodePageTable(codePage)) return true;
  if (codePage != 0 && !plat::IsValidCodePage(codePage)) return false;
  return plat::MultiByteToWideChar(codePage, bytes, length, nullptr, 0) > 0;
}

// False when the token's bytes make no text in the code page. A conversion that failed for want
// of memory is the out-of-memory failure, not a fault of the text.
bool Convert(const CFImport& im, FWString& out, uint32_t codePage) {
  const char* bytes = reinterpret_cast<const char*>(im.tokenBuffer_.Data());
  const int32_t length = static_cast<int32_t>(im.textLength_);
  if (MultiByteToWString(out, bytes, length, codePage) && !out.empty()) return true;
  if (Convertible(bytes, length, codePage)) throw FilterBadAlloc();
  return false;
}

// Text bytes are looked at sixteen at a time on SSE2. The token buffer holds kTokenBufferChars
// bytes, more than any text token (which stays below it), so a last group of sixteen that reaches
// past the token is still inside the buffer; the lanes past the token are masked off.
#if defined(__SSE2__)
// The group of sixteen bytes at i; one that would reach past the buffer is copied first.
__m128i LoadGroup(const uint8_t* bytes, uint32_t i, uint32_t n) {
  if (i + 16 <= kTokenBufferChars) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
  uint8_t group[16] = {};
  std::memcpy(group, bytes + i, n - i);
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
}

// The lanes of the group at i, within the n bytes, whose byte is below 31 or from 0x80 up (a signed
// comparison with 31 catches both at once).
uint32_t SpecialLanes(const uint8_t* bytes, uint32_t i, uint32_t n) {
  const __m128i v = LoadGroup(bytes, i, n);
  uint32_t lanes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(31))));
  if (n - i < 16) lanes &= (1u << (n - i)) - 1;
  return lanes;
}
#endif

// Whether every one of the n bytes (n < kTokenBufferChars, bytes in the token buffer) is from 31
// to 127.
bool AllPlainBytes(const uint8_t* bytes, uint32_t n) {
#if defined(__SSE2__)
  for (uint32_t i = 0; i < n; i += 16) {
    if (SpecialLanes(bytes, i, n) != 0) return false;
  }
  return true;
#else
  for (uint32_t i = 0; i < n; ++i) {
    if (bytes[i] < 31 || bytes[i] >= 0x80) return false;
  }
  return true;
#endif
}


// Control characters other than tab, line, page and column breaks become blanks; 31 (the
// optional hyphen) stays.
void BlankControlChars(FWString& text) {
  for (char16_t& ch : text) {
    if (ch < 31 && ch != 9 && ch != 11 && ch != 12 && ch != 14) ch = 32;
  }
}

}  // namespace

// Whether the code page is one that text is converted in and reads every byte from 31 to 127 as the
// unit of the same value, one unit a byte, however such bytes follow each other (asked with all of
// them in one text, so that a code page with shifts or escapes among them says no).
bool text_units::AsciiReadsAsItself(uint32_t codePage) {
  static CFCodePageAnswers answers;
  return answers.Get(codePage, [codePage] {
    char bytes[97];
    for (int i = 0; i < 97; ++i) bytes[i] = static_cast<char>(31 + i);
    char16_t units[97 * 2] = {};
    // Only a code page that the conversion takes at all: others fail there, as they must here.
    bool itself = (codePage == 0 || plat::IsValidCodePage(codePage)) &&
                  plat::MultiByteToWideChar(codePage, bytes, 97, units, 97 * 2) == 97;
    for (int i = 0; i < 97 && itself; ++i) itself = units[i] == char16_t(31 + i);
    return itself;
  });
}

uint32_t CFImport::AppendTokenText(FWString& target) {
  if (tokenId_ == kCwU && UnicodeTokenLength() > 0) {
    FWString units;
    TakeUnicodeToken(*this, units);
    target += units;
    return 1;
  }
  if (tokenId_ == kTokenText && textLength_ > 0) {
    // Font names are in the document's code page; other text in its group's, with the document's
    // as the second try.
    uint32_t codePage = curState_.destination == static_cast<uint32_t>(kDestFontEntry) ? documentCodePage_
                                                                                       : curState_.codePage;
    FWString converted;
    if (!Convert(*this, converted, codePage)) {
      if (codePage == documentCodePage_ || !Convert(*this, converted, documentCodePage_))
        ThrowFilterError(FilterErrorCode::Internal);
    }
    target += converted;
    return static_cast<uint32_t>(converted.size());
  }
  tokenId_ = kTokenNothing;
  return 0;
}

uint32_t CFImport::AppendDestinationText(uint32_t slot) {
  if (slot >= kTextSlotCount) ThrowFilterError(FilterErrorCode::Internal);
  return AppendTokenText(textSlots_[slot]);
}

void CFImport::AppendBodyText() {
  const bool caps = (curState_.stateFlags & kStateCaps) != 0;
  const uint32_t codePage = curState_.codePage;
  if (tokenId_ != kCwU && textLength_ > 0 && textLength_ < kTokenBufferChars &&
      tokenBuffer_.Length() >= kTokenBufferChars) {
    // Text goes straight into the block, without a string of its own for every token, where its
    // conversion is known byte by byte: for the code pages of the built-in tables, and for text of
    // bytes 31 to 127 alone in a code page that reads those bytes as themselves. Every table gives
    // bytes below 0x80 their own value, and blanking control characters comes to the same before
    // or after upper-casing, which leaves them alone.
    const char16_t* table = GetCodePageTable(codePage);
    const uint8_t* bytes = tokenBuffer_.Data();
    const uint32_t length = textLength_;
    const bool plain = AllPlainBytes(bytes, length);
    if (table != nullptr || (plain && codePage != kCodePageUtf16 && text_units::AsciiReadsAsItself(codePage))) {
      char16_t* units = GrowBlockText(length);
      text_units::Widen(bytes, length, plain ? nullptr : table, units, kTokenBufferChars);
      if (caps) plat::CharUpperBuffW(units, length);
      return;
    }
  }
  if (tokenId_ == kCwU) {
    // The units of the token straight into the block.
    const uint32_t n = UnicodeTokenLength();
    const uint8_t* text = tokenBuffer_.Data();
    char16_t* units = GrowBlockText(n);
    for (uint32_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(LoadU16(text + 2 * i));
    if (caps && FilterIsNt()) plat::CharUpperBuffW(units, n);
    for (uint32_t i = 0; i < n; ++i) {
      const char16_t ch = units[i];
      if (ch < 31 && ch != 9 && ch != 11 && ch != 12 && ch != 14) units[i] = 32;
    }
    return;
  }
  FWString text;
  if (!Convert(*this, text, codePage)) ThrowFilterError(FilterErrorCode::Internal);
  // Capitals are made of the characters, not of the bytes: in a double-byte code page an
  // upper-cased trail byte would be another character.
  if (caps) plat::CharUpperBuffW(text.data(), static_cast<uint32_t>(text.size()));
  BlankControlChars(text);
  AppendBlockText(text.data(), text.size());
}
