// Helpers of the list writer that need no export context.
#pragma once
#include <cstdint>

#include "common/heap.h"
#include "writer/list_records.h"

// Two levels that one override can share: same kind, look and follow character (the font itself
// is not compared). False when either has no paragraph run behind it.
bool SameListLevel(const ListLevelRec& a, const ListLevelRec& b);

// Numbering of the old kind (a number without either mark of a list level, and without the texts
// of one) that an old-style group gives back as it is: its level, start, characters around the
// number, bullet, size and follow character. Such numbering is written as that group, not as a
// level of a list, which would come back with a list level's marks. n is a numbering part.
bool IsOldStyleNumbering(const uint8_t* n, int16_t firstIndent);

// 1..3999 as a Roman numeral with the subtractive forms; any other value gives the empty text.
void FormatRoman(uint32_t value, FString& text, bool lowerCase);

// v in letters: ceil(v / 26) copies of the letter (v mod 26, 26 for 0), a..z or A..Z.
void FormatLetters(uint32_t value, FString& text, bool lowerCase);
