// Reading the host section records back: the header, the header and footer stories with their
// fixed-position objects, the columns and the page border of each section.
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "writer/export_records.h"

namespace {

constexpr uint32_t kSectionLengthsSize = 8;  // record length and header length
constexpr uint32_t kRecordFlagsOffset = 8;
constexpr uint32_t kSectionFlagsOffset = 38;
constexpr uint32_t kStorySourceOffset = 42;  // four u16, for the first four stories

// The stories before the columns block and their object lists, in the order they stand.
constexpr struct {
  uint32_t slot;
  uint16_t storyFlag;
  uint16_t objectFlag;
} kLeadingStories[] = {{kStoryHeader, 0x1, 0x100},
                       {kStoryFirstHeader, 0x2, 0x200},
                       {kStoryFooter, 0x4, 0x400},
                       {kStoryFirstFooter, 0x8, 0x800}};
// The left-page stories after the page border.
constexpr struct {
  uint32_t slot;
  uint16_t storyFlag;
  uint16_t objectFlag;
} kLeftStories[] = {{kStoryLeftHeader, 0x80, 0x10}, {kStoryLeftFooter, 0x8000, 0x20}};

// A part that runs past its record is a malformed document like any other read past its end.
[[noreturn]] void Overrun() { ThrowFilterError(FilterErrorCode::BadInput); }

SectionDescRec DefaultDescriptor() {
  SectionDescRec d;
  std::memset(&d, 0, sizeof d);
  StoreU32(d.header + 0, kSectionHeaderSize);
  StoreU32(d.header + 4, kSectionHeaderSize);
  for (uint32_t at = 14; at < 22; at += 2) StoreU16(d.header + at, 0xFFFF);  // header and footer distances
  for (uint32_t at = 30; at < 38; at += 2) StoreU16(d.header + at, 0xFFFF);  // margins
  return d;
}

// One record being read. Offsets are from the record's first byte and 64-bit. Reads are checked
// first against the record's own length, which lies inside the document.
class RecordReader {
 public:
  RecordReader(const uint8_t* record, uint64_t length, const uint8_t* documentEnd, CFDocStream& stream)
      : record_(record), length_(length), documentEnd_(documentEnd), stream_(stream) {}

  uint64_t Pos() const { return pos_; }
  uint64_t Left() const { return length_ - pos_; }
  const uint8_t* Here() const { return record_ + pos_; }
  void Skip(uint64_t bytes) {
    if (bytes > Left()) Overrun();
    pos_ += bytes;
  }
  uint16_t ReadU16() {
    if (Left() < 2) Overrun();
    uint16_t v = LoadU16(Here());
    pos_ += 2;
    return v;
  }
  // A packed text block; the view checks it against the document's end, the record's length here.
  const uint8_t* ReadBlock() {
    const uint8_t* block = Here();
    stream_.Open(block, documentEnd_);
    const uint64_t end = static_cast<uint64_t>(stream_.Directory().nextBlock - record_);
    if (end > length_) Overrun();
    pos_ = end;
    return block;
  }
  // A u16 count and that many FixedObjectRec.
  void ReadObjects(SectionStoryRef& story, uint32_t& total) {
    const uint32_t count = ReadU16();
    if (count == 0) return;
    story.firstObject = Here();
    story.objectCount = count;
    total += count;
    for (uint32_t i = 0; i < count; ++i) {
      if (Left() < kFixedObjectHeadSize) Overrun();
      const uint64_t extra = LoadU32(Here() + kFixedObjectLengthOffset);
      Skip(kFixedObjectHeadSize + extra);
    }
  }

 private:
  const uint8_t* record_;
  uint64_t length_;
  const uint8_t* documentEnd_;
  CFDocStream& stream_;
  uint64_t pos_ = 0;
};

}  // namespace

bool IsEmptyBlockRef(const uint8_t* reference) { return reference == nullptr || reference == EmptyPackedBlock.data(); }

const uint8_t* ParseSectionRecords(FVector<SectionDescRec>& descriptors, const uint8_t* data, const uint8_t* end,
                                   uint32_t count, CFDocStream& stream) {
  descriptors.clear();
  const uint8_t* p = data;
  for (uint32_t n = 0; n < count; ++n) {
    // The record's length first: the whole record must lie in the document before any of it is read.
    const uint64_t available = static_cast<uint64_t>(end - p);
    if (available < kSectionLengthsSize) ThrowFilterError(FilterErrorCode::BadInput);
    const uint64_t length = LoadU32(p + 0);
    const uint64_t headerLength = LoadU32(p + 4);
    if (length > available) ThrowFilterError(FilterErrorCode::BadInput);
    if (length < kSectionLengthsSize || headerLength > length) Overrun();

    SectionDescRec d = DefaultDescriptor();
    std::memcpy(d.header, p, headerLength < kSectionHeaderSize ? headerLength : kSectionHeaderSize);
    for (uint32_t i = 0; i < 4; ++i) d.stories[i].source = LoadU16(d.header + kStorySourceOffset + 2 * i);
    const uint16_t flags = LoadU16(d.header + kRecordFlagsOffset);

    RecordReader r(p, length, end, stream);
    r.Skip(headerLength);
    for (const auto& s : kLeadingStories)
      if (flags & s.storyFlag) d.stories[s.slot].block = r.ReadBlock();
    for (const auto& s : kLeadingStories)
      if (flags & s.objectFlag) r.ReadObjects(d.stories[s.slot], d.objectCount);

    if (r.Left() < kSectionColumnsSize) {
      // A record that ends before its columns: one column.
      StoreU16(d.columns + 0, 1);
      StoreU32(d.header + kSectionFlagsOffset, d.SectionFlags() | kSectionEqualColumns);
      descriptors.push_back(d);
      p += length;
      continue;
    }
    std::memcpy(d.columns, r.Here(), kSectionColumnsSize);
    r.Skip(kSectionColumnsSize);
    const uint64_t columns = d.ColumnCount();
    if ((flags & kSectionHasColumnWidths) && columns != 0) {
      d.columnWidths = r.Here();
      r.Skip(4 * columns);
    }
    if ((flags & kSectionHasColumnGaps) && columns >= 2) {
      d.columnGaps = r.Here();
      r.Skip(4 * (columns - 1));
    }
    if (flags & kSectionHasPageBorder) {
      if (r.Left() < kPageBorderSize) {
        // A border that does not fit is dropped with the rest of the record.
        StoreU16(d.header + kRecordFlagsOffset, static_cast<uint16_t>(flags & ~kSectionHasPageBorder));
        descriptors.push_back(d);
        p += length;
        continue;
      }
      d.pageBorder = r.Here();
      r.Skip(kPageBorderSize);
    }
    for (const auto& s : kLeftStories) {
      if (!(flags & s.storyFlag)) continue;
      d.stories[s.slot].source = r.ReadU16();
      if (d.stories[s.slot].source == 0) d.stories[s.slot].block = r.ReadBlock();
    }
    for (const auto& s : kLeftStories)
      if (flags & s.objectFlag) r.ReadObjects(d.stories[s.slot], d.objectCount);

    descriptors.push_back(d);
    p += length;
  }
  return p;
}
