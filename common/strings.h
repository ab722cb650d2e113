// Small text and number services: an ASCII-only case-insensitive comparison, in-place edits of wide strings,
// saturating decimal parsing and digit formatting.
#pragma once
#include <cstdint>

#include "common/heap.h"

// True when the first n units of a and b are equal with only a to z folded to A to Z. Equal units go on (two
// zero units end the comparison with true); a zero unit against any other gives false. A null pointer counts
// as the empty string.
bool CompareNoCaseN(const char16_t* a, const char16_t* b, uint32_t n);

// Replaces every unit equal to from by to.
void ReplaceChar(FWString& text, char16_t from, char16_t to);
// Removes a leading double quote and then, when the text had more than one unit, a trailing one. Text that does
// not begin with a quote stays as it is.
void StripQuotes(FWString& text);
// a to z become A to Z; true when a unit changed.
bool MakeUpperAscii(FWString& text);
// Removes leading and trailing U+0020 (tabs stay); returns the new length.
int32_t TrimSpaces(FWString& text);

// Zero-terminated decimal text to a signed 32-bit value: leading blanks and tabs skipped, one sign, digits up to
// the first non-digit; out-of-range values saturate. Null, empty or digitless text gives 0.
int32_t StrToInt(const char* text);
int32_t WStrToInt(const char16_t* text);

// Writes value in the given base (2 to 36, digits past 9 as a, b, c ...) and a zero unit into buffer. With
// negative set, writes "-" and then the digits of the value negated in 32 bits, so that a signed value passed
// as unsigned comes out with its sign. The buffer must hold 12 units for base 10 and 34 for base 2. Any other
// base writes the empty string.
void IntToWStr(uint32_t value, char16_t* buffer, uint32_t base, bool negative);
