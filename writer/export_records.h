// The records the writer builds from the host document before it writes anything: the page layout,
// the default tab stops, the parsed section records and the style table entries.
#pragma once
#include <cstdint>

#include "common/heap.h"
#include "common/little_endian.h"
#include "hostdoc/doc_stream.h"

// The page the text is laid out on, in twips.
struct PageLayoutRec {
  uint32_t width;
  uint32_t height;
  uint32_t left;
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
};

// One default tab stop: its kind (as in the paragraph format's tab stops) and position.
struct DefaultTabStop {
  uint8_t kind;
  uint16_t position;
};

constexpr uint32_t kDefaultTabStops = 14;
constexpr uint32_t kDefaultTabWidth = 1134;
// The position of a tab slot that holds no stop.
constexpr uint16_t kTabFillerPosition = 32767;
constexpr uint8_t kTabKindLeft = 1;

// The story slots of a section, in the order the descriptor keeps them.
constexpr uint32_t kStoryHeader = 0;
constexpr uint32_t kStoryFirstHeader = 1;
constexpr uint32_t kStoryFooter = 2;
constexpr uint32_t kStoryFirstFooter = 3;
constexpr uint32_t kStoryLeftHeader = 4;
constexpr uint32_t kStoryLeftFooter = 5;
constexpr uint32_t kSectionStories = 6;

constexpr uint32_t kSectionHeaderSize = 50;
constexpr uint32_t kSectionColumnsSize = 28;
constexpr uint32_t kPageBorderSize = 44;

// Record flags of a section record (the u16 at offset 8 of its header).
constexpr uint16_t kSectionHasPageBorder = 0x4000;
constexpr uint16_t kSectionHasColumnWidths = 0x1000;
constexpr uint16_t kSectionHasColumnGaps = 0x2000;
// Any header or footer story.
constexpr uint16_t kSectionStoryFlags = 0x808F;
// Section flag (offset 38): one column, or columns of equal width.
constexpr uint32_t kSectionEqualColumns = 0x20;

// One header or footer story of a section as the section record holds it.
struct SectionStoryRef {
  const uint8_t* block;        // its HostTextBlockRec; null when absent
  const uint8_t* firstObject;  // its first FixedObjectRec; null when none
  uint32_t objectCount;
  uint32_t source;  // the 1-based section whose story this one shows; 0 = its own
};

// One parsed section record. The pointers point into the host document.
struct SectionDescRec {
  uint8_t header[kSectionHeaderSize];  // the record's header; fields it does not reach keep their defaults
  SectionStoryRef stories[kSectionStories];
  uint32_t objectCount;  // fixed-position objects of all its stories
  uint8_t columns[kSectionColumnsSize];
  const uint8_t* columnWidths;  // u32 per column; null when absent
  const uint8_t* columnGaps;    // u32 per column but the last; null when absent
  const uint8_t* pageBorder;    // PageBorderRec; null when absent

  uint32_t RecordLength() const { return LoadU32(header + 0); }
  uint32_t HeaderLength() const { return LoadU32(header + 4); }
  uint16_t RecordFlags() const { return LoadU16(header + 8); }
  uint32_t SectionFlags() const { return LoadU32(header + 38); }
  uint16_t ColumnCount() const { return LoadU16(columns + 0); }
  // The page border's options (2 around the header, 4 around the footer, ...); 0 without a border.
  uint32_t PageBorderOptions() const { return pageBorder == nullptr ? 0 : LoadU32(pageBorder + 34); }
};

// One entry of the export's style table.
struct ExportStyleRec {
  const uint8_t* record;  // the style's HostStyleRec
  uint8_t paraData[62];   // paragraph styles: the record's 62 paragraph bytes
  uint16_t propertyMask;  // the record's property mask, limited to 0x1FF
  uint32_t styleKind;     // 483 "s", 119 "cs", 0 not written
  uint32_t rtfNumber;
  uint32_t listOverride;
  uint32_t listLevel;
};

constexpr uint32_t kHostStyleHeadSize = 274;
constexpr uint32_t kHostStyleNameBytesOffset = 246;
constexpr uint32_t kHostStyleMaskOffset = 248;
constexpr uint16_t kStylePropertyMask = 0x1FF;

// True when the document information of T bytes at header holds together: its header, texts and
// string block fit in T, and so does every style record. The caller makes sure T bytes are there.
bool IsValidDocInfoBlock(const uint8_t* header, uint64_t total);

// Parses count section records from data; every read stays before end. Fills descriptors and
// returns the position after the last record. A record that does not fit in the document is
// malformed input (CFError 1), and so are parts that overrun their own record.
const uint8_t* ParseSectionRecords(FVector<SectionDescRec>& descriptors, const uint8_t* data, const uint8_t* end,
                                   uint32_t count, CFDocStream& stream);

// True for a missing story and for the program's own empty block, which marks a slot as empty; a
// block of the host document is never empty by this test.
bool IsEmptyBlockRef(const uint8_t* reference);
