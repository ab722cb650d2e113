/*
 * Edits and compares UTF-16 text and converts between text and 32-bit integers. Case folding
 * touches only ASCII letters, so results do not depend on a locale. Both parsers share one
 * template, which collects an unsigned magnitude and applies sign and limits at the end.
 */
#include "common/strings.h"

#include <type_traits>

namespace {

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

template <class Unit>
int32_t ParseDecimal(const Unit* text) {
  if (text == nullptr) return 0;
  const Unit* at = text;
  while (*at == Unit(' ') || *at == Unit('\t')) ++at;
  bool negative = false;
  if (*at == Unit('-') || *at == Unit('+')) {
    negative = *at == Unit('-');
    ++at;
  }
  uint32_t value = 0;
  for (;; ++at) {
    // Units, not chars: a byte at or above 0x80 is never a digit, whatever the signedness of char.
    auto unit = static_cast<std::make_unsigned_t<Unit>>(*at);
    if (unit < '0' || unit > '9') break;
    uint32_t digit = unit - '0';
    // Tested before multiplying, so value cannot wrap: 4294967295 still passes, while 4294967296
    // has value 429496729 and digit 6 here and saturates.
    if (value >= 429496729u && (value > 429496729u || digit > 5)) return negative ? INT32_MIN : INT32_MAX;
    value = value * 10 + digit;
  }
  if (!negative) return value > uint32_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
  // A magnitude of 2147483648 has no positive int32_t to negate, so it is answered directly as
  // INT32_MIN.
  return value >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(value);
}

}  // namespace

bool CompareNoCaseN(const char16_t* a, const char16_t* b, uint32_t n) {
  static const char16_t kEmpty = 0;
  if (a == nullptr) a = &kEmpty;
  if (b == nullptr) b = &kEmpty;
  for (uint32_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x == y) {
      if (x == 0) return true;
      continue;
    }
    // Ending at the first zero unit on either side keeps the loop inside the shorter string when n
    // is larger.
    if (x == 0 || y == 0 || FoldAscii(x) != FoldAscii(y)) return false;
  }
  return true;
}

void ReplaceChar(FWString& text, char16_t from, char16_t to) {
  for (char16_t& c : text)
    if (c == from) c = to;
}

void StripQuotes(FWString& text) {
  if (text.empty() || text.front() != u'"') return;
  bool more = text.size() > 1;
  text.erase(0, 1);
  // One quote at most goes from each end: two quotes alone become empty text, and a missing
  // closing quote is accepted.
  if (more && !text.empty() && text.back() == u'"') text.pop_back();
}

bool MakeUpperAscii(FWString& text) {
  bool changed = false;
  for (char16_t& c : text) {
    char16_t upper = FoldAscii(c);
    if (upper != c) {
      c = upper;
      changed = true;
    }
  }
  return changed;
}

int32_t TrimSpaces(FWString& text) {
  size_t end = text.find_last_not_of(u' ');
  // Empty or all-space text ends here, so the search for the first non-space below always finds
  // one.
  if (end == FWString::npos) {
    text.clear();
    return 0;
  }
  text.erase(end + 1);
  text.erase(0, text.find_first_not_of(u' '));
  return text.size() > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(text.size());
}

int32_t StrToInt(const char* text) { return ParseDecimal(text); }
int32_t WStrToInt(const char16_t* text) { return ParseDecimal(text); }

void IntToWStr(uint32_t value, char16_t* buffer, uint32_t base, bool negative) {
  if (buffer == nullptr) return;
  if (base < 2 || base > 36) {
    buffer[0] = 0;
    return;
  }
  char16_t* at = buffer;
  if (negative) {
    *at++ = u'-';
    // For -5, passed as 0xFFFFFFFB, this gives 5; 0x80000000 maps to itself and prints correctly
    // as 2147483648.
    value = 0u - value;
  }
  char16_t* first = at;
  // Digits come out lowest first, 120 as "021", and are reversed below from first, which lies
  // after any minus sign. The body runs once even for 0, giving "0".
  do {
    uint32_t digit = value % base;
    value /= base;
    *at++ = char16_t(digit < 10 ? u'0' + digit : u'a' + (digit - 10));
  } while (value != 0);
  *at = 0;
  for (char16_t* last = at - 1; first < last; ++first, --last) {
    char16_t c = *first;
    *first = *last;
    *last = c;
  }
}
