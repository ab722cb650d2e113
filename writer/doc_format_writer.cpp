// The document formatting: page size, margins, default tabs and the document-wide switches, written
// once before the first section.
#include "common/control_word_ids.h"
#include "writer/export.h"

namespace {
constexpr uint32_t kBorderAroundHeader = 2;
constexpr uint32_t kBorderAroundFooter = 4;
}  // namespace

// LoadDocumentInfo must have run first: it fills pageLayout_, replacing a zero page size with
// 12240 by 15840 and negative margins with defaults.
void CFExport::WriteDocFormat() {
  out_.PutLiteral("\r\n");
  out_.PutKeywordUInt(kCwPaperw, pageLayout_.width);
  out_.PutKeywordUInt(kCwPaperh, pageLayout_.height);
  // Margins are loaded as 16-bit values and negative ones replaced before they reach pageLayout_,
  // so the signed cast keeps their value.
  out_.PutKeywordInt(kCwMargl, static_cast<int32_t>(pageLayout_.left));
  out_.PutKeywordInt(kCwMargt, static_cast<int32_t>(pageLayout_.top));
  out_.PutKeywordInt(kCwMargr, static_cast<int32_t>(pageLayout_.right));
  out_.PutKeywordInt(kCwMargb, static_cast<int32_t>(pageLayout_.bottom));
  out_.PutKeywordUInt(kCwDeftab, defaultTabWidth_);

  if (out_.HasFlag(ExportFlags::kFacingPages)) out_.PutKeyword(kCwFacingp);
  out_.PutKeyword(kCwWidowctrl);
  out_.PutKeyword(kCwLytexcttp);
  out_.PutKeyword(kCwFormshade);

  WriteBackground();
  // Resets section properties to their defaults, so it must precede any section's own words.
  out_.PutKeyword(kCwSectd);

  // Only the first section decides the document-wide border switches; front() needs a non-empty
  // list.
  if (!sectionDescs_.empty()) {
    const SectionDescRec& first = sectionDescs_.front();
    if ((first.RecordFlags() & kSectionStoryFlags) && first.pageBorder != nullptr) {
      const uint32_t options = first.PageBorderOptions();
      // The bits are independent: options 6 writes both words, 4 only the footer's.
      if (options & kBorderAroundHeader) out_.PutKeyword(kCwPgbrdrhead);
      if (options & kBorderAroundFooter) out_.PutKeyword(kCwPgbrdrfoot);
    }
  }
}
