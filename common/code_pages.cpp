/*
 * Resolves character sets to code pages and turns text into UTF-16. Conversion first settles the
 * length, then copies UTF-16 directly, maps bytes through a built-in table, or asks the platform,
 * in that order. The tables come before the platform, so their code pages work even where the
 * system lacks them.
 */
#include "common/code_pages.h"

#include <cstring>

#include "common/pointer_checks.h"
#include "platform/codepage.h"

const char16_t* GetCodePageTable(uint32_t codePage) {
  for (const CodePageTable& table : CodePageTables)
    if (table.codePage == codePage) return table.units;
  return nullptr;
}

bool HasCodePageTable(uint32_t codePage) { return GetCodePageTable(codePage) != nullptr; }

bool IsSupportedCodePage(uint32_t codePage) { return HasCodePageTable(codePage) || plat::IsValidCodePage(codePage); }

uint32_t CharsetToCodePage(int32_t charset) {
  uint32_t codePage = 0;
  // Only the low 16 bits count: 65613 is read as 77.
  uint16_t source = static_cast<uint16_t>(charset);
  if (!plat::TranslateCharsetInfo(source, codePage)) {
    if (source != kCharsetMac) return plat::AnsiCodePage();
    codePage = kCodePageMac;
  }
  // The Mac fallback passes through this check too, so 10000 is returned only where the system has
  // it.
  return plat::IsValidCodePage(codePage) ? codePage : plat::AnsiCodePage();
}

namespace {

// Units before the first zero unit of UTF-16 text that need not be aligned; -1 for a null pointer or text that
// runs into unreadable memory.
int32_t Utf16Length(const char* bytes) {
  if (bytes == nullptr) return -1;
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0)
    return SafeWcsLen(reinterpret_cast<const char16_t*>(bytes));
  const char* at = bytes;
  uint64_t readable = 0;
  for (int64_t count = 0; count < INT32_MAX; ++count, at += 2, readable -= 2) {
    if (readable < 2) {
      readable = GetReadableSize(at);
      // One readable byte means that the unit may straddle two regions, so the region of its
      // second byte is added. The pair is read only when both bytes are readable.
      if (readable == 1) readable += GetReadableSize(at + 1);
      if (readable < 2) return -1;
    }
    if (at[0] == 0 && at[1] == 0) return static_cast<int32_t>(count);
  }
  return -1;
}

bool Convert(FWString& out, const char* bytes, int32_t length, uint32_t codePage) {
  if (length < 0) {
    if (codePage == kCodePageUtf16) {
      // Unreadable text is a failure, as it is for 8-bit text, not an empty success.
      int32_t units = Utf16Length(bytes);
      if (units < 0) return false;
      if (units == 0) return true;
      out.resize(static_cast<size_t>(units));
      std::memcpy(out.data(), bytes, size_t(units) * 2);
      return true;
    }
    length = SafeStrLen(bytes);
    if (length < 0) return false;
  }
  // Empty text succeeds before the pointer or the code page is looked at.
  if (length == 0) return true;
  if (bytes == nullptr) return false;

  if (codePage == kCodePageUtf16) {
    // Five bytes give two units; memcpy is used because the source may be unaligned.
    size_t units = size_t(length) / 2;
    out.resize(units);
    if (units != 0) std::memcpy(out.data(), bytes, units * 2);
    return true;
  }
  if (const char16_t* table = GetCodePageTable(codePage)) {
    out.resize(size_t(length));
    for (int32_t i = 0; i < length; ++i) out[size_t(i)] = table[static_cast<uint8_t>(bytes[i])];
    return true;
  }
  if (codePage != 0 && !plat::IsValidCodePage(codePage)) return false;
  // No code page makes more UTF-16 units than it has bytes.
  FWString buffer(size_t(length), u'\0');
  int32_t produced = plat::MultiByteToWideChar(codePage, bytes, length, buffer.data(), length);
  // The input is not empty here, so a result of zero units is a failure as well.
  if (produced <= 0) return false;
  buffer.resize(size_t(produced));
  out = std::move(buffer);
  return true;
}

}  // namespace

bool MultiByteToWString(FWString& out, const char* bytes, int32_t length, uint32_t codePage) noexcept {
  try {
    // Convert leaves out untouched for empty text, so old content must go first. The second clear
    // removes whatever a failed conversion left behind.
    out.clear();
    if (Convert(out, bytes, length, codePage)) return true;
  } catch (...) {
  }
  out.clear();
  return false;
}
