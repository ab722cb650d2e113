// The RTF control words that the filter reads or writes, named by id in both directions: the
// reader turns each word it reads into its id, the writer emits a word by its id.
#pragma once
#include <cstdint>

#include "common/control_word_ids.h"

// The words without their backslash (a control symbol is its one character), distinct and in
// strictly ascending byte order; a word's id is its index. Ids from kControlWordCount up are
// tokens and destinations of the reader, not words.
extern const char* const ControlWordTable[kControlWordCount];

// Finds the NUL-terminated word key in table (count entries, sorted by byte value), comparing
// bytes as signed 8-bit values; answers its index or -1. The key is read in place, up to its NUL
// or the first byte that differs. A count of 0 or less, or a null key or table, answers -1.
int32_t FindControlWord(const char* key, const char* const* table, int32_t count);

// The id of the control word key, or -1 when it is not one of ControlWordTable.
inline int32_t FindControlWord(const char* key) { return FindControlWord(key, ControlWordTable, kControlWordCount); }
