// CharFormatRec: the 130-byte character format of the host document. It is kept as its bytes so
// that formats compare and pack as bytes: every byte without a meaning stays zero.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/little_endian.h"

struct CharFormatRec {
  static constexpr uint32_t kSize = 130;
  static constexpr uint32_t kFirstPartSize = 50;  // bytes 0..49: the 16-bit LOGFONT with its 8-bit face
  static constexpr uint32_t kFaceChars = 32;      // UTF-16 face: at most 31 characters and a zero

  uint8_t bytes[kSize];

  bool operator==(const CharFormatRec& o) const { return std::memcmp(bytes, o.bytes, kSize) == 0; }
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
  // The face of another format, as SetFace with that face gives it.
  void SetFaceOf(const CharFormatRec& o) {
    const uint32_t n = o.FaceLength();
    std::memcpy(bytes + 66, o.bytes + 66, 2 * n);
    std::memset(bytes + 66 + 2 * n, 0, 2 * (kFaceChars - n));
  }
  void SetFace(const char16_t* face, uint32_t length) {
    std::memset(bytes + 66, 0, 2 * kFaceChars);
    if (length > kFaceChars - 1) length = kFaceChars - 1;
    for (uint32_t i = 0; i < length && face[i] != 0; ++i) StoreU16(bytes + 66 + 2 * i, face[i]);
  }
};

static_assert(sizeof(CharFormatRec) == CharFormatRec::kSize);
