// CFTextBlock: about 10000 characters of the document with everything that refers to positions in
// them, and the two run records that the host document carries for it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/buffer.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "reader/char_format.h"
#include "reader/content/picture.h"
#include "reader/content/shape_record.h"  // shapes: CFShape, ShapeAnchorRec
#include "reader/para_format.h"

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

// Records of the structured content, reduced to what the text block itself touches until their
// readers give them their full members.
// CFPicture (pictures and host object items) is declared with its concern.

class CFRecordWriter;
// Pictures and objects as host items, in the short form (20-byte heads, inline objects) or the
// frame form (60-byte heads, floating objects): their bytes, whether any of them carries an object
// value (its HostObjectExtRec), and their records; WritePictureIds fills the zeroed 42-byte
// HostObjectExtRec of each. Written through a writer that is checked against the sized record.
uint64_t GetPictureListSize(const CFPicture* first, const CFPicture* end, bool& anyNameNumber, bool frameForm);
void WritePictureList(CFRecordWriter& out, const CFPicture* first, const CFPicture* end, bool frameForm);
void WritePictureIds(CFRecordWriter& out, const CFPicture* first, const CFPicture* end);

class CFDocInfo;
class CFTextBlock;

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

// A hash of a block's format list, so that interning a format costs the same however many formats
// the block holds. Formats join the list through CFTextBlock's intern calls only; a list that has
// shrunk since (a format dropped as unused) is indexed again on the next call.
struct FormatIndex {
  FVector<uint16_t> slots;   // the 1-based format index, 0 for an empty slot; a power of two long
  FVector<uint64_t> hashes;  // the hash of each format the slots know, in the order of the list
  size_t indexed = 0;        // the formats the slots know
};

class CFTextBlock {
 public:
  static constexpr uint32_t kHeaderSize = 22;         // HostBlockHeaderRec
  static constexpr uint32_t kCodePageRecSize = 20;    // BlockCodePageRec
  static constexpr uint32_t kEmptyPackedSize = 246;   // EmptyPackedBlock
  static constexpr uint32_t kReservedChars = 65536;

  // Header counts, in the order of the header.
  enum Count { kRuns, kCharFormats, kParaRuns, kParaFormats, kPictures, kTables, kCellFormats, kFields };

  CFTextBlock() = default;
  CFTextBlock(const CFTextBlock&) = default;
  CFTextBlock(CFTextBlock&&) noexcept = default;
  CFTextBlock& operator=(const CFTextBlock&) = default;
  CFTextBlock& operator=(CFTextBlock&&) noexcept = default;
  ~CFTextBlock() = default;

  // Without reserve: the shape, header copy, field counts, code-page record, packed sizes and the
  // empty mark are reset. With reserve (a new block): room for a full block's text and lists.
  void Reset(bool reserve);
  // Empties the block; the record buffer stays when keepRecord is true.
  void Clear(bool keepRecord);
  // A block's first nested block is always a placeholder marked empty.
  void EnsureNestedBlock();

  // The 1-based index of the format in the block's list, added when it is not there yet.
  // The 1-based index of format in the block's list, added when it is not there. The formats of the
  // last two runs are looked at first; checked says how many of them the caller has already seen
  // not to hold it.
  uint16_t InternCharFormat(const CharFormatRec& format, size_t checked = 0);
  // Whether the 1-based index names a format of the list that is format.
  bool HoldsCharFormat(uint16_t index, const CharFormatRec& format) const {
    return index >= 1 && index <= charFormats_.size() && charFormats_[index - 1u] == format;
  }
  uint16_t InternParaFormat(const ParaFormatRec& format);

  // Gives the block its own numbered copy of every document string its records refer to.
  void LocalizeNames(const FVector<FWString>& strings);
  void MapNameRef(uint16_t& ref, const FVector<FWString>& strings, uint32_t count);

  // Sizing for the packed form; true when floating objects will be added later.
  bool ComputePackedSize();
  // Bytes of the block's names as packed (without their u16 count).
  uint64_t GetNameListSize() const;
  // Every table as a HostTableRec: its head, then its cells.
  void WriteTableRecords(CFRecordWriter& out) const;

  uint32_t TextLength() const { return static_cast<uint32_t>(text_.size()); }
  uint16_t HeaderCount(Count which) const { return LoadU16(header_ + 4 + 2 * which); }
  void SetHeaderCount(Count which, uint16_t v) { StoreU16(header_ + 4 + 2 * which, v); }
  uint16_t HeaderFlags() const { return LoadU16(header_ + 20); }
  void SetHeaderFlags(uint16_t v) { StoreU16(header_ + 20, v); }
  uint32_t HeaderLength() const { return LoadU32(header_ + 0); }
  void SetHeaderLength(uint32_t v) { StoreU32(header_ + 0, v); }
  uint32_t CodePage() const { return LoadU32(codePageRec_ + 16); }
  void SetCodePage(uint32_t v) { StoreU32(codePageRec_ + 16, v); }

  // Members, in order.
  CFBuffer record_;                       // the packed form
  CFShape shape_;                         // reset with the block
  FVector<ShapeAnchorRec> shapeAnchors_;
  FWString text_;                         // paragraph ends are 10; a finished block ends with one 0
  uint8_t header_[kHeaderSize] = {};      // HostBlockHeaderRec, filled when the block is finished
  FVector<TextRunRec> runs_;
  FVector<CharFormatRec> charFormats_;
  FVector<ParaRunRec> paraRuns_;
  FVector<ParaFormatRec> paraFormats_;
  FVector<CFPicture> pictures_;           // inline pictures and objects
  FVector<CFPicture> shapePictures_;
  FVector<CFTextBlock> nestedBlocks_;     // the text of the block's shapes; the first is a placeholder
  FVector<HostTableRec> tables_;
  FVector<CellFormatRec> cellFormats_;
  CFBuffer fieldRecords_[2];              // records of type 0, and of the other types
  uint32_t fieldRecordCounts_[2] = {};
  uint8_t codePageRec_[kCodePageRecSize] = {};
  FVector<SectionBreakRec> sectionBreaks_;
  FVector<FWString> names_;
  FVector<CFShape> shapes_;
  uint32_t packedSize_ = 0;
  uint32_t recordSize_ = 0;
  uint8_t emptyMark_ = 0;                 // packed as EmptyPackedBlock
  FormatIndex charFormatIndex_;           // of charFormats_, for blocks with many formats
  FormatIndex paraFormatIndex_;           // of paraFormats_
};
