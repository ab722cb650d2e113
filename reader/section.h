// CFSection: the properties of one section while the document is read, its six header and footer
// story slots, and the host parts (SectionHeaderRec, SectionColumnsRec, PageBorderRec) that become
// its HostSectionRec when the document is written.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "reader/section_tables.h"
#include "reader/text_block.h"

class CFRecordWriter;

class CFSection {
 public:
  // Story slots (kStorySlots gives their words and flags).
  static constexpr int kSlotCount = 6;
  static constexpr int kLeftHeader = 0;
  static constexpr int kHeader = 1;
  static constexpr int kLeftFooter = 2;
  static constexpr int kFooter = 3;
  static constexpr int kFirstHeader = 4;
  static constexpr int kFirstFooter = 5;

  // Section flags while the document is read.
  static constexpr uint32_t kTitlePage = 0x1;         // "titlepg"
  static constexpr uint32_t kEqualColumns = 0x2;
  static constexpr uint32_t kLineBetween = 0x4;       // "linebetcol"
  static constexpr uint32_t kRestartNumbering = 0x8;
  static constexpr uint32_t kBreakAtPosition = 0x10;  // a page-kind break was placed in the text
  static constexpr uint32_t kLandscape = 0x20;

  // Break kinds.
  static constexpr uint32_t kBreakNone = 0;
  static constexpr uint32_t kBreakColumn = 1;
  static constexpr uint32_t kBreakPage = 2;
  static constexpr uint32_t kBreakEvenPage = 3;
  static constexpr uint32_t kBreakOddPage = 4;

  // The host parts.
  static constexpr uint32_t kHeaderRecSize = 50;
  static constexpr uint32_t kColumnsRecSize = 28;
  static constexpr uint32_t kPageBorderRecSize = 44;
  static constexpr uint32_t kNotSetColor = 0x40000000u;

  // Columns travel in 16 bits and each brings 8 bytes of widths and gaps; far more than any page
  // holds, and small enough that no input can ask for much memory with them.
  static constexpr uint32_t kMaxColumns = 100;

  CFSection() { Reset(); }
  CFSection(const CFSection& other) = default;
  CFSection& operator=(const CFSection& other) = default;
  ~CFSection() = default;

  // The properties and the host parts at their start values; the column lists, the story slots and
  // the object lists stay.
  void Reset();
  // The page border of a new section: size 44, colours not set, the rest 0.
  void ResetPageBorder();
  // Empties the story slots and object lists and forgets which stories the section has.
  void ClearStories();
  // Builds the host part of a committed section (the document's page-border options: 2, 4).
  void Finish(uint32_t documentBorderOptions);
  // The column widths, then (two columns or more) the gaps after each but the last.
  void WriteColumns(CFRecordWriter& out) const;

  // SectionHeaderRec fields that settling the stories changes.
  uint32_t RecordLength() const { return LoadU32(header + 0); }
  void SetRecordLength(uint32_t v) { StoreU32(header + 0, v); }
  uint16_t RecordFlags() const { return LoadU16(header + 8); }
  void SetRecordFlags(uint16_t v) { StoreU16(header + 8, v); }
  uint32_t SectionFlags() const { return LoadU32(header + 38); }
  void SetSectionFlags(uint32_t v) { StoreU32(header + 38, v); }
  uint16_t FirstPageSource(int which) const { return LoadU16(header + 44 + 4 * which); }  // 0 header, 1 footer
  void SetFirstPageSource(int which, uint16_t v) { StoreU16(header + 44 + 4 * which, v); }

  // Members, in order.
  uint32_t number = 0;  // 0-based among the document's sections
  uint32_t flags = 0;
  uint32_t pageWidth = 0;
  uint32_t pageHeight = 0;
  int32_t margins[4] = {};  // left, top, right, bottom
  uint32_t breakKind = 0;
  uint32_t pageNumberFormat = 0;
  int32_t pageNumberStart = 0;
  uint32_t pageBorderOptions = 0;  // "pgbrdropt"
  uint32_t columns = 0;
  FVector<uint32_t> columnWidths;  // individual columns
  FVector<uint32_t> columnGaps;    // after each column but the last
  uint32_t columnGap = 0;          // columns of equal width
  uint32_t headerDistance = 0;
  uint32_t footerDistance = 0;
  FVector<CFTextBlock> stories[kSlotCount];  // only the first block of a story is written
  FVector<CFBuffer> objects[kSlotCount];     // fixed-position objects of each story
  uint32_t objectBytes[kSlotCount] = {};
  uint16_t storiesGiven = 0;   // story and object flags of the stories the section has
  uint16_t storiesFilled = 0;  // story flags of the stories given an empty block
  uint8_t header[kHeaderRecSize] = {};
  uint8_t columnsRec[kColumnsRecSize] = {};
  uint8_t pageBorder[kPageBorderRecSize] = {};
  uint32_t leftSources[2] = {};  // left-page header and footer
  int32_t breakPosition = -1;    // text position of the "sect" that ends the section; -1 none
};
