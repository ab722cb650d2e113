// The section under construction: its start values, the section words (columns, page size and
// margins, distances, page numbering, break kinds), the section-break marks in the main
// document's blocks, and the commit of a section at every "sect" and at the end of the document.
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "reader/import.h"

namespace {

// The committed sections are counted in 16 bits, and marks carry the section's number in 16 bits.
constexpr size_t kMaxSections = 0xFFFF;
constexpr uint32_t kDefaultGap = 720;
constexpr uint32_t kDefaultDistance = 720;

uint32_t NonNegative(int32_t n) { return n < 0 ? 0u : static_cast<uint32_t>(n); }

// "cols": the number of columns; two or more start as columns of equal width.
void SetColumnCount(CFSection& s, int32_t n) {
  const uint32_t columns = n < 1 ? 1u : n > int32_t(CFSection::kMaxColumns) ? CFSection::kMaxColumns : uint32_t(n);
  s.columns = columns;
  if (columns >= 2) {
    s.columnGap = kDefaultGap;
    s.flags |= CFSection::kEqualColumns;
  }
  if (s.columnWidths.size() > columns) s.columnWidths.resize(columns);
  if (s.columnGaps.size() > columns - 1) s.columnGaps.resize(columns - 1);
}

// "colno" in a section whose width list is short: the section changes to individual columns,
// the missing widths shared out of the room the gaps leave on the page.
void MakeIndividualColumns(CFSection& s) {
  const uint32_t columns = s.columns;
  s.flags &= ~CFSection::kEqualColumns;
  s.columnGaps.resize(columns - 1, s.columnGap != 0 ? s.columnGap : kDefaultGap);
  s.columnGap = 0;
  const int64_t room = int64_t(s.pageWidth) - int64_t(columns - 1) * s.columnGaps[0] - s.margins[2] - s.margins[0];
  int64_t width = room / int64_t(columns);
  if (width < 0) width = 0;
  if (width > int64_t(UINT32_MAX)) width = UINT32_MAX;
  s.columnWidths.resize(columns, static_cast<uint32_t>(width));
}

}  // namespace

// ---- CFSection start values ----

void CFSection::Reset() {
  number = 0;
  flags = 0;
  pageWidth = 12240;
  pageHeight = 15840;
  margins[0] = 1800;
  margins[1] = 1440;
  margins[2] = 1800;
  margins[3] = 1440;
  breakKind = kBreakPage;
  pageNumberFormat = 0;
  pageNumberStart = 1;
  pageBorderOptions = 0;
  columns = 1;
  columnGap = kDefaultGap;
  headerDistance = kDefaultDistance;
  footerDistance = kDefaultDistance;
  for (uint32_t& bytes : objectBytes) bytes = 0;
  storiesGiven = 0;
  storiesFilled = 0;
  // The host parts: distances and margins not given, one column, a page border without lines.
  std::memset(header, 0, sizeof header);
  StoreU32(header + 0, kHeaderRecSize);
  StoreU32(header + 4, kHeaderRecSize);
  for (uint32_t at : {14u, 16u, 18u, 20u, 30u, 32u, 34u, 36u}) StoreU16(header + at, 0xFFFF);
  std::memset(columnsRec, 0, sizeof columnsRec);
  StoreU16(columnsRec + 0, 1);
  ResetPageBorder();
  leftSources[0] = leftSources[1] = 0;
  breakPosition = -1;
}

void CFSection::ResetPageBorder() {
  std::memset(pageBorder, 0, sizeof pageBorder);
  StoreU16(pageBorder + 0, kPageBorderRecSize);
  for (uint32_t i = 0; i < 4; ++i) StoreU32(pageBorder + 18 + 4 * i, kNotSetColor);
}

void CFSection::ClearStories() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    stories[slot].clear();
    objects[slot].clear();
    objectBytes[slot] = 0;
  }
  storiesGiven = 0;
  storiesFilled = 0;
}

// ---- The context's section state ----

void CFImport::ResetSectionState() {
  currentSection_ = CFSection();
  sectionPtr_ = &currentSection_;
  sections_.clear();
  sections_.reserve(5);
  sectionCounter_ = 0;
  docPageBorderOptions_ = 0;
  pageNumberStartGiven_ = false;
  facingPages_ = false;
  landscape_ = false;
  currentColumn_ = 0;
  storyDepth_ = 0;
  sectionBytes_ = 0;
  storyOutOfMemory_ = false;
}

