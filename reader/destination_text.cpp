// Text tokens into their place: a destination's text slot, a field instruction or the current
// text block, converted from the group's code page and cleaned of control characters.
#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "common/process.h"
#include "platform/codepage.h"
#include "reader/import.h"

namespace {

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
  FWString text;
  const bool caps = (curState_.stateFlags & kStateCaps) != 0;
  if (tokenId_ == kCwU) {
    TakeUnicodeToken(*this, text);
    if (caps && FilterIsNt()) plat::CharUpperBuffW(text.data(), static_cast<uint32_t>(text.size()));
  } else {
    if (!Convert(*this, text, curState_.codePage)) ThrowFilterError(FilterErrorCode::Internal);
    // Capitals are made of the characters, not of the bytes: in a double-byte code page an
    // upper-cased trail byte would be another character.
    if (caps) plat::CharUpperBuffW(text.data(), static_cast<uint32_t>(text.size()));
  }
  BlankControlChars(text);
  AppendBlockText(text.data(), text.size());
}
