// Code pages: the system's ANSI code page and the system's conversions between 8-bit text and UTF-16.
//
// Every function behaves as the Windows call of the same name does with the arguments shown; where the
// POSIX back end cannot match Windows exactly, it says so in platform/posix/codepage_posix.cpp. None of them
// throws, none of them keeps state that a caller can see, and all of them may be called from several threads
// at once. Code page numbers are the Windows ones (1252, 932, 65001 ...). Code page 0 (CP_ACP) stands for
// AnsiCodePage() in the conversions and upper-casing below; IsValidCodePage(0) is false, as on Windows.
//
// Note for back ends: these names are also the names of Windows functions. Inside namespace plat, call the
// system's own with the global qualifier (::MultiByteToWideChar).
#pragma once
#include <cstdint>

namespace plat {

// The system's ANSI code page (GetACP).
uint32_t AnsiCodePage();

// IsValidCodePage(codePage): true when the system can convert text of that code page. False for 0, for
// CP_OEMCP (1), CP_MACCP (2), CP_THREAD_ACP (3), CP_SYMBOL (42) and UTF-16 (1200, 1201).
bool IsValidCodePage(uint32_t codePage);

// MultiByteToWideChar(codePage, 0, bytes, length, out, capacity): converts length bytes (length -1: up to and
// including the first zero byte) into UTF-16 units at out. Returns the number of units written; with capacity
// 0, the number of units the text needs (out is not touched). Returns 0 on failure: an unknown code page,
// length 0 or below -1, a null pointer, or a capacity too small for the whole text. Flags are always 0: a byte
// sequence the code page leaves undefined becomes the code page's replacement unit, never a failure.
int32_t MultiByteToWideChar(uint32_t codePage, const char* bytes, int32_t length, char16_t* out, int32_t capacity);

// WideCharToMultiByte flags (the Windows values).
constexpr uint32_t kWcDiscardNs = 0x10;        // WC_DISCARDNS
constexpr uint32_t kWcSepChars = 0x20;         // WC_SEPCHARS
constexpr uint32_t kWcDefaultChar = 0x40;      // WC_DEFAULTCHAR
constexpr uint32_t kWcCompositeCheck = 0x200;  // WC_COMPOSITECHECK
constexpr uint32_t kWcNoBestFitChars = 0x400;  // WC_NO_BEST_FIT_CHARS

// WideCharToMultiByte(codePage, flags, text, length, out, capacity, defaultChar, usedDefault): converts length
// UTF-16 units (length -1: up to and including the first zero unit) into bytes of the code page at out.
// A unit the code page cannot represent becomes defaultChar's first byte (null defaultChar: the code page's own
// default character, "?" for the pages the filter meets). usedDefault, when not null, is set to whether that
// happened at least once. Returns the number of bytes written; with capacity 0, the number of bytes the text
// needs (out is not touched). Returns 0 on failure: an unknown code page, length 0 or below -1, a null pointer,
// a capacity too small for the whole text, or, for UTF-8 (65001), flags other than 0 or a non-null defaultChar
// or usedDefault (Windows refuses those for UTF-8).
int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* text, int32_t length, char* out,
                            int32_t capacity, const char* defaultChar, bool* usedDefault);

// TranslateCharsetInfo(charset, &info, TCI_SRCCHARSET): the ANSI code page of a Windows character set
// (0 ANSI gives 1252, 128 SHIFTJIS 932, 2 SYMBOL 42 ...). False, codePage untouched, for a character set the
// system does not know (1 DEFAULT, 77 MAC, 255 OEM and every number not in the system's table).
bool TranslateCharsetInfo(uint32_t charset, uint32_t& codePage);

// CharUpperBuffA, generalised to a code page: upper-cases length bytes of codePage text in place, character by
// character, as the system upper-cases the UTF-16 character that each one stands for. A character whose upper
// case the code page cannot hold in the same number of bytes stays as it is, so the byte length never changes.
// Windows' CharUpperBuffA is this function with codePage 0. Returns length.
uint32_t CharUpperBuffA(char* text, uint32_t length, uint32_t codePage);

// CharUpperBuffW: upper-cases length UTF-16 units in place by the system's simple case mappings, without
// locale rules ("i" gives "I" under every locale). A letter stays when its upper case has another lower case
// (dotless i, long s, final sigma, micro sign) or is more than one character ("ß"); whether characters outside
// the basic plane change is the system's affair. Returns length.
uint32_t CharUpperBuffW(char16_t* text, uint32_t length);

}  // namespace plat
