// A finished text block in its packed form (HostTextBlockRec): sizing it, so that its record buffer
// is allocated once at its exact size, and writing it part by part in the order readers walk it.
//
// Sizing and packing are two walks over the same lists. Both take their counts from the lists
// themselves, every count is checked against the width of its 16-bit field before anything is
// written, and the writer refuses any byte beyond the size that sizing gave: a disagreement ends
// the import with an internal error instead of writing past the record or packing a block whose
// header does not describe its parts.
#include <bit>
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "reader/import.h"
#include "reader/record_writer.h"

namespace {

constexpr uint64_t kMaxCount16 = 0xFFFF;
// Optional parts that packing never writes: table list 2 is not the import's, and floating frames
// are inserted into the packed block later, with their flag.
constexpr uint16_t kFlagsNotPacked = kBlockFlagTableList2 | kBlockFlagFrames;

[[noreturn]] void Inconsistent() { ThrowFilterError(FilterErrorCode::Internal); }

uint16_t Count16(uint64_t count) {
  if (count > kMaxCount16) Inconsistent();
  return static_cast<uint16_t>(count);
}

// A name is packed up to its first 0: readers end it there, so a 0 inside it would shift every
// name and part after it.
size_t PackedNameLength(const FWString& name) {
  size_t zero = name.find(char16_t(0));
  return zero == FWString::npos ? name.size() : zero;
}

uint64_t FieldBytes(const CFTextBlock& block) {
  return uint64_t(block.fieldRecords_[0].Length()) + block.fieldRecords_[1].Length();
}

uint64_t FieldCount(const CFTextBlock& block) {
  return uint64_t(block.fieldRecordCounts_[0]) + block.fieldRecordCounts_[1];
}

// The invariants that readers rely on and the counts of the header, from the lists; the header
// copy takes the counts (table list 3 keeps F at 0 when the block is packed).
void CheckAndCount(CFTextBlock& b) {
  if (b.runs_.empty() || b.charFormats_.empty() || b.paraRuns_.empty() || b.paraFormats_.empty()) Inconsistent();
  // A finished block's text ends with its 0, and N is a 16-bit count.
  if (b.text_.empty() || b.text_.back() != 0) Inconsistent();
  Count16(b.text_.size() - 1);
  b.SetHeaderCount(CFTextBlock::kRuns, Count16(b.runs_.size()));
  b.SetHeaderCount(CFTextBlock::kCharFormats, Count16(b.charFormats_.size()));
  b.SetHeaderCount(CFTextBlock::kParaRuns, Count16(b.paraRuns_.size()));
  b.SetHeaderCount(CFTextBlock::kParaFormats, Count16(b.paraFormats_.size()));
  b.SetHeaderCount(CFTextBlock::kPictures, Count16(b.pictures_.size()));
  b.SetHeaderCount(CFTextBlock::kTables, Count16(b.tables_.size()));
  b.SetHeaderCount(CFTextBlock::kCellFormats, Count16(b.cellFormats_.size()));
  b.SetHeaderCount(CFTextBlock::kFields, Count16(FieldCount(b)));
  if (!b.tables_.empty() && b.cellFormats_.empty()) Inconsistent();
  for (const HostTableRec& table : b.tables_) {
    const uint64_t cells = uint64_t(table.Rows()) * table.Columns();
    if (cells == 0 || cells != table.cells.size()) Inconsistent();
  }
  const uint16_t flags = b.HeaderFlags();
  if ((flags & kBlockFlagSectionMarks) && b.sectionBreaks_.empty()) Inconsistent();
  Count16(b.sectionBreaks_.size());
  Count16(b.names_.size());
}

// The bytes of the header's length field: everything after it to the end of the packed parts.
uint64_t RestLength(const CFTextBlock& b, uint64_t inlineObjectBytes) {
  const uint64_t A = b.runs_.size(), B = b.charFormats_.size(), C = b.paraRuns_.size(), D = b.paraFormats_.size();
  const uint64_t E = b.pictures_.size(), G = b.cellFormats_.size();
  uint64_t cells = 0;
  for (const HostTableRec& table : b.tables_) cells += table.cells.size();
  const uint16_t flags = b.HeaderFlags();

  uint64_t L = kHostBlockHeaderSize - 4;
  L += kRunPartSize * A;
  L += (kCharFormatPartSize + kCharFormatFacePartSize) * B;  // the second parts are always written
  L += kParaRunPartSize * C + kParaFormatPartSize * D;
  L += inlineObjectBytes;
  L += kTableHeadSize * uint64_t(b.tables_.size()) + kTableCellSize * cells;
  L += kCellFormatPartSize * G;
  L += FieldBytes(b);
  if (flags & kBlockFlagTableList3) L += kCountedPartCountSize;
  if (flags & kBlockFlagCodePage) L += kBlockCodePageRecSize;
  if (flags & kBlockFlagNumbering) L += kParaNumberingPartSize * D;
  if (flags & kBlockFlagRunStyles) L += kRunStylePartSize * A;
  if (flags & kBlockFlagParaRunStyles) L += kParaRunStylePartSize * C;
  if (flags & kBlockFlagSectionMarks) L += kCountedPartCountSize + kSectionBreakRecSize * uint64_t(b.sectionBreaks_.size());
  if (flags & kBlockFlagNames) L += kCountedPartCountSize + b.GetNameListSize();
  if (flags & kBlockFlagObjectExt) L += kObjectExtRecSize * E;
  if (flags & kBlockFlagCellFormatExt) L += kCellFormatExtPartSize * G;
  return L;
}

const CFPicture* Begin(const FVector<CFPicture>& list) { return list.data(); }
const CFPicture* End(const FVector<CFPicture>& list) { return list.data() + list.size(); }

}  // namespace

