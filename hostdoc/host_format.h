// Constants of the host document format shared by both directions.
#pragma once
#include <array>
#include <cstdint>

constexpr uint32_t kHostFormatVersion = 1800;
constexpr uint32_t kHostDocHeaderSize = 14;

// BEGIN transcribed layout constants (scripts/transcribe_host_format.py; edit the script, not these lines)

// Sizes of the records that a packed text block splits into a main part and an optional part.
constexpr uint32_t kTextRunRecSize = 38;
constexpr uint32_t kCharFormatRecSize = 130;
constexpr uint32_t kParaRunRecSize = 24;
constexpr uint32_t kParaFormatRecSize = 94;
constexpr uint32_t kCellFormatRecSize = 80;

// HostDocHeaderRec field offsets.
constexpr uint32_t kDocVersionOffset = 0;
constexpr uint32_t kDocBlockCountOffset = 2;
constexpr uint32_t kDocFirstBlockOffset = 4;
constexpr uint32_t kDocFixedObjectCountOffset = 8;
constexpr uint32_t kDocFixedObjectOffset = 10;

// FixedObjectRec: a fixed head plus the byte count in the head's u32 at the offset.
constexpr uint32_t kFixedObjectHeadSize = 36;
constexpr uint32_t kFixedObjectLengthOffset = 22;

// HostTextBlockRec: the count word, the text with its final 0, then HostBlockHeaderRec.
constexpr uint32_t kBlockCountWordSize = 4;
// High 16 bits of the count word for UTF-16 text; any other value means 8-bit text.
constexpr uint32_t kUtf16TextMarker = 2;
constexpr uint32_t kHostBlockHeaderSize = 22;
constexpr uint32_t kBlockRestLengthOffset = 0;
constexpr uint32_t kBlockRunCountOffset = 4;
constexpr uint32_t kBlockCharFormatCountOffset = 6;
constexpr uint32_t kBlockParaRunCountOffset = 8;
constexpr uint32_t kBlockParaFormatCountOffset = 10;
constexpr uint32_t kBlockObjectCountOffset = 12;
constexpr uint32_t kBlockTableCountOffset = 14;
constexpr uint32_t kBlockCellFormatCountOffset = 16;
constexpr uint32_t kBlockFieldCountOffset = 18;
constexpr uint32_t kBlockFlagsOffset = 20;
constexpr uint32_t kEmptyPackedBlockSize = 246;

// Main parts A to H, always present in this order; bytes per element.
constexpr uint32_t kRunPartSize = 20;
constexpr uint32_t kCharFormatPartSize = 50;
constexpr uint32_t kParaRunPartSize = 6;
constexpr uint32_t kParaFormatPartSize = 62;
constexpr uint32_t kObjectHeadSize = 20;
constexpr uint32_t kObjectLengthOffset = 16;
constexpr uint32_t kTableHeadSize = 12;
constexpr uint32_t kTableCellSize = 18;
constexpr uint32_t kTableRowsOffset = 0;
constexpr uint32_t kTableColumnsOffset = 2;
constexpr uint32_t kCellFormatPartSize = 28;
constexpr uint32_t kFieldHeadSize = 14;
constexpr uint32_t kFieldLengthOffset = 10;

// Optional parts, present only when their flag is set, in ascending flag order.
constexpr uint16_t kBlockFlagCharFormatFaces = 0x1;
constexpr uint32_t kCharFormatFacePartSize = 80;
constexpr uint16_t kBlockFlagCodePage = 0x2;
constexpr uint32_t kBlockCodePageRecSize = 20;
constexpr uint16_t kBlockFlagNumbering = 0x4;
constexpr uint32_t kParaNumberingPartSize = 32;
constexpr uint16_t kBlockFlagRunStyles = 0x8;
constexpr uint32_t kRunStylePartSize = 18;
constexpr uint16_t kBlockFlagParaRunStyles = 0x10;
constexpr uint32_t kParaRunStylePartSize = 18;
constexpr uint16_t kBlockFlagTableList2 = 0x20;
constexpr uint16_t kBlockFlagFrames = 0x40;
constexpr uint32_t kFrameHeadSize = 60;
constexpr uint32_t kFrameLengthOffset = 56;
constexpr uint16_t kBlockFlagSectionMarks = 0x80;
constexpr uint32_t kSectionBreakRecSize = 22;
constexpr uint16_t kBlockFlagNames = 0x100;
constexpr uint16_t kBlockFlagObjectExt = 0x200;
constexpr uint32_t kObjectExtRecSize = 42;
constexpr uint16_t kBlockFlagCellFormatExt = 0x400;
constexpr uint32_t kCellFormatExtPartSize = 52;
constexpr uint16_t kBlockFlagTableList3 = 0x800;
// Offset of the u32 code page in BlockCodePageRec.
constexpr uint32_t kBlockCodePageOffset = 16;