void CFImport::SetSectionBreak(uint32_t kind) { CurrentSection().breakKind = kind; }

void CFImport::SetSectionBreakPosition(int32_t position) {
  CFSection& s = CurrentSection();
  s.breakPosition = position;
  if (position >= 0 && s.breakKind >= CFSection::kBreakPage && s.breakKind <= CFSection::kBreakOddPage)
    s.flags |= CFSection::kBreakAtPosition;
}

bool CFImport::SectionHasStories() { return CurrentSection().storiesGiven != 0; }

uint32_t CFImport::CurrentPageNumberFormat() const { return sectionPtr_->pageNumberFormat; }

// ---- Section words ----

void CFImport::HandleSectionWord() {
  if ((contextFlags_ & kContextStyleSheet) != 0) return;
  CFSection& s = CurrentSection();
  const int32_t n = parameter_;
  const int32_t word = tokenId_;
  for (const PageNumberFormatRec& format : kPageNumberFormats) {
    if (format.word == word) {
      s.pageNumberFormat = format.code;
      return;
    }
  }
  // The first section keeps the page numbering that "pgnstart" gave the document.
  const bool firstWithStart = sectionCounter_ == 0 && pageNumberStartGiven_;
  auto updateTextWidth = [&] {
    const int64_t width = int64_t(s.pageWidth) - s.margins[2] - s.margins[0];
    SetPageTextWidth(width < 0 ? 0 : width);
  };
  switch (word) {
    case kCwCols:
      SetColumnCount(s, n);
      return;
    case kCwColsx:
      if (s.columnGaps.empty()) {
        s.columnGap = NonNegative(n);
        s.flags |= CFSection::kEqualColumns;
      } else {
        for (uint32_t& gap : s.columnGaps) gap = NonNegative(n);
      }
      return;
    case kCwColno:
      if (s.columns <= 1) return;
      if (n > int32_t(s.columns)) {
        currentColumn_ = 0;
        return;
      }
      currentColumn_ = n;
      if (s.columnWidths.size() < s.columns) MakeIndividualColumns(s);
      return;
    case kCwColw:
      // A column that "cols" added after the lists were made has no entry: the width is dropped.
      if (currentColumn_ >= 1 && uint32_t(currentColumn_) <= s.columns && size_t(currentColumn_) <= s.columnWidths.size())
        s.columnWidths[size_t(currentColumn_) - 1] = NonNegative(n);
      return;
    case kCwColsr:
      if (currentColumn_ >= 1 && uint32_t(currentColumn_) < s.columns && size_t(currentColumn_) <= s.columnGaps.size())
        s.columnGaps[size_t(currentColumn_) - 1] = NonNegative(n);
      return;
    case kCwLinebetcol:
      s.flags |= CFSection::kLineBetween;
      return;
    case kCwLndscpsxn:
      s.flags |= CFSection::kLandscape;
      return;
    case kCwPgwsxn:
      if (n < 1) return;
      s.pageWidth = static_cast<uint32_t>(n);
      updateTextWidth();
      return;
    case kCwPghsxn:
      if (n >= 1) s.pageHeight = static_cast<uint32_t>(n);
      return;
    case kCwMarglsxn:
      s.margins[0] = n;
      updateTextWidth();
      return;
    case kCwMargrsxn:
      s.margins[2] = n;
      updateTextWidth();
      return;
    case kCwMargtsxn:
      s.margins[1] = n;
      return;
    case kCwMargbsxn:
      s.margins[3] = n;
      return;
    case kCwHeadery:
      s.headerDistance = static_cast<uint32_t>(n);
      return;
    case kCwFootery:
      s.footerDistance = static_cast<uint32_t>(n);
      return;
    case kCwTitlepg:
      s.flags |= CFSection::kTitlePage;
      return;
    case kCwPgnrestart:
      if (!firstWithStart) s.flags |= CFSection::kRestartNumbering;
      return;
    case kCwPgncont:
      s.flags &= ~CFSection::kRestartNumbering;
      return;
    case kCwPgnstarts:
      if (!firstWithStart) s.pageNumberStart = n;
      return;
    case kCwSbknone:
      SetSectionBreak(CFSection::kBreakNone);
      return;
    case kCwSbkcol:
      SetSectionBreak(CFSection::kBreakColumn);
      return;
    case kCwSbkpage:
      SetSectionBreak(CFSection::kBreakPage);
      return;
    case kCwSbkeven:
      SetSectionBreak(CFSection::kBreakEvenPage);
      return;
    case kCwSbkodd:
      SetSectionBreak(CFSection::kBreakOddPage);
      return;
    case kCwSect:
      currentColumn_ = 0;
      return;
    case kCwPnseclvl: {
      if (n < 1 || n > 9) {
        SkipGroup();
        return;
      }
      pnLevel_ = InitPnLevel(n);
      GroupStateRec& g = curState_;
      g.destination = kCwPnseclvl;
      g.destinationToFinish = kCwPnseclvl;
      g.stateFlags = (g.stateFlags | kStateDropText) & ~kStateCollectText;
      g.textSlot = kSlotDropped;
      return;
    }
    default:  // "pgnbidia", "pgnbidib"
      return;
  }
}

