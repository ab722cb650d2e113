// Helpers of the list writer that need no export context.
#pragma once
#include <cstdint>

#include "common/heap.h"
#include "writer/list_records.h"

// Two levels that one override can share: same kind, look and follow character (the font itself
// is not compared). False when either has no paragraph run behind it.
bool SameListLevel(const ListLevelRec& a, const ListLevelRec& b);

// 1..3999 as a Roman numeral with the subtractive forms; any other value gives the empty text.
void FormatRoman(uint32_t value, FString& text, bool lowerCase);

// v in letters: ceil(v / 26) copies of the letter (v mod 26, 26 for 0), a..z or A..Z.
void FormatLetters(uint32_t value, FString& text, bool lowerCase);
