// Text bytes of a code page with a table of its own as UTF-16 units, the way the body takes them:
// every table reads bytes below 0x80 as themselves, and control characters other than tab, line,
// page and column breaks become blanks.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text_units {

// Whether the code page is one that text is converted in and reads every byte from 31 to 127 as the
// unit of the same value, however such bytes follow each other.
bool AsciiReadsAsItself(uint32_t codePage);

// The unit of one byte: its own value below 0x80, the table's above.
inline char16_t UnitOf(uint8_t b, const char16_t* table) {
  char16_t ch = b < 0x80 ? char16_t(b) : table[b];
  if (ch < 31 && ch != 9 && ch != 11 && ch != 12 && ch != 14) ch = 32;
  return ch;
}

#if defined(__SSE2__)
// The sixteen bytes v as sixteen units at units, each byte its own value (the widening that every
// table shares below 0x80).
inline void StoreBytesAsUnits(__m128i v, char16_t* units) {
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(v, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(v, zero));
}
#endif

// The n bytes as units; bytes from 31 to 127 are themselves, the others go through UnitOf. table may
// be null when every byte is from 31 to 127. readable (at least n) is how many bytes at bytes may
// be read: a last group of fewer than sixteen is read whole where that many are there.
inline void Widen(const uint8_t* bytes, uint64_t n, const char16_t* table, char16_t* units, uint64_t readable) {
  uint64_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(31);
  for (; i < n && readable - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // A signed comparison with 31 catches the bytes below it and those from 0x80 up at once.
    uint32_t lanes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v, first)));
    if (n - i >= 16) {
      StoreBytesAsUnits(v, units + i);
    } else {
      char16_t last[16];
      StoreBytesAsUnits(v, last);
      std::memcpy(units + i, last, 2 * static_cast<size_t>(n - i));
      lanes &= (1u << (n - i)) - 1;
    }
    for (; lanes != 0; lanes &= lanes - 1) {
      const uint64_t at = i + static_cast<uint64_t>(std::countr_zero(lanes));
      units[at] = UnitOf(bytes[at], table);
    }
  }
#endif
  for (; i < n; ++i) {
    const uint8_t b = bytes[i];
    units[i] = b >= 31 && b < 0x80 ? char16_t(b) : UnitOf(b, table);
  }
}

}  // namespace text_units
