// CharFormatRec: the 130-byte character format of the host document. It is kept as its bytes so
// that formats compare and pack as bytes: every byte without a meaning stays zero.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/little_endian.h"

struct CharFormatRec {
  static constexpr uint32_t kSize = 130;
  static constexpr uint32_t kFirstPartSize = 50;  // bytes 0..49: the 16-bit LOGFONT with its 8-bit face
  static constexpr uint32_t kFaceChars = 32;      // UTF-16 face: at most 31 characters and a zero

  uint8_t bytes[kSize];

  // Runs compare formats all the time, and most that differ differ in their first bytes (size,
  // weight, style): those are looked at first, without a call.
  bool operator==(const CharFormatRec& o) const {
    uint64_t a, b, c, d;
    std::memcpy(&a, bytes, 8);
    std::memcpy(&b, o.bytes, 8);
    std::memcpy(&c, bytes + 8, 8);
    std::memcpy(&d, o.bytes + 8, 8);
    return ((a ^ b) | (c ^ d)) == 0 && std::memcmp(bytes + 16, o.bytes + 16, kSize - 16) == 0;
  }
  void Clear() { std::memset(bytes, 0, kSize); }

  int16_t Height() const { return LoadI16(bytes + 0); }
  void SetHeight(int16_t v) { StoreI16(bytes + 0, v); }
  int16_t Weight() const { return LoadI16(bytes + 8); }
  void SetWeight(int16_t v) { StoreI16(bytes + 8, v); }
  uint8_t Italic() const { return bytes[10]; }
  void SetItalic(uint8_t v) { bytes[10] = v; }
  uint8_t Underline() const { return bytes[11]; }  // 0x1 single, 0x2 double, 0x4 words only
  void SetUnderline(uint8_t v) { bytes[11] = v; }
  uint8_t StrikeOut() const { return bytes[12]; }
  void SetStrikeOut(uint8_t v) { bytes[12] = v; }
  uint8_t Charset() const { return bytes[13]; }
  void SetCharset(uint8_t v) { bytes[13] = v; }
  uint8_t Quality() const { return bytes[16]; }
  void SetQuality(uint8_t v) { bytes[16] = v; }
  uint8_t PitchAndFamily() const { return bytes[17]; }
  void SetPitchAndFamily(uint8_t v) { bytes[17] = v; }
  // The 8-bit face at 18 (32 bytes, zero-terminated); left zero in text blocks.
  uint8_t* Face8() { return bytes + 18; }
  const uint8_t* Face8() const { return bytes + 18; }

  // The UTF-16 face at 66: at most 31 characters, zero-terminated, the rest zero.
  char16_t FaceChar(uint32_t i) const { return static_cast<char16_t>(LoadU16(bytes + 66 + 2 * i)); }
  uint32_t FaceLength() const {
    uint32_t n = 0;
    while (n < kFaceChars - 1 && FaceChar(n) != 0) ++n;
    return n;
  }
  // The face of another format, as SetFace with that face gives it: its characters up to the
  // first zero (at most 31), zeros after them. Every font word sets one, so on SSE2 the 32 units go
  // in four steps of eight.
  void SetFaceOf(const CharFormatRec& o) {
#if defined(__SSE2__)
    __m128i units[4];
    uint64_t zeros = 0;  // two bits for each unit that is zero
    for (int k = 0; k < 4; ++k) {
      units[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o.bytes + 66 + 16 * k));
      const uint64_t lanes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(units[k], _mm_setzero_si128())));
      zeros |= lanes << (16 * k);
    }
    const uint32_t first = zeros == 0 ? kFaceChars : static_cast<uint32_t>(std::countr_zero(zeros)) / 2;
    const uint32_t n = first < kFaceChars - 1 ? first : kFaceChars - 1;
    const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(n));
    for (int k = 0; k < 4; ++k) {
      const int16_t at = static_cast<int16_t>(8 * k);
      const __m128i index = _mm_add_epi16(_mm_set1_epi16(at), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
      const __m128i keep = _mm_cmplt_epi16(index, limit);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 66 + 16 * k), _mm_and_si128(units[k], keep));
    }
#else
    const uint32_t n = o.FaceLength();
    std::memcpy(bytes + 66, o.bytes + 66, 2 * n);
    std::memset(bytes + 66 + 2 * n, 0, 2 * (kFaceChars - n));
#endif
  }
  void SetFace(const char16_t* face, uint32_t length) {
    std::memset(bytes + 66, 0, 2 * kFaceChars);
    if (length > kFaceChars - 1) length = kFaceChars - 1;
    for (uint32_t i = 0; i < length && face[i] != 0; ++i) StoreU16(bytes + 66 + 2 * i, face[i]);
  }
};

static_assert(sizeof(CharFormatRec) == CharFormatRec::kSize);
