// Code pages: the built-in tables of four code pages, the code page of a character set, and the conversion
// of 8-bit text (or UTF-16 bytes) into a wide string.
#pragma once
#include <cstdint>

#include "common/heap.h"

constexpr uint32_t kCodePageUtf16 = 1200;
constexpr uint32_t kCodePageMac = 10000;
constexpr uint32_t kCharsetMac = 77;

// A code page as 256 UTF-16 units indexed by the byte value.
struct CodePageTable {
  uint32_t codePage;
  char16_t units[256];
};

constexpr int kCodePageTableCount = 4;
// 437, 720, 850 and 1252, in that order.
extern const CodePageTable CodePageTables[kCodePageTableCount];

// The 256 units of a built-in code page; null for every code page without a table.
const char16_t* GetCodePageTable(uint32_t codePage);
bool HasCodePageTable(uint32_t codePage);
// A built-in table or a code page that the system can convert.
bool IsSupportedCodePage(uint32_t codePage);

// The code page of a Windows character set (an "fcharset" value, taken as an unsigned 16-bit number). Never
// fails: whatever cannot be resolved gives the system's ANSI code page.
uint32_t CharsetToCodePage(int32_t charset);

// Converts length bytes (negative: zero-terminated) of codePage text into out. Code page 1200 takes the bytes
// as UTF-16: length counts bytes and an odd last byte is dropped; negative takes them as a zero-terminated
// UTF-16 string. False with out empty on every failure (unknown code page, failed conversion, unreadable text,
// out of memory); never throws.
bool MultiByteToWString(FWString& out, const char* bytes, int32_t length, uint32_t codePage) noexcept;
