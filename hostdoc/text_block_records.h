// The records of a packed text block that both directions read and write: character runs,
// paragraph runs, section-break marks, and tables with their cells and cell formats.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/heap.h"
#include "common/little_endian.h"

// A character run: 38 bytes, kept as the bytes the host document carries (bytes 0..19 and 20..37
// are packed apart), so that runs compare as bytes.
struct TextRunRec {
  static constexpr uint32_t kSize = 38;
  static constexpr uint32_t kAttributesOffset = 6;  // bytes 6..37: everything but format and range
  static constexpr uint32_t kNoTextColor = 0x40000000;
  static constexpr uint32_t kNoBackColor = 0x50000000;

  uint8_t bytes[kSize];

  void Clear() { std::memset(bytes, 0, kSize); }
  // The same format and the same bytes 6 to 37: the two runs may be one.
  bool SameAttributes(const TextRunRec& o) const { return FormatIndex() == o.FormatIndex() && SameAttributesApartFromFormat(o); }
  bool SameAttributesApartFromFormat(const TextRunRec& o) const {
    return std::memcmp(bytes + kAttributesOffset, o.bytes + kAttributesOffset, kSize - kAttributesOffset) == 0;
  }

  uint16_t FormatIndex() const { return LoadU16(bytes + 0); }  // 1-based
  void SetFormatIndex(uint16_t v) { StoreU16(bytes + 0, v); }
  uint16_t Start() const { return LoadU16(bytes + 2); }  // 1-based
  void SetStart(uint16_t v) { StoreU16(bytes + 2, v); }
  uint16_t Length() const { return LoadU16(bytes + 4); }  // 0: an empty run that marks a point
  void SetLength(uint16_t v) { StoreU16(bytes + 4, v); }
  int16_t BaselineOffset() const { return LoadI16(bytes + 6); }
  void SetBaselineOffset(int16_t v) { StoreI16(bytes + 6, v); }
  uint32_t TextColor() const { return LoadU32(bytes + 8); }
  void SetTextColor(uint32_t v) { StoreU32(bytes + 8, v); }
  uint16_t FieldId() const { return LoadU16(bytes + 12); }
  void SetFieldId(uint16_t v) { StoreU16(bytes + 12, v); }
  uint8_t FieldFlags() const { return bytes[14]; }
  void SetFieldFlags(uint8_t v) { bytes[14] = v; }
  uint8_t FieldType() const { return bytes[15]; }
  void SetFieldType(uint8_t v) { bytes[15] = v; }
  uint32_t BackColor() const { return LoadU32(bytes + 16); }
  void SetBackColor(uint32_t v) { StoreU32(bytes + 16, v); }
  uint16_t StyleId() const { return LoadU16(bytes + 20); }
  void SetStyleId(uint16_t v) { StoreU16(bytes + 20, v); }

  // The last position the run covers; an empty run's is its start.
  uint32_t End() const { return Length() == 0 ? Start() : uint32_t(Start()) + Length() - 1; }
};

// A paragraph run: 24 bytes (bytes 0..5 and 6..23 are packed apart).
struct ParaRunRec {
  static constexpr uint32_t kSize = 24;

  uint8_t bytes[kSize];

  void Clear() { std::memset(bytes, 0, kSize); }

  uint16_t FormatIndex() const { return LoadU16(bytes + 0); }  // 1-based
  void SetFormatIndex(uint16_t v) { StoreU16(bytes + 0, v); }
  uint16_t Start() const { return LoadU16(bytes + 2); }
  void SetStart(uint16_t v) { StoreU16(bytes + 2, v); }
  uint16_t End() const { return LoadU16(bytes + 4); }  // the paragraph mark, or the block's final 0
  void SetEnd(uint16_t v) { StoreU16(bytes + 4, v); }
  uint16_t StyleId() const { return LoadU16(bytes + 6); }
  void SetStyleId(uint16_t v) { StoreU16(bytes + 6, v); }
};

// A section-break mark: where a stretch of one section ends in the block (22 bytes).
struct SectionBreakRec {
  static constexpr uint32_t kSize = 22;

  uint8_t bytes[kSize];

  void Clear() { std::memset(bytes, 0, kSize); }

  uint16_t Section() const { return LoadU16(bytes + 0); }  // 1-based number of the section it ends
  void SetSection(uint16_t v) { StoreU16(bytes + 0, v); }
  uint16_t Start() const { return LoadU16(bytes + 2); }
  void SetStart(uint16_t v) { StoreU16(bytes + 2, v); }
  uint16_t End() const { return LoadU16(bytes + 4); }
  void SetEnd(uint16_t v) { StoreU16(bytes + 4, v); }
};

// One cell of a host table: u16 start, u16 end (a start above the end: empty), i32 left edge,
// i32 width, u16 1-based cell-format index, u16 cell flags (1 continues the merge of its left
// neighbour, 2 continues the cell above, 4 continued to the right), u16 reserved.
struct TableCellRec {
  static constexpr uint32_t kSize = 18;
  uint8_t bytes[kSize] = {};

  uint16_t Start() const { return LoadU16(bytes + 0); }
  uint16_t End() const { return LoadU16(bytes + 2); }
  int32_t Left() const { return LoadI32(bytes + 4); }
  int32_t Width() const { return LoadI32(bytes + 8); }
  uint16_t FormatIndex() const { return LoadU16(bytes + 12); }
  uint16_t Flags() const { return LoadU16(bytes + 14); }
};

// A host table: u16 rows, u16 columns and 8 reserved bytes, then rows x columns cells row by row.
struct HostTableRec {
  static constexpr uint32_t kHeadSize = 12;
  uint8_t head[kHeadSize] = {};
  FVector<TableCellRec> cells;

  uint16_t Rows() const { return LoadU16(head + 0); }
  uint16_t Columns() const { return LoadU16(head + 2); }
};

// A cell format: i16 border widths left, top, right, bottom; i16 paddings in the same order (net
// of the side borders); u32 background (0x50000000 none); u8 vertical alignment; u8 row flags;
// u16 row height; 8 reserved bytes; u32 border colours left, top, right, bottom (0x40000000 not
// set); 32 reserved bytes. Bytes 0..27 and 28..79 are packed apart.
struct CellFormatRec {
  static constexpr uint32_t kSize = 80;
  static constexpr uint32_t kBorderOffset = 0;
  static constexpr uint32_t kPaddingOffset = 8;
  static constexpr uint32_t kBackgroundOffset = 16;
  static constexpr uint32_t kVertAlignOffset = 20;
  static constexpr uint32_t kRowFlagsOffset = 21;
  static constexpr uint32_t kHeightOffset = 22;
  static constexpr uint32_t kBorderColorOffset = 32;
  uint8_t bytes[kSize] = {};

  int16_t Border(int side) const { return LoadI16(bytes + kBorderOffset + 2 * side); }
  int16_t Padding(int side) const { return LoadI16(bytes + kPaddingOffset + 2 * side); }
  uint32_t Background() const { return LoadU32(bytes + kBackgroundOffset); }
  uint32_t BorderColor(int side) const { return LoadU32(bytes + kBorderColorOffset + 4 * side); }
};
