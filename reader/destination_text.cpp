// Text tokens into their place: a destination's text slot, a field instruction or the current
// text block, converted from the group's code page and cleaned of control characters.
#include <atomic>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "common/process.h"
#include "platform/codepage.h"
#include "reader/import.h"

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

// Whether the code page is one that text is converted in and reads every byte from 31 to 127 as the
// unit of the same value, one unit a byte, however such bytes follow each other (asked with all of them in one text, so that a code
// page with shifts or escapes among them says no). Asked once for each code page and remembered
// for the process: the answer is the platform's, the same for every call.
bool AsciiReadsAsItself(uint32_t codePage) {
  constexpr size_t kRemembered = 16;
  static std::atomic<uint64_t> remembered[kRemembered];  // code page + 1 in the low half, answer bit 32
  for (const std::atomic<uint64_t>& entry : remembered) {
    const uint64_t e = entry.load(std::memory_order_acquire);
    if (e == 0) break;
    if (static_cast<uint32_t>(e) == codePage + 1) return (e >> 32) != 0;
  }
  char bytes[97];
  for (int i = 0; i < 97; ++i) bytes[i] = static_cast<char>(31 + i);
  char16_t units[97 * 2] = {};
  // Only a code page that the conversion takes at all: others fail there, as they must here.
  bool itself = (codePage == 0 || plat::IsValidCodePage(codePage)) &&
                plat::MultiByteToWideChar(codePage, bytes, 97, units, 97 * 2) == 97;
  for (int i = 0; i < 97 && itself; ++i) itself = units[i] == char16_t(31 + i);
  const uint64_t entry = (uint64_t(itself) << 32) | (uint64_t(codePage) + 1);
  for (std::atomic<uint64_t>& slot : remembered) {
    uint64_t expected = 0;
    if (slot.compare_exchange_strong(expected, entry, std::memory_order_acq_rel) ||
        static_cast<uint32_t>(expected) == codePage + 1)
      break;
  }
  return itself;
}

// Control characters other than tab, line, page and column breaks become blanks; 31 (the
// optional hyphen) stays.
void BlankControlChars(FWString& text) {
  for (char16_t& ch : text) {
    if (ch < 31 && ch != 9 && ch != 11 && ch != 12 && ch != 14) ch = 32;
  }
}

}  // namespace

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
  if (tokenId_ != kCwU && textLength_ > 0 && textLength_ < kTokenBufferChars) {
    // Text goes to the block from the stack, without a string of its own for every token, where
    // its conversion is known byte by byte: for the code pages of the built-in tables, and for
    // text of bytes 31 to 127 alone (found by a minimum and a maximum, which the compiler takes
    // many bytes at a time) in a code page that reads those bytes as themselves. Every table gives
    // bytes below 0x80 their own value, and blanking control characters comes to the same before
    // or after upper-casing, which leaves them alone.
    const char16_t* table = GetCodePageTable(codePage);
    const uint8_t* bytes = tokenBuffer_.Data();
    const uint32_t length = textLength_;
    uint8_t lowest = 0xFF, highest = 0;
    for (uint32_t i = 0; i < length; ++i) {
      lowest = bytes[i] < lowest ? bytes[i] : lowest;
      highest = bytes[i] > highest ? bytes[i] : highest;
    }
    const bool plain = lowest >= 31 && highest < 0x80;
    if (table != nullptr || (plain && codePage != kCodePageUtf16 && AsciiReadsAsItself(codePage))) {
      char16_t units[kTokenBufferChars];
      if (plain) {
        for (uint32_t i = 0; i < length; ++i) units[i] = bytes[i];
      } else {
        for (uint32_t i = 0; i < length; ++i) {
          const uint8_t b = bytes[i];
          char16_t ch = b < 0x80 ? char16_t(b) : table[b];
          if (ch < 31 && ch != 9 && ch != 11 && ch != 12 && ch != 14) ch = 32;
          units[i] = ch;
        }
      }
      if (caps) plat::CharUpperBuffW(units, length);
      AppendBlockText(units, length);
      return;
    }
  }
  FWString text;
  if (tokenId_ == kCwU) {
    TakeUnicodeToken(*this, text);
    if (caps && FilterIsNt()) plat::CharUpperBuffW(text.data(), static_cast<uint32_t>(text.size()));
  } else {
    if (!Convert(*this, text, codePage)) ThrowFilterError(FilterErrorCode::Internal);
    // Capitals are made of the characters, not of the bytes: in a double-byte code page an
    // upper-cased trail byte would be another character.
    if (caps) plat::CharUpperBuffW(text.data(), static_cast<uint32_t>(text.size()));
  }
  BlankControlChars(text);
  AppendBlockText(text.data(), text.size());
}
