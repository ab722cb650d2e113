// The writer's own view of the document's sections: the section table (one record per section as
// the body marks it, with its page geometry and its six header and footer slots resolved), the
// section map (where each section lies in the body), the captured header and footer RTF of each
// section, and the fixed-position objects of headers and footers.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"
#include "writer/export_records.h"

// One resolved header or footer slot.
struct ExportSlotRec {
  // The story's packed block; null = nothing is written for the slot; the address of
  // EmptyPackedBlock = an empty story that stops the previous section's from carrying over.
  const uint8_t* block;
  const uint8_t* firstObject;  // the first FixedObjectRec of the story; null when none
  uint32_t objectCount;
  uint32_t firstObjectIndex;  // where the story's objects begin in the list of section objects
};

// The slots in the order the body writer writes them: left-page header, header, left-page footer,
// footer, first-page header, first-page footer (0-based here).
constexpr uint32_t kSlotLeftHeader = 0;
constexpr uint32_t kSlotHeader = 1;
constexpr uint32_t kSlotLeftFooter = 2;
constexpr uint32_t kSlotFooter = 3;
constexpr uint32_t kSlotFirstHeader = 4;
constexpr uint32_t kSlotFirstFooter = 5;
constexpr uint32_t kSectionSlots = 6;

// Writer flags of a section record.
constexpr uint32_t kSectionTitlePage = 0x1;        // it has a first-page header or footer
constexpr uint32_t kSectionRestartsNumbers = 0x2;  // page numbering restarts here
constexpr uint32_t kSectionStartSettled = 0x4;     // the page-number start of its numbering run is known

struct ExportSectionRec {
  SectionDescRec descriptor;  // a copy of the section's parsed record
  ExportSlotRec slots[kSectionSlots];
  uint32_t sectionNumber;  // 1-based
  uint32_t pageWidth;
  uint32_t pageHeight;
  int32_t marginLeft;
  int32_t marginTop;
  int32_t marginRight;
  int32_t marginBottom;
  int32_t textWidth;  // page width - right - left margin
  uint32_t headerDistance;
  uint32_t footerDistance;
  uint32_t pageNumberStart;
  uint32_t writerFlags;
};

// A new record: all zero but the distances 720 and the page-number start 1.
ExportSectionRec NewExportSectionRec();
// Resizes the table to n records; the new ones as NewExportSectionRec makes them.
void ResizeExportSections(FVector<ExportSectionRec>& table, uint32_t n);
// A whole copy of a record (the pointers of the copy still point into the host document).
inline ExportSectionRec CopyExportSectionRec(const ExportSectionRec& record) { return record; }

// One stretch of the body that belongs to one section, in body positions (every character of every
// body block and one more per block), first and last included.
struct SectionMapRec {
  uint16_t section;
  uint32_t first;
  uint32_t last;
};

// The RTF of the header and footer groups of one section, each group preceded by CR LF.
struct CapturedBlockRec {
  CFBuffer bytes;
  uint16_t section;
};

// A fixed-position object of a header or footer story, in the order the section table met them.
// The positioned-object writer turns these into the first entries of its fixed-object list.
struct SectionObjectRec {
  const uint8_t* record;  // the FixedObjectRec in the host document
  const uint8_t* data;    // its data, behind the 36-byte head
  const uint8_t* block;   // the story's text block
  uint32_t flags;         // 0x1 header or footer, 0x8 anchored to the page, 0x40 behind the text
  uint32_t section;       // 0-based index of the section record
  uint32_t slot;          // 0-based slot, as above
};
constexpr uint32_t kObjectInHeaderFooter = 0x1;
constexpr uint32_t kObjectPageAnchored = 0x8;
constexpr uint32_t kObjectBehindText = 0x40;
