// The host section records: the host part of every committed section (SectionHeaderRec,
// SectionColumnsRec, PageBorderRec), the settling of header and footer stories across sections
// (first-page stories moving on, stories shown from earlier sections, left and right pairs, empty
// stories where one must exist), and the records themselves, written after the document
// information.
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "reader/import.h"
#include "reader/record_writer.h"

namespace {

// Record flags beyond the stories and their objects.
constexpr uint16_t kRecordColumnWidths = 0x1000;
constexpr uint16_t kRecordColumnGaps = 0x2000;
constexpr uint16_t kRecordPageBorder = 0x4000;

// Section flags of the record.
constexpr uint32_t kSectionNoNewPage = 0x100;
constexpr uint32_t kSectionNewPage = 0x200;
constexpr uint32_t kSectionEqualColumns = 0x20;
constexpr uint32_t kSectionRestartNumbering = 0x400;
constexpr uint32_t kSectionContinueNumbering = 0x800;
constexpr uint32_t kSectionLandscape = 0x40000000u;
constexpr uint32_t kSectionPortrait = 0x80000000u;
// The story shown is the previous section's: header, first-page header, footer, first-page
// footer, left-page header, left-page footer.
constexpr uint32_t kInheritsHeader = 0x10000;
constexpr uint32_t kInheritsFirstHeader = 0x20000;
constexpr uint32_t kInheritsFooter = 0x40000;
constexpr uint32_t kInheritsFirstFooter = 0x80000;
constexpr uint32_t kInheritsLeftHeader = 0x100000;
constexpr uint32_t kInheritsLeftFooter = 0x200000;

// Page-border options.
constexpr uint32_t kBorderDocumentOptions = 2 | 4;  // around the header, around the footer
constexpr uint32_t kBorderFirstPageOnly = 8;
constexpr uint32_t kBorderNotFirstPage = 16;
constexpr uint32_t kBorderFromText = 1;

constexpr uint32_t kLineBetweenWidth = 15;
constexpr uint32_t kDefaultDistance = 720;

uint16_t Saturate16(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

uint16_t StoryFlag(int slot) { return kStorySlots[slot].storyFlag; }
uint16_t ObjectFlag(int slot) { return kStorySlots[slot].objectFlag; }

// A header or footer distance that reaches half the page is replaced.
uint32_t FitDistance(uint32_t distance, uint32_t halfHeight) {
  if (distance < halfHeight) return distance;
  return halfHeight > kDefaultDistance ? kDefaultDistance : 0;
}

void WriteStory(CFRecordWriter& out, const FVector<CFTextBlock>& story) {
  if (story.empty()) ThrowFilterError(FilterErrorCode::Internal);
  const CFBuffer& record = story.front().record_;
  out.Put(record.Data(), record.Length());
}

void WriteObjects(CFRecordWriter& out, FVector<CFBuffer>& objects) {
  if (objects.size() > 0xFFFF) ThrowFilterError(FilterErrorCode::Internal);
  out.U16(static_cast<uint16_t>(objects.size()));
  for (const CFBuffer& object : objects) out.Put(object.Data(), object.Length());
  objects.clear();
}

}  // namespace

void CFSection::Finish(uint32_t documentBorderOptions) {
  std::memset(header, 0, sizeof header);
  std::memset(columnsRec, 0, sizeof columnsRec);

  // Margins that leave no room on the page are dropped in pairs.
  int64_t m[4];
  for (int i = 0; i < 4; ++i) m[i] = margins[i] < 0 ? 0 : margins[i];
  if (m[0] + m[2] >= int64_t(pageWidth)) m[0] = m[2] = 0;
  if (m[1] + m[3] >= int64_t(pageHeight)) m[1] = m[3] = 0;
  const uint32_t half = pageHeight / 2;
  const uint32_t headerAt = FitDistance(headerDistance, half);
  const uint32_t footerAt = FitDistance(footerDistance, half);

  uint16_t recordFlags = 0;
  uint64_t length = kHeaderRecSize;
  StoreU32(header + 4, kHeaderRecSize);
  StoreU16(header + 14, Saturate16(headerAt));
  StoreU16(header + 16, Saturate16(headerAt));
  StoreU16(header + 18, Saturate16(footerAt));
  StoreU16(header + 20, Saturate16(footerAt));
  StoreU32(header + 22, pageWidth);
  StoreU32(header + 26, pageHeight);
  for (int i = 0; i < 4; ++i) StoreU16(header + 30 + 2 * i, Saturate16(m[i]));

  uint32_t sectionFlags = breakKind >= kBreakPage && breakKind <= kBreakOddPage ? kSectionNewPage : kSectionNoNewPage;
  sectionFlags |= (flags & kLandscape) ? kSectionLandscape : kSectionPortrait;

  if (columns == 0) {
    columns = 1;
    flags |= kEqualColumns;
  }
  length += kColumnsRecSize;
  StoreU16(columnsRec + 0, static_cast<uint16_t>(columns));
  if (columns == 1) {
    sectionFlags |= kSectionEqualColumns;
  } else {
    if (flags & kLineBetween) StoreU16(columnsRec + 2, kLineBetweenWidth);
    if (flags & kEqualColumns) {
      StoreU32(columnsRec + 8, columnGap);
      sectionFlags |= kSectionEqualColumns;
    } else {
      length += 8ull * columns - 4;
      recordFlags |= kRecordColumnWidths | kRecordColumnGaps;
      // The record says how many widths and gaps follow; the lists hold exactly that many.
      columnWidths.resize(columns, 0);
      columnGaps.resize(columns - 1, 0);
    }
  }
  recordFlags |= kRecordPageBorder;
  length += kPageBorderRecSize;

  uint32_t borderOptions = documentBorderOptions & kBorderDocumentOptions;
  if ((pageBorderOptions & 7) == 1) borderOptions |= kBorderFirstPageOnly;
  if ((pageBorderOptions & 7) == 2) borderOptions |= kBorderNotFirstPage;
  if (((pageBorderOptions >> 5) & 7) == 0) borderOptions |= kBorderFromText;
  StoreU32(pageBorder + 34, borderOptions);

  sectionFlags |= (flags & kRestartNumbering) ? kSectionRestartNumbering : kSectionContinueNumbering;
  SetRecordLength(static_cast<uint32_t>(length));
  SetRecordFlags(recordFlags);
  SetSectionFlags(sectionFlags);
}

void CFSection::WriteColumns(CFRecordWriter& out) const {
  if (columnWidths.size() < columns || (columns >= 2 && columnGaps.size() < columns - 1))
    ThrowFilterError(FilterErrorCode::Internal);
  for (uint32_t i = 0; i < columns; ++i) out.U32(columnWidths[i]);
  if (columns >= 2) {
    for (uint32_t i = 0; i + 1 < columns; ++i) out.U32(columnGaps[i]);
  }
}

uint32_t CFImport::FinishSections() {
  // The document information carries the base path also when the document had no "info" group.
  SetLinkBasePath();
  sectionBytes_ = 0;
  if (sections_.empty()) return 0;

  const size_t count = sections_.size();
  uint32_t lastWith[CFSection::kSlotCount] = {};  // the last section (1-based) that has each story
  uint32_t shown[2] = {};                         // the section whose first-page header, footer is shown
  uint64_t total = 0;

  for (size_t index = 0; index < count; ++index) {
    const uint32_t k = static_cast<uint32_t>(index + 1);
    CFSection& s = sections_[index];

    // 1. Without "titlepg" a first-page story waits for the next section that shows first pages.
    if (!(s.flags & CFSection::kTitlePage)) {
      for (int slot : {CFSection::kFirstHeader, CFSection::kFirstFooter}) {
        if (!(s.storiesGiven & StoryFlag(slot))) continue;
        for (size_t later = index + 1; later < count; ++later) {
          CFSection& t = sections_[later];
          if (t.storiesGiven & StoryFlag(slot)) break;
          if (t.flags & CFSection::kTitlePage) {
            t.stories[slot] = s.stories[slot];
            t.objects[slot] = s.objects[slot];
            t.objectBytes[slot] = s.objectBytes[slot];
            break;
          }
        }
        s.stories[slot].clear();
        s.objects[slot].clear();
        s.objectBytes[slot] = 0;
        s.storiesGiven &= static_cast<uint16_t>(~(StoryFlag(slot) | ObjectFlag(slot)));
      }
    }

    uint64_t length = s.RecordLength();
    uint16_t record = s.RecordFlags();
    uint32_t sectionFlags = s.SectionFlags();
    auto fill = [&](int slot) {
      FVector<CFTextBlock>& story = s.stories[slot];
      story.clear();
      CFTextBlock& block = story.emplace_back();
      std::memcpy(block.record_.Resize(kEmptyPackedBlockSize), EmptyPackedBlock.data(), kEmptyPackedBlockSize);
      block.packedSize_ = block.recordSize_ = kEmptyPackedBlockSize;
      length += kEmptyPackedBlockSize;
      record |= StoryFlag(slot);
      s.storiesGiven |= StoryFlag(slot);
      s.storiesFilled |= StoryFlag(slot);
      lastWith[slot] = k;
    };

    // 2. Only the first block of a story is written.
    for (int slot = 0; slot < CFSection::kSlotCount; ++slot) {
      FVector<CFTextBlock>& story = s.stories[slot];
      if (story.empty()) continue;
      if (story.size() > 1) story.resize(1);
      CFTextBlock& block = story.front();
      // A story that failed before its first block was finished cannot be written.
      if (block.recordSize_ == 0) {
        if (storyOutOfMemory_) throw FilterBadAlloc();
        ThrowFilterError(FilterErrorCode::Internal);
      }
      // The story is as long as its packed record once its shapes are converted: what the shapes
      // add (frames, inline objects and their extension records, frames nested in frames) is known
      // only then, as for a body block.
      PackTextBlock(block, true);
      if (block.record_.Length() > UINT32_MAX) ThrowFilterError(FilterErrorCode::Internal);
      const uint32_t size = static_cast<uint32_t>(block.record_.Length());
      block.recordSize_ = size;
      if (s.objectBytes[slot] != 0) {
        length += uint64_t(s.objectBytes[slot]) + 2;
        record |= ObjectFlag(slot);
        PrepareZOrder(&block, &block + 1, s.objects[slot]);  // with the story's own fixed objects
      }
      length += size;
      record |= StoryFlag(slot);
    }
    // 3.
    s.storiesGiven |= record;

    // 4. and 5. A section without its own header or footer shows the previous one's.
    auto inherit = [&](int slot, uint32_t inheritsFlag) {
      const uint16_t flag = StoryFlag(slot);
      if (record & flag) {
        lastWith[slot] = k;
      } else if (lastWith[slot] != 0 && !(s.storiesGiven & flag)) {
        sectionFlags |= inheritsFlag;
        s.storiesGiven |= flag;
      }
    };
    inherit(CFSection::kHeader, kInheritsHeader);
    inherit(CFSection::kFooter, kInheritsFooter);
    if (facingPages_) {
      inherit(CFSection::kLeftHeader, kInheritsLeftHeader);
      inherit(CFSection::kLeftFooter, kInheritsLeftFooter);
      // Left and right pages come in pairs.
      auto pair = [&](int right, int left) {
        const bool hasRight = s.storiesGiven & StoryFlag(right), hasLeft = s.storiesGiven & StoryFlag(left);
        if (hasRight && !hasLeft) fill(left);
        if (hasLeft && !hasRight) fill(right);
      };
      pair(CFSection::kHeader, CFSection::kLeftHeader);
      pair(CFSection::kFooter, CFSection::kLeftFooter);
    }

    // 6. First pages of a section with "titlepg".
    if (s.flags & CFSection::kTitlePage) {
      auto firstPage = [&](int slot, int which, uint32_t inheritsFlag) {
        const uint16_t flag = StoryFlag(slot);
        if (record & flag) {
          lastWith[slot] = shown[which] = k;
          return;
        }
        if (lastWith[slot] == 0) return;
        if (s.storiesGiven & flag) {
          // Given without a story of its own.
          if ((sectionFlags & inheritsFlag) && lastWith[slot] == k - 1) lastWith[slot] = k;
          return;
        }
        s.storiesGiven |= flag;
        if (lastWith[slot] == k - 1) {
          lastWith[slot] = k;
          sectionFlags |= inheritsFlag;
        } else if (shown[which] != 0 && (sections_[shown[which] - 1].storiesFilled & flag)) {
          fill(slot);
          shown[which] = k;
        } else {
          s.SetFirstPageSource(which, static_cast<uint16_t>(shown[which]));
        }
      };
      firstPage(CFSection::kFirstHeader, 0, kInheritsFirstHeader);
      firstPage(CFSection::kFirstFooter, 1, kInheritsFirstFooter);
      // The first page shows none of the other pages' headers and footers.
      constexpr uint16_t kAnyOtherStory = 0x1 | 0x4 | 0x80 | 0x8000;
      if (s.storiesGiven & kAnyOtherStory) {
        for (int slot : {CFSection::kFirstHeader, CFSection::kFirstFooter}) {
          if (s.storiesGiven & StoryFlag(slot)) continue;
          fill(slot);
          shown[slot == CFSection::kFirstHeader ? 0 : 1] = k;
        }
      }
    }

    // 7. The left-page stories carry their source.
    if ((record & StoryFlag(CFSection::kLeftHeader)) || s.leftSources[0] != 0) {
      record |= StoryFlag(CFSection::kLeftHeader);
      length += 2;
    }
    if ((record & StoryFlag(CFSection::kLeftFooter)) || s.leftSources[1] != 0) {
      record |= StoryFlag(CFSection::kLeftFooter);
      length += 2;
    }

    if (length > UINT32_MAX) ThrowFilterError(FilterErrorCode::Internal);
    s.SetRecordLength(static_cast<uint32_t>(length));
    s.SetRecordFlags(record);
    s.SetSectionFlags(sectionFlags);
    total += length;
  }
  if (total > UINT32_MAX) ThrowFilterError(FilterErrorCode::Internal);
  sectionBytes_ = total;
  return static_cast<uint32_t>(total);
}

uint8_t* CFImport::WriteSectionRecords(uint8_t* out) {
  if (sectionBytes_ == 0) return out;
  CFRecordWriter w(out, sectionBytes_);
  constexpr int kWritten[4] = {CFSection::kHeader, CFSection::kFirstHeader, CFSection::kFooter,
                               CFSection::kFirstFooter};
  for (CFSection& s : sections_) {
    const uint64_t start = w.Written();
    const uint16_t record = s.RecordFlags();
    w.Put(s.header, CFSection::kHeaderRecSize);
    for (int slot : kWritten) {
      if (record & StoryFlag(slot)) WriteStory(w, s.stories[slot]);
    }
    for (int slot : kWritten) {
      if (record & ObjectFlag(slot)) WriteObjects(w, s.objects[slot]);
    }
    w.Put(s.columnsRec, CFSection::kColumnsRecSize);
    if (record & (kRecordColumnWidths | kRecordColumnGaps)) s.WriteColumns(w);
    if (record & kRecordPageBorder) w.Put(s.pageBorder, CFSection::kPageBorderRecSize);
    for (int i = 0; i < 2; ++i) {
      const int slot = i == 0 ? CFSection::kLeftHeader : CFSection::kLeftFooter;
      if (!(record & StoryFlag(slot))) continue;
      w.U16(static_cast<uint16_t>(s.leftSources[i]));
      if (!s.stories[slot].empty()) WriteStory(w, s.stories[slot]);
    }
    for (int slot : {CFSection::kLeftHeader, CFSection::kLeftFooter}) {
      if (record & ObjectFlag(slot)) WriteObjects(w, s.objects[slot]);
    }
    if (w.Written() - start != s.RecordLength()) ThrowFilterError(FilterErrorCode::Internal);
  }
  w.Finish();
  return out + w.Written();
}
