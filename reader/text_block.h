// CFTextBlock: about 10000 characters of the document with everything that refers to positions in
// them, while the import builds it; its records are the host document's (hostdoc/).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/buffer.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "hostdoc/char_format.h"
#include "hostdoc/para_format.h"
#include "hostdoc/text_block_records.h"
#include "reader/content/picture.h"
#include "reader/content/shape_record.h"  // shapes: CFShape, ShapeAnchorRec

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
