// Looking up a control word just read: one binary search of ControlWordTable per word.
#include "common/control_words.h"

#include "common/sorted_search.h"

int32_t FindControlWord(const char* key, const char* const* table, int32_t count) {
  if (key == nullptr || table == nullptr) return -1;
  return SortedSearch(count, [key, table](int32_t i) {
    const char* k = key;
    const char* e = table[i];
    for (;; ++k, ++e) {
      // Signed bytes: a key byte of 0x80 or above compares below every ASCII byte, even the NUL,
      // so it matches no word.
      const int ku = static_cast<signed char>(*k);
      const int eu = static_cast<signed char>(*e);
      if (ku != eu) return ku > eu ? 1 : -1;
      if (ku == 0) return 0;
    }
  });
}