uint64_t CFTextBlock::GetNameListSize() const {
  uint64_t bytes = 0;
  for (const FWString& name : names_) bytes += 2 * uint64_t(PackedNameLength(name)) + 2;
  return bytes;
}

void CFTextBlock::WriteTableRecords(CFRecordWriter& out) const {
  for (const HostTableRec& table : tables_) {
    if (uint64_t(table.Rows()) * table.Columns() != table.cells.size() || table.cells.empty()) Inconsistent();
    out.Put(table.head, kTableHeadSize);
    for (const TableCellRec& cell : table.cells) out.Put(cell.bytes, kTableCellSize);
  }
}

bool CFTextBlock::ComputePackedSize() {
  if (emptyMark_) {
    packedSize_ = recordSize_ = kEmptyPackedBlockSize;
    return false;
  }
  CheckAndCount(*this);
  // Packing writes the formats' second parts always and never the parts of table list 2 and of
  // floating frames: the flags say exactly what is written.
  SetHeaderFlags(static_cast<uint16_t>((HeaderFlags() | kBlockFlagCharFormatFaces) & ~kFlagsNotPacked));

  bool needsObjectExt = false;
  uint64_t inlineObjectBytes = 0;
  if (!pictures_.empty()) inlineObjectBytes = GetPictureListSize(Begin(pictures_), End(pictures_), needsObjectExt, false);

  bool needsFrames = false;
  uint64_t frameBytes = 0;
  if (!shapePictures_.empty()) {
    bool unused = false;
    frameBytes = GetPictureListSize(Begin(shapePictures_), End(shapePictures_), unused, true);
    needsFrames = true;
  }
  for (const CFShape& shape : shapes_) {
    if (shape.kind != 0 || (shape.flags & CFShape::kFlagKept)) continue;
    frameBytes += shape.GetTextBoxRecordSize(nestedBlocks_, needsFrames, needsObjectExt);
  }
  if (needsObjectExt && !pictures_.empty()) SetHeaderFlags(static_cast<uint16_t>(HeaderFlags() | kBlockFlagObjectExt));

  const uint64_t rest = RestLength(*this, inlineObjectBytes);
  const uint64_t packed = rest + 2 * uint64_t(text_.size()) + kBlockCountWordSize + 4;
  const uint64_t finalSize = packed + frameBytes + (needsFrames ? kCountedPartCountSize : 0);
  if (finalSize > UINT32_MAX) Inconsistent();
  SetHeaderLength(static_cast<uint32_t>(rest));
  packedSize_ = static_cast<uint32_t>(packed);
  recordSize_ = static_cast<uint32_t>(finalSize);
  return needsFrames;
}

void CFImport::PackTextBlock(CFTextBlock& block, bool release) {
  if (block.emptyMark_) {
    block.record_.Release();
    std::memcpy(block.record_.Resize(kEmptyPackedBlockSize), EmptyPackedBlock.data(), kEmptyPackedBlockSize);
    if (release) {
      block.Clear(true);
      // Still the placeholder of an empty story: packing it again gives the same bytes.
      block.emptyMark_ = 1;
      block.packedSize_ = kEmptyPackedBlockSize;
    }
    return;
  }

  block.record_.Release();
  uint8_t* data = block.record_.Resize(block.packedSize_, CFBuffer::kZeroFill);
  WritePackedBlock(block, data);

  if (!block.shapeAnchors_.empty()) ConvertParagraphShapes(block);
  if (release) block.Clear(true);
}

