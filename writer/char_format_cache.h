// The character formats the writer loaded last, with the font each one found: runs of a block take
// turns among a few formats (text, a word set apart, text again), and loading one means copying
// its face and searching the font table. An entry is found by the very bytes it was loaded from,
// so it answers what loading them again would.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hostdoc/char_format.h"

class CharFormatCache {
 public:
  static constexpr size_t kSourceBytes = 18;  // the first part up to its 8-bit face
  static constexpr size_t kFaceBytes = 2 * (CharFormatRec::kFaceChars - 1);  // the UTF-16 face read

  struct Entry {
    bool used = false;
    uint8_t source[kSourceBytes] = {};
    uint8_t face[kFaceBytes] = {};
    const void* fonts = nullptr;  // the font table it was found in, and its size
    size_t fontCount = 0;
    CharFormatRec format = {};
    int32_t fontIndex = -1;
    uint32_t codePage = 0;
  };

  // The entry loaded from these bytes against this font table, or null.
  const Entry* Find(const uint8_t* source, const uint8_t* face, const void* fonts, size_t fontCount) const {
    for (const Entry& e : entries_) {
      if (e.used && e.fonts == fonts && e.fontCount == fontCount && std::memcmp(e.source, source, kSourceBytes) == 0 &&
          std::memcmp(e.face, face, kFaceBytes) == 0)
        return &e;
    }
    return nullptr;
  }

  void Add(const uint8_t* source, const uint8_t* face, const void* fonts, size_t fontCount, const CharFormatRec& format,
           int32_t fontIndex, uint32_t codePage) {
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e.used = true;
    std::memcpy(e.source, source, kSourceBytes);
    std::memcpy(e.face, face, kFaceBytes);
    e.fonts = fonts;
    e.fontCount = fontCount;
    e.format = format;
    e.fontIndex = fontIndex;
    e.codePage = codePage;
  }

 private:
  static constexpr size_t kEntries = 4;
  Entry entries_[kEntries];
  size_t next_ = 0;
};
