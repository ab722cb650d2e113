// The character formats the writer loaded last, with the font each one found: runs of a block take
// turns among a few formats (text, a word set apart, text again), every block has its own copies of
// the document's formats, and loading one means copying its face and searching the font table. An
// entry is found by the very bytes it was loaded from, so it answers what loading them again would;
// each has its slot by a hash of those bytes, and a format loaded later takes the slot over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/little_endian.h"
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
    const Entry& e = entries_[Slot(source, face)];
    if (e.used && e.fonts == fonts && e.fontCount == fontCount && std::memcmp(e.source, source, kSourceBytes) == 0 &&
        std::memcmp(e.face, face, kFaceBytes) == 0)
      return &e;
    return nullptr;
  }

  void Add(const uint8_t* source, const uint8_t* face, const void* fonts, size_t fontCount, const CharFormatRec& format,
           int32_t fontIndex, uint32_t codePage) {
    Entry& e = entries_[Slot(source, face)];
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
  static constexpr size_t kEntries = 64;
  // The size, weights and first face characters tell the formats of a document apart.
  static size_t Slot(const uint8_t* source, const uint8_t* face) {
    const uint64_t h = LoadU64(source) * 0x9E3779B97F4A7C15ull ^ LoadU64(source + 8) * 0xC2B2AE3D27D4EB4Full ^
                       LoadU64(face) * 0x165667B19E3779F9ull;
    static_assert(kEntries == 64, "the slot is the top 6 bits of the hash");
    return static_cast<size_t>(h >> 58);
  }
  Entry entries_[kEntries];
};