void CFImport::WritePackedBlock(CFTextBlock& block, uint8_t* data) {
  // The counts and invariants as sizing saw them; a block changed since is not packed.
  const uint16_t flags = block.HeaderFlags();
  CheckAndCount(block);
  // The record is exactly the header's length field plus what precedes it, so that filling the
  // record exactly also makes the length field exact.
  if (!(flags & kBlockFlagCharFormatFaces) ||
      block.packedSize_ != uint64_t(block.HeaderLength()) + 2 * uint64_t(block.text_.size()) + kBlockCountWordSize + 4)
    Inconsistent();
  const bool listThree = !block.tables_.empty() && (flags & kBlockFlagTableList3);
  if (listThree) block.SetHeaderCount(CFTextBlock::kTables, 0);

  CFRecordWriter out(data, block.packedSize_);

  // Count word and UTF-16 text with its final 0.
  const uint64_t chars = block.text_.size();
  out.U32(static_cast<uint32_t>(chars - 1) | (kUtf16TextMarker << 16));
  uint8_t* text = out.Take(2 * chars);
  if constexpr (std::endian::native == std::endian::little) {
    // The units are already in the order the record keeps them in.
    std::memcpy(text, block.text_.data(), static_cast<size_t>(2 * chars));
  } else {
    for (uint64_t i = 0; i < chars; ++i) StoreU16(text + 2 * i, block.text_[i]);
  }

  out.Put(block.header_, kHostBlockHeaderSize);

  // Main parts A to H.
  for (const TextRunRec& run : block.runs_) out.Put(run.bytes, kRunPartSize);
  for (const CharFormatRec& format : block.charFormats_) out.Put(format.bytes, kCharFormatPartSize);
  for (const ParaRunRec& run : block.paraRuns_) out.Put(run.bytes, kParaRunPartSize);
  for (const ParaFormatRec& format : block.paraFormats_) out.Put(format.bytes, kParaFormatPartSize);
  if (!block.pictures_.empty()) WritePictureList(out, Begin(block.pictures_), End(block.pictures_), false);
  if (!block.tables_.empty() && !listThree) block.WriteTableRecords(out);
  for (const CellFormatRec& format : block.cellFormats_) out.Put(format.bytes, kCellFormatPartSize);
  for (int i = 0; i < 2; ++i) out.Put(block.fieldRecords_[i].Data(), block.fieldRecords_[i].Length());

  // Optional parts in the order of their flags.
  for (const CharFormatRec& format : block.charFormats_)
    out.Put(format.bytes + kCharFormatPartSize, kCharFormatFacePartSize);
  if (flags & kBlockFlagCodePage) out.Put(block.codePageRec_, kBlockCodePageRecSize);
  if (flags & kBlockFlagNumbering)
    for (const ParaFormatRec& format : block.paraFormats_)
      out.Put(format.bytes + kParaFormatPartSize, kParaNumberingPartSize);
  if (flags & kBlockFlagRunStyles)
    for (const TextRunRec& run : block.runs_) out.Put(run.bytes + kRunPartSize, kRunStylePartSize);
  if (flags & kBlockFlagParaRunStyles)
    for (const ParaRunRec& run : block.paraRuns_) out.Put(run.bytes + kParaRunPartSize, kParaRunStylePartSize);
  if (flags & kBlockFlagSectionMarks) {
    out.U16(static_cast<uint16_t>(block.sectionBreaks_.size()));
    for (const SectionBreakRec& mark : block.sectionBreaks_) out.Put(mark.bytes, kSectionBreakRecSize);
  }
  if (flags & kBlockFlagNames) {
    out.U16(static_cast<uint16_t>(block.names_.size()));
    for (const FWString& name : block.names_) {
      const size_t length = PackedNameLength(name);
      uint8_t* at = out.Take(2 * uint64_t(length) + 2);
      for (size_t i = 0; i < length; ++i) StoreU16(at + 2 * i, name[i]);
      StoreU16(at + 2 * length, 0);
    }
  }
  if ((flags & kBlockFlagObjectExt) && !block.pictures_.empty()) {
    const uint64_t bytes = kObjectExtRecSize * uint64_t(block.pictures_.size());
    uint8_t* at = out.Take(bytes);
    std::memset(at, 0, static_cast<size_t>(bytes));
    CFRecordWriter ids(at, bytes);
    WritePictureIds(ids, Begin(block.pictures_), End(block.pictures_));
  }
  if (flags & kBlockFlagCellFormatExt)
    for (const CellFormatRec& format : block.cellFormats_)
      out.Put(format.bytes + kCellFormatPartSize, kCellFormatExtPartSize);
  if (flags & kBlockFlagTableList3) {
    out.U16(static_cast<uint16_t>(block.tables_.size()));
    block.WriteTableRecords(out);
  }
  out.Finish();
}
