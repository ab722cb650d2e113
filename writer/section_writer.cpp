// Section formatting: where the body reaches a section, its break and page-numbering words, its page
// size and margins, its columns and its page border, then its captured headers and footers.
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "writer/export.h"

namespace {

// Section flags (SectionHeaderRec offset 38).
constexpr uint32_t kBreakBits = 0x300;
constexpr uint32_t kBreakNone = 0x100;
constexpr uint32_t kLandscape = 0x40000000;

// SectionColumnsRec fields.
constexpr uint32_t kColumnsLineWidth = 2;
constexpr uint32_t kColumnsGap = 8;
// RTF takes at most this many columns; the widths of the rest are summed into the last.
constexpr uint32_t kMaxColumns = 45;
constexpr uint32_t kDefaultColumnGap = 720;

// PageBorderRec fields.
constexpr uint32_t kBorderOptions = 34;
constexpr uint32_t kBorderAroundHeader = 0x2;
constexpr uint32_t kBorderAroundFooter = 0x4;
constexpr uint32_t kBorderFirstPageOnly = 0x8;
constexpr uint32_t kBorderNotFirstPage = 0x10;
constexpr uint32_t kBorderFromText = 0x1;
// "pgbrdropt": measured from the page edge.
constexpr uint32_t kOptMeasureFromEdge = 32;

// The sides in the order they are written, with their width, spacing and colour fields.
constexpr struct {
  int32_t word;
  uint32_t width, spacing, color;
} kBorderSides[] = {{kCwPgbrdrt, 4, 12, 22}, {kCwPgbrdrl, 2, 10, 18}, {kCwPgbrdrb, 8, 16, 30}, {kCwPgbrdrr, 6, 14, 26}};

}  // namespace

void CFExport::StartSection(uint32_t bodyPosition, bool first) {
  uint32_t section = 0;
  nextSectionBoundary_ = FindSection(bodyPosition + 1, section);
  ExportSectionRec* record = SectionRecord(section);
  if (record == nullptr) ThrowFilterError(FilterErrorCode::Internal);
  currentSection_ = record;
  WriteSectionFormat(first);
  WriteSectionCaptures(section);
}

void CFExport::WriteSectionFormat(bool first) {
  if (currentSection_ == nullptr) ThrowFilterError(FilterErrorCode::Internal);
  const ExportSectionRec& s = *currentSection_;
  const SectionDescRec& d = s.descriptor;
  const uint32_t flags = d.SectionFlags();

  out_.CheckThreshold();
  out_.PutLiteral("\r\n");
  // The first section's "sectd" is part of the document formatting.
  if (!first) {
    out_.PutKeyword(kCwSect);
    out_.PutKeyword(kCwSectd);
  }
  if ((flags & kBreakBits) == kBreakNone) out_.PutKeyword(kCwSbknone);
  if (s.writerFlags & kSectionRestartsNumbers) {
    out_.PutKeyword(kCwPgnrestart);
    out_.PutKeywordUInt(kCwPgnstarts, s.pageNumberStart);
  }
  if (s.writerFlags & kSectionTitlePage) out_.PutKeyword(kCwTitlepg);
  out_.PutKeywordUInt(kCwHeadery, s.headerDistance);
  out_.PutKeywordUInt(kCwFootery, s.footerDistance);
  out_.PutKeywordUInt(kCwPgwsxn, s.pageWidth);
  out_.PutKeywordUInt(kCwPghsxn, s.pageHeight);
  out_.PutKeywordInt(kCwMarglsxn, s.marginLeft);
  out_.PutKeywordInt(kCwMargtsxn, s.marginTop);
  out_.PutKeywordInt(kCwMargrsxn, s.marginRight);
  out_.PutKeywordInt(kCwMargbsxn, s.marginBottom);
  if (flags & kLandscape) out_.PutKeyword(kCwLndscpsxn);

  // Columns.
  const uint32_t n = d.ColumnCount();
  if (n > 1) {
    const uint32_t m = n < kMaxColumns ? n : kMaxColumns;
    const bool line = LoadU16(d.columns + kColumnsLineWidth) > 0;
    out_.PutKeywordUInt(kCwCols, m);
    if (flags & kSectionEqualColumns) {
      out_.PutKeywordUInt(kCwColsx, LoadU32(d.columns + kColumnsGap));
      if (line) out_.PutKeyword(kCwLinebetcol);
    } else {
      // Widths and gaps were measured inside the record when it was read.
      auto gap = [&](uint32_t i) {  // after column i (1-based)
        return d.columnGaps != nullptr ? LoadU32(d.columnGaps + 4 * uint64_t(i - 1)) : kDefaultColumnGap;
      };
      auto width = [&](uint32_t i) { return LoadU32(d.columnWidths + 4 * uint64_t(i - 1)); };
      out_.PutKeywordUInt(kCwColsx, gap(1));
      if (line) out_.PutKeyword(kCwLinebetcol);
      if (d.columnWidths != nullptr) {
        for (uint32_t i = 1; i < m; ++i) {
          out_.PutKeywordUInt(kCwColno, i);
          out_.PutKeywordUInt(kCwColw, width(i));
          out_.PutKeywordUInt(kCwColsr, gap(i));
        }
        uint64_t last = 0;
        for (uint32_t i = m; i <= n; ++i) last += width(i);
        out_.PutKeywordUInt(kCwColno, m);
        out_.PutKeywordUInt(kCwColw, last > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(last));
      }
    }
  }

  // Page border.
  if (d.pageBorder != nullptr) {
    const uint8_t* border = d.pageBorder;
    const uint32_t options = LoadU32(border + kBorderOptions);
    uint32_t v = (options & kBorderFirstPageOnly) ? 1 : (options & kBorderNotFirstPage) ? 2 : 0;
    if (!(options & kBorderFromText)) v += kOptMeasureFromEdge;
    out_.PutKeywordUInt(kCwPgbrdropt, v);
    if (options & kBorderAroundHeader) out_.PutKeyword(kCwPgbrdrhead);
    if (options & kBorderAroundFooter) out_.PutKeyword(kCwPgbrdrfoot);
    for (const auto& side : kBorderSides) {
      const int32_t w = LoadI16(border + side.width);
      if (w <= 0) continue;
      out_.PutKeyword(side.word);
      out_.PutKeyword(kCwBrdrs);
      out_.PutKeywordInt(kCwBrdrw, w);
      out_.PutKeywordInt(kCwBrsp, LoadI16(border + side.spacing));
      const int32_t color = GetColorIndex(LoadU32(border + side.color));
      if (color != 0) out_.PutKeywordInt(kCwBrdrcf, color);
    }
  }
}