// ---- Section breaks ----

void CFImport::AddSectionBreakMark(bool blockEnd) {
  // Only the main document's blocks say where its sections end.
  if (parent_ != nullptr || storyKind_ != kStoryMain || blockList_ == nullptr) return;
  CFTextBlock& block = CurrentBlock();
  const uint32_t length = block.TextLength();
  if (!blockEnd && length <= lastMarkPosition_) return;
  blockFlags_ |= kBlockSectionBreaks;
  SectionBreakRec& mark = block.sectionBreaks_.emplace_back();
  mark.Clear();
  mark.SetSection(static_cast<uint16_t>(sectionCounter_ + 1));
  mark.SetStart(static_cast<uint16_t>(lastMarkPosition_ + 1));
  mark.SetEnd(static_cast<uint16_t>(blockEnd ? length + 1 : length));
  lastMarkPosition_ = length;
}

void CFImport::BreakSection() {
  if (parent_ != nullptr || storyKind_ != kStoryMain || blockList_ != &bodyBlocks_) return;
  // Past the number of sections a document can count, the rest belongs to the last one.
  if (sections_.size() + 1 >= kMaxSections) return;
  CFTextBlock& block = CurrentBlock();
  if (block.TextLength() != 0 || !block.sectionBreaks_.empty() || bodyBlocks_.size() < 2 || blockIndex_ == 0) {
    // Every section has at least one paragraph.
    if (block.TextLength() == lastMarkPosition_) EndParagraph(false);
  } else {
    // A new, empty block right after a split: the section ends with the previous block, whose
    // final character becomes the start of the next section.
    CFTextBlock& previous = bodyBlocks_[blockIndex_ - 1];
    if (!previous.sectionBreaks_.empty()) {
      SectionBreakRec& last = previous.sectionBreaks_.back();
      if (last.End() > last.Start() && last.End() > 1) last.SetEnd(static_cast<uint16_t>(last.End() - 1));
      SectionBreakRec next;
      next.Clear();
      next.SetSection(static_cast<uint16_t>(last.Section() + 1));
      next.SetStart(static_cast<uint16_t>(last.End() + 1));
      next.SetEnd(static_cast<uint16_t>(last.End() + 1));
      previous.sectionBreaks_.push_back(next);
      previous.SetHeaderLength(previous.HeaderLength() + SectionBreakRec::kSize);
      previous.packedSize_ += SectionBreakRec::kSize;
      previous.recordSize_ += SectionBreakRec::kSize;
    }
  }
  if (CurrentBlock().TextLength() > lastMarkPosition_) AddSectionBreakMark(false);
  CommitSection(false);
}

void CFImport::CommitSection(bool last) {
  if (parent_ != nullptr) return;
  sections_.push_back(currentSection_);
  sections_.back().Finish(docPageBorderOptions_);
  ++sectionCounter_;
  currentSection_.number = sectionCounter_;
  // The next section starts with this one's properties but with stories of its own.
  currentSection_.ClearStories();
  if (last) {
    sectionCounter_ = 0;
    sectionPtr_ = &sections_.front();
  }
}
