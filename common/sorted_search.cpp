// The UTF-16 name searches: field names, form-field property names, location schemes and the other
// sorted name tables.
#include "common/sorted_search.h"

#include <cstring>

namespace {

inline char16_t Same(char16_t u) { return u; }
inline char16_t FoldAsciiUpper(char16_t u) { return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u; }

// Compares a NUL-terminated key with a NUL-terminated entry unit by unit after fold, through
// the key's terminator.
template <char16_t (*Fold)(char16_t)>
int CompareTerminated(const char16_t* key, const char16_t* entry) {
  for (;; ++key, ++entry) {
    const char16_t k = Fold(*key);
    const char16_t e = Fold(*entry);
    if (k != e) return k > e ? 1 : -1;
    if (k == 0) return 0;
  }
}

// The record's name pointer, read from the first bytes of record i.
inline const char16_t* RecordName(const void* records, size_t recordSize, int32_t i) {
  const char16_t* name;
  std::memcpy(&name, static_cast<const unsigned char*>(records) + static_cast<size_t>(i) * recordSize, sizeof name);
  return name;
}

template <char16_t (*Fold)(char16_t)>
int32_t SearchTable(const char16_t* key, const char16_t* const* table, int32_t count) {
  if (key == nullptr || table == nullptr) return -1;
  return SortedSearch(count, [key, table](int32_t i) { return CompareTerminated<Fold>(key, table[i]); });
}

template <char16_t (*Fold)(char16_t)>
int32_t SearchRecords(const char16_t* key, const void* records, size_t recordSize, int32_t count) {
  if (key == nullptr || records == nullptr || recordSize < sizeof(const char16_t*)) return -1;
  return SortedSearch(count, [key, records, recordSize](int32_t i) {
    return CompareTerminated<Fold>(key, RecordName(records, recordSize, i));
  });
}

}  // namespace

int32_t FindWString(const char16_t* key, const char16_t* const* table, int32_t count) {
  return SearchTable<Same>(key, table, count);
}

int32_t FindWStringNoCase(const char16_t* key, const char16_t* const* table, int32_t count) {
  return SearchTable<FoldAsciiUpper>(key, table, count);
}

int32_t FindWStringN(const char16_t* key, size_t keyLength, const char16_t* const* table, int32_t count) {
  if ((key == nullptr && keyLength != 0) || table == nullptr) return -1;
  return SortedSearch(count, [key, keyLength, table](int32_t i) {
    const char16_t* entry = table[i];
    for (size_t n = 0;; ++n) {
      // The key's end reads as a NUL; no unit past keyLength is touched.
      const char16_t k = n < keyLength ? key[n] : u'\0';
      const char16_t e = entry[n];
      if (k != e) return k > e ? 1 : -1;
      // A NUL inside the key meets the entry's end: the key is the longer, so no entry matches it.
      if (e == 0) return n == keyLength ? 0 : 1;
    }
  });
}

int32_t FindWStringInRecords(const char16_t* key, const void* records, size_t recordSize, int32_t count) {
  return SearchRecords<Same>(key, records, recordSize, count);
}

int32_t FindWStringInRecordsNoCase(const char16_t* key, const void* records, size_t recordSize, int32_t count) {
  return SearchRecords<FoldAsciiUpper>(key, records, recordSize, count);
}

int32_t FindWStringIndexed(const char16_t* key, const char16_t* const* strings, const uint32_t* sortedIndex,
                           int32_t count) {
  if (key == nullptr || strings == nullptr || sortedIndex == nullptr) return -1;
  int32_t found = SortedSearch(count, [key, strings, sortedIndex](int32_t i) {
    return CompareTerminated<Same>(key, strings[sortedIndex[i]]);
  });
  return found < 0 ? -1 : static_cast<int32_t>(sortedIndex[found]);
}
