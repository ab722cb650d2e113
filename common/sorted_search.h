// Binary search over the system's constant name tables, sorted so that a name is found without
// building any index at run time. One probing scheme serves every table; the variants differ only
// in how the key and the entries are reached and how their units compare.
#pragma once
#include <cstddef>
#include <cstdint>

// The probing shared by every search. compareAt(i) compares the key with entry i and answers
// negative, zero or positive as the key is less than, equal to or greater than the entry.
// Starts with low = -1 and high = count and probes the middle until the two are adjacent, so a
// one-entry table probes entry 0 once. An empty table answers -1 without probing.
template <class CompareAt>
inline int32_t SortedSearch(int32_t count, CompareAt compareAt) {
  if (count <= 0) return -1;
  int32_t low = -1;
  int32_t high = count;
  do {
    // low >= -1 and high > low, so this equals (low + high) / 2 without risk of overflow.
    const int32_t middle = low + (high - low) / 2;
    const int c = compareAt(middle);
    if (c == 0) return middle;
    if (c > 0)
      low = middle;
    else
      high = middle;
  } while (high - low > 1);
  return -1;
}

// Each search answers the index of the entry equal to the key, or -1. The tables must be sorted
// under the search's own comparison (16-bit code units, unsigned; the NoCase variants after
// folding A..Z, and only those 26, to a..z on both sides). A count of 0 or less, or a null key or
// table, answers -1.

// Entries are NUL-terminated UTF-16 strings.
int32_t FindWString(const char16_t* key, const char16_t* const* table, int32_t count);

// The key is keyLength code units, not terminated; only an entry of exactly that length can match.
int32_t FindWStringN(const char16_t* key, size_t keyLength, const char16_t* const* table, int32_t count);

// The table is count records of recordSize bytes, each beginning with a const char16_t* name.
int32_t FindWStringInRecords(const char16_t* key, const void* records, size_t recordSize, int32_t count);

// strings is unsorted; sortedIndex holds count indexes into it, ordered by the strings they name.
// Answers the value found in sortedIndex (a position in strings), not the position in the index.
int32_t FindWStringIndexed(const char16_t* key, const char16_t* const* strings, const uint32_t* sortedIndex,
                           int32_t count);

int32_t FindWStringNoCase(const char16_t* key, const char16_t* const* table, int32_t count);

int32_t FindWStringInRecordsNoCase(const char16_t* key, const void* records, size_t recordSize, int32_t count);

// The record searches over a typed array; Rec's first member must be the const char16_t* name.
template <class Rec>
inline int32_t FindWStringInRecords(const char16_t* key, const Rec* records, int32_t count) {
  return FindWStringInRecords(key, static_cast<const void*>(records), sizeof(Rec), count);
}
template <class Rec>
inline int32_t FindWStringInRecordsNoCase(const char16_t* key, const Rec* records, int32_t count) {
  return FindWStringInRecordsNoCase(key, static_cast<const void*>(records), sizeof(Rec), count);
}