// END transcribed layout constants

// Optional parts 0x20, 0x40, 0x80, 0x100 and 0x800 begin with a u16 element count.
constexpr uint32_t kCountedPartCountSize = 2;
// Flag bits that select an optional part; 0x1000 to 0x8000 carry nothing.
constexpr uint16_t kBlockFlagsWithParts = 0x0FFF;

namespace host_format_detail {
constexpr void Put16(std::array<uint8_t, kEmptyPackedBlockSize>& b, uint32_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
constexpr void Put32(std::array<uint8_t, kEmptyPackedBlockSize>& b, uint32_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
constexpr std::array<uint8_t, kEmptyPackedBlockSize> MakeEmptyPackedBlock() {
  std::array<uint8_t, kEmptyPackedBlockSize> b{};
  Put32(b, 0, kUtf16TextMarker << 16);  // UTF-16, no characters; the final 0 at offset 4
  constexpr uint32_t header = kBlockCountWordSize + 2;
  Put32(b, header + kBlockRestLengthOffset, kEmptyPackedBlockSize - header - 4);
  for (uint32_t count = 0; count < 4; ++count) Put16(b, header + kBlockRunCountOffset + 2 * count, 1);
  Put16(b, header + kBlockFlagsOffset, kBlockFlagCharFormatFaces);
  // The run: format 1 from position 1, empty; text colour and background not set.
  constexpr uint32_t run = header + kHostBlockHeaderSize;
  Put16(b, run + 0, 1);
  Put16(b, run + 2, 1);
  Put32(b, run + 8, 0x40000000);
  Put32(b, run + 16, 0x50000000);
  // The character format: 10 pt Arial, normal weight, proof quality, variable pitch swiss.
  constexpr uint32_t format = run + kRunPartSize;
  Put16(b, format + 0, static_cast<uint16_t>(-200));
  Put16(b, format + 8, 400);
  b[format + 16] = 2;
  b[format + 17] = 0x12;
  constexpr char face[] = "Arial";
  for (uint32_t i = 0; i + 1 < sizeof face; ++i) b[format + 18 + i] = static_cast<uint8_t>(face[i]);
  // The paragraph run and its format: single spacing and a tab stop every 1134 twips.
  constexpr uint32_t paraRun = format + kCharFormatPartSize;
  Put16(b, paraRun + 0, 1);
  Put16(b, paraRun + 2, 1);
  Put16(b, paraRun + 4, 1);
  constexpr uint32_t para = paraRun + kParaRunPartSize;
  Put16(b, para + 12, 100);
  for (uint32_t k = 1; k <= 14; ++k) {
    b[para + 20 + 3 * (k - 1)] = 1;
    Put16(b, para + 21 + 3 * (k - 1), static_cast<uint16_t>(1134 * k));
  }
  // The character format's second part: 16 reserved bytes, then the UTF-16 face.
  constexpr uint32_t faces = para + kParaFormatPartSize;
  for (uint32_t i = 0; i + 1 < sizeof face; ++i) Put16(b, faces + 16 + 2 * i, static_cast<uint16_t>(face[i]));
  return b;
}
}  // namespace host_format_detail

// The packed block that stands for an empty story. Its address is a marker too: a story that refers
// to this very constant is an empty slot, while a copy of its bytes is read like any other block.
inline constexpr std::array<uint8_t, kEmptyPackedBlockSize> EmptyPackedBlock = host_format_detail::MakeEmptyPackedBlock();
static_assert(kEmptyPackedBlockSize ==
              kBlockCountWordSize + 2 + kHostBlockHeaderSize + kRunPartSize + kCharFormatPartSize + kParaRunPartSize +
                  kParaFormatPartSize + kCharFormatFacePartSize);
