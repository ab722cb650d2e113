// ParaFormatRec: the 94-byte paragraph format of the host document (62 bytes of layout and tabs,
// then the 32-byte numbering part). Kept as its bytes, so that formats compare and pack as bytes.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/little_endian.h"

// Gives typed access to a paragraph format that is held as one flat byte array. Each getter and
// setter reads or writes its field at a fixed offset, so no field has storage of its own and
// setters change the very bytes that equality compares. The tab entries end exactly where the
// numbering part begins.
struct ParaFormatRec {
  static constexpr uint32_t kSize = 94;
  static constexpr uint32_t kFirstPartSize = 62;
  static constexpr uint32_t kNumberingOffset = 62;
  static constexpr uint32_t kNumberingSize = 32;
  static constexpr uint32_t kTabStops = 14;
  static constexpr uint16_t kNoTabPosition = 32767;

  uint8_t bytes[kSize];

  // Bytes that have no accessor count too, so two formats with equal getters can still differ.
  bool operator==(const ParaFormatRec& o) const { return std::memcmp(bytes, o.bytes, kSize) == 0; }
  // Tab positions become 0 here, not kNoTabPosition.
  void Clear() { std::memset(bytes, 0, kSize); }

  uint16_t Flags() const { return LoadU16(bytes + 0); }  // flags and alignment (bits 14..15)
  // Replaces all 16 bits; to change only the alignment, keep the others with Flags() & 0x3FFF.
  void SetFlags(uint16_t v) { StoreU16(bytes + 0, v); }
  int16_t LeftIndent() const { return LoadI16(bytes + 2); }
  void SetLeftIndent(int16_t v) { StoreI16(bytes + 2, v); }
  int16_t RightIndent() const { return LoadI16(bytes + 4); }
  void SetRightIndent(int16_t v) { StoreI16(bytes + 4, v); }
  int16_t FirstIndent() const { return LoadI16(bytes + 6); }
  void SetFirstIndent(int16_t v) { StoreI16(bytes + 6, v); }
  uint16_t SpaceBefore() const { return LoadU16(bytes + 8); }
  void SetSpaceBefore(uint16_t v) { StoreU16(bytes + 8, v); }
  uint16_t SpaceAfter() const { return LoadU16(bytes + 10); }
  void SetSpaceAfter(uint16_t v) { StoreU16(bytes + 10, v); }
  uint16_t LineSpacing() const { return LoadU16(bytes + 12); }
  void SetLineSpacing(uint16_t v) { StoreU16(bytes + 12, v); }
  uint16_t BorderBits() const { return LoadU16(bytes + 14); }
  void SetBorderBits(uint16_t v) { StoreU16(bytes + 14, v); }
  uint16_t BorderWidth() const { return LoadU16(bytes + 16); }
  void SetBorderWidth(uint16_t v) { StoreU16(bytes + 16, v); }
  uint16_t BorderSpacing() const { return LoadU16(bytes + 18); }
  void SetBorderSpacing(uint16_t v) { StoreU16(bytes + 18, v); }

  uint8_t TabKind(uint32_t i) const { return bytes[20 + 3 * i]; }
  uint16_t TabPosition(uint32_t i) const { return LoadU16(bytes + 21 + 3 * i); }
  // Entries take three bytes: i = 13 fills bytes 59 to 61, and i = 14 would overwrite the
  // numbering kind at 62. The index is not checked, so callers must keep it below kTabStops.
  void SetTab(uint32_t i, uint8_t kind, uint16_t position) {
    bytes[20 + 3 * i] = kind;
    StoreU16(bytes + 21 + 3 * i, position);
  }

  // The numbering part (ParaNumberingRec), offsets relative to its start.
  uint8_t* Numbering() { return bytes + kNumberingOffset; }
  const uint8_t* Numbering() const { return bytes + kNumberingOffset; }
  uint16_t NumberingKind() const { return LoadU16(Numbering() + 0); }
  void SetNumberingKind(uint16_t v) { StoreU16(Numbering() + 0, v); }
};

static_assert(sizeof(ParaFormatRec) == ParaFormatRec::kSize);
