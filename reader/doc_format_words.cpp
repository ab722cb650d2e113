// The document formatting words (paper, margins, facing pages, default tabs, page borders and the
// document's first page number), "sectd", and the page border of the current section that the
// border words fill after "pgbrdrl", "pgbrdrt", "pgbrdrr" and "pgbrdrb".
#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "reader/import.h"

namespace {

constexpr int32_t kMaxDefaultTab = 32767;
constexpr uint16_t kParaWidowControl = 0x20;
constexpr uint32_t kBorderHeader = 2;  // "pgbrdrhead": the border surrounds the header
constexpr uint32_t kBorderFooter = 4;  // "pgbrdrfoot"

// The document keeps its margins in 16 bits: a wider value saturates instead of wrapping into a
// negative margin, which would read as "not given".
int16_t Saturate16(int32_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }

// PageBorderRec offsets of one side: 0 left, 1 top, 2 right, 3 bottom; -1 for any other word.
int SideOf(uint32_t side) {
  switch (side) {
    case kCwPgbrdrl:
      return 0;
    case kCwPgbrdrt:
      return 1;
    case kCwPgbrdrr:
      return 2;
    case kCwPgbrdrb:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

void CFImport::SetPageTextWidth(int64_t width) {
  pageTextWidth_ = static_cast<int32_t>(width < INT32_MIN ? INT32_MIN : width > INT32_MAX ? INT32_MAX : width);
}

void CFImport::HandleDocFormatWord() {
  LeaveInfoGroup();
  CFSection& section = CurrentSection();
  CFDocInfo& info = *docInfoInUse_;
  const int32_t n = parameter_;
  switch (tokenId_) {
    case kCwDeftab:
      if (n >= 0) SetDefaultTabs(n < kMaxDefaultTab ? n : kMaxDefaultTab);
      return;
    case kCwFacingp:
      facingPages_ = true;
      return;
    case kCwLandscape:
      landscape_ = true;
      return;
    case kCwPaperw:
      if (n < 1) return;
      section.pageWidth = static_cast<uint32_t>(n);
      info.SetPageWidth(static_cast<uint32_t>(n));
      break;
    case kCwPaperh:
      if (n < 1) return;
      section.pageHeight = static_cast<uint32_t>(n);
      info.SetPageHeight(static_cast<uint32_t>(n));
      return;
    case kCwMargl:
    case kCwMargt:
    case kCwMargr:
    case kCwMargb: {
      const int which = tokenId_ == kCwMargl ? 0 : tokenId_ == kCwMargt ? 1 : tokenId_ == kCwMargr ? 2 : 3;
      section.margins[which] = n;
      info.SetMargin(which, Saturate16(n));
      if (which == 1 || which == 3) return;
      break;
    }
    case kCwPgbrdrhead:
      docPageBorderOptions_ |= kBorderHeader;
      return;
    case kCwPgbrdrfoot:
      docPageBorderOptions_ |= kBorderFooter;
      return;
    case kCwPgbrdropt:
      section.pageBorderOptions = static_cast<uint32_t>(n) & 0xFFFF;
      return;
    case kCwPgnstart:
      // Only the first section's own start counts, and only before its headers inherit one.
      if (sectionCounter_ != 0 || SectionHasStories()) return;
      firstPageNumber_ = n;
      pageNumberStartGiven_ = true;
      section.pageNumberStart = n;
      if (n != 1) section.flags |= CFSection::kRestartNumbering;
      return;
    case kCwWidowctrl:
      defaultState_.paraFormat.SetFlags(defaultState_.paraFormat.Flags() | kParaWidowControl);
      curState_.paraFormat.SetFlags(curState_.paraFormat.Flags() | kParaWidowControl);
      return;
    default:
      return;
  }
  SetPageTextWidth(int64_t(info.PageWidth()) - info.Margin(2) - info.Margin(0));
}

void CFImport::HandleSectd() {
  if ((contextFlags_ & kContextStyleSheet) != 0) {
    tokenId_ = kTokenNothing;
    return;
  }
  if (parent_ != nullptr) return;
  LeaveInfoGroup();
  CFSection& section = CurrentSection();
  const CFDocInfo& info = *docInfoInUse_;
  section.pageWidth = info.PageWidth();
  section.pageHeight = info.PageHeight();
  for (int i = 0; i < 4; ++i) section.margins[i] = info.Margin(i);
  section.pageNumberStart = 1;
  section.columns = 1;
  section.columnGap = 720;
  section.pageNumberFormat = 0;
  section.pageBorderOptions = 0;
  section.flags = landscape_ ? CFSection::kLandscape : 0;
  section.headerDistance = 720;
  section.footerDistance = 720;
  section.ResetPageBorder();
  section.breakKind = CFSection::kBreakPage;
  SetPageTextWidth(int64_t(section.pageWidth) - section.margins[2] - section.margins[0]);
  // The first section keeps the document's own first page number.
  if (sectionCounter_ == 0 && pageNumberStartGiven_) {
    section.pageNumberStart = firstPageNumber_;
    if (firstPageNumber_ != 1) section.flags |= CFSection::kRestartNumbering;
  }
}

void CFImport::SetPageBorderWidth(uint32_t side, uint16_t width) {
  const int i = SideOf(side);
  if (i >= 0) StoreU16(CurrentSection().pageBorder + 2 + 2 * i, width);
}

void CFImport::SetPageBorderSpace(uint32_t side, uint16_t space) {
  const int i = SideOf(side);
  if (i >= 0) StoreU16(CurrentSection().pageBorder + 10 + 2 * i, space);
}

void CFImport::SetPageBorderColor(uint32_t side, uint32_t color) {
  const int i = SideOf(side);
  if (i >= 0) StoreU32(CurrentSection().pageBorder + 18 + 4 * i, color);
}
