// Looking up a control word just read: a hash of ControlWordTable, or a binary search of any other table.
#include "common/control_words.h"

#include <cstring>

#include "common/sorted_search.h"

namespace {

// The reader looks up every control word it reads: for the control-word table an open-addressing
// hash of its words finds the entry with one or two comparisons instead of ten. It answers what the
// binary search answers, the index of the entry equal to the key, because the entries are distinct.
constexpr uint32_t kWordSlots = 2048;  // a power of two, more than three times the words
static_assert(kControlWordCount * 3 < int32_t(kWordSlots), "the hash of the control words is too full");

uint32_t HashWord(const char* key) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p) h = (h ^ *p) * 16777619u;
  return h;
}

struct WordHash {
  uint16_t slots[kWordSlots] = {};  // the id plus one; 0 for an empty slot

  WordHash() {
    for (int32_t id = 0; id < kControlWordCount; ++id) {
      uint32_t at = HashWord(ControlWordTable[id]) & (kWordSlots - 1);
      while (slots[at] != 0) at = (at + 1) & (kWordSlots - 1);
      slots[at] = static_cast<uint16_t>(id + 1);
    }
  }

  int32_t Find(const char* key) const {
    for (uint32_t at = HashWord(key) & (kWordSlots - 1); slots[at] != 0; at = (at + 1) & (kWordSlots - 1)) {
      const int32_t id = slots[at] - 1;
      if (std::strcmp(ControlWordTable[id], key) == 0) return id;
    }
    return -1;
  }
};

}  // namespace

int32_t FindControlWord(const char* key, const char* const* table, int32_t count) {
  if (key == nullptr || table == nullptr) return -1;
  if (table == ControlWordTable && count == kControlWordCount) {
    static const WordHash hash;  // built on first use, once, however many threads ask
    return hash.Find(key);
  }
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
