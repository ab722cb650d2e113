// Code pages on Windows: the system's own conversions. UTF-16 is wchar_t here, the same 16-bit units
// as char16_t.
#include <windows.h>

#include "platform/codepage.h"

namespace plat {
namespace {

constexpr uint32_t kUtf8 = 65001;

LPWSTR Wide(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }
LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// Bytes of the character that starts at text: the lead and trail bytes of a double-byte code page, the
// whole sequence of a well-formed UTF-8 character, else one byte.
uint32_t CharacterLength(uint32_t codePage, const unsigned char* text, uint32_t left) {
  unsigned char lead = text[0];
  if (codePage == kUtf8) {
    uint32_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n > left) return 1;
    for (uint32_t i = 1; i < n; ++i) {
      if ((text[i] & 0xC0) != 0x80) return 1;
    }
    return n;
  }
  if (left >= 2 && ::IsDBCSLeadByteEx(codePage, lead)) return 2;
  return 1;
}

}  // namespace

uint32_t AnsiCodePage() { return ::GetACP(); }

bool IsValidCodePage(uint32_t codePage) {
  // The pseudo code pages are no code pages of their own, whatever a system answers for them.
  switch (codePage) {
    case 0: case 1: case 2: case 3: case 42: case 1200: case 1201:
      return false;
    default:
      return ::IsValidCodePage(codePage) != FALSE;
  }
}

int32_t MultiByteToWideChar(uint32_t codePage, const char* bytes, int32_t length, char16_t* out, int32_t capacity) {
  if (bytes == nullptr || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && out == nullptr)) return 0;
  return ::MultiByteToWideChar(codePage, 0, bytes, length, Wide(out), capacity);
}

int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* text, int32_t length, char* out,
                            int32_t capacity, const char* defaultChar, bool* usedDefault) {
  if (usedDefault != nullptr) *usedDefault = false;
  if (text == nullptr || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && out == nullptr)) return 0;
  // Windows refuses these for UTF-8; some systems (Wine) accept them, so the refusal is made here.
  if (codePage == kUtf8 && (flags != 0 || defaultChar != nullptr || usedDefault != nullptr)) return 0;
  BOOL used = FALSE;
  int n = ::WideCharToMultiByte(codePage, flags, Wide(text), length, out, capacity, defaultChar,
                                usedDefault != nullptr ? &used : nullptr);
  if (usedDefault != nullptr) *usedDefault = n > 0 && used != FALSE;
  return n;
}

bool TranslateCharsetInfo(uint32_t charset, uint32_t& codePage) {
  CHARSETINFO info{};
  if (!::TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(charset)), &info, TCI_SRCCHARSET)) {
    return false;
  }
  codePage = info.ciACP;
  return true;
}

uint32_t CharUpperBuffA(char* text, uint32_t length, uint32_t codePage) {
  if (text == nullptr || length == 0) return length;
  if (codePage == 0) return ::CharUpperBuffA(text, length);
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  for (uint32_t i = 0; i < length;) {
    uint32_t n = CharacterLength(codePage, bytes + i, length - i);
    wchar_t unit[2] = {};
    int units = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text + i, static_cast<int>(n), unit, 2);
    if (units == 1) {
      wchar_t upper = unit[0];
      ::CharUpperBuffW(&upper, 1);
      if (upper != unit[0]) {
        char back[8];
        BOOL used = FALSE;
        // No best fit: a capital the code page lacks must not become a look-alike letter.
        int m = codePage == kUtf8
                    ? ::WideCharToMultiByte(codePage, 0, &upper, 1, back, sizeof back, nullptr, nullptr)
                    : ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &upper, 1, back, sizeof back, nullptr, &used);
        if (m == static_cast<int>(n) && !used) {
          for (uint32_t k = 0; k < n; ++k) text[i + k] = back[k];
        }
      }
    }
    i += n;
  }
  return length;
}

uint32_t CharUpperBuffW(char16_t* text, uint32_t length) {
  if (text == nullptr || length == 0) return length;
  ::CharUpperBuffW(Wide(text), length);
  return length;
}

}  // namespace plat
