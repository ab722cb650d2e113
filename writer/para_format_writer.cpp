// The paragraph format as the writer keeps and writes it: a paragraph run of the block open in the
// stream loaded into the paragraph state, and the state written as RTF paragraph words, tab stops
// last (the default stops left out, a right-edge stop set back at the edge of the text).
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "writer/export.h"
#include "writer/list_writer.h"

namespace {

constexpr uint32_t kStyleKindParagraph = kCwS;  // an ExportStyleRec's kind: written with "s"

// Paragraph flags.
constexpr uint16_t kKeep = 0x1;
constexpr uint16_t kExactSpacing = 0x2;
constexpr uint16_t kKeepNext = 0x8;
constexpr uint16_t kPageBreakBefore = 0x10;
constexpr uint16_t kWidowControlFrom = 32;  // a low byte of 32 or more asks for widow control
// Line spacing: bit 15 set is a height in twips, else a percentage of single spacing.
constexpr uint16_t kSpacingIsHeight = 0x8000;
constexpr uint16_t kSingleSpacing = 100;
// Border bits.
constexpr uint16_t kBorderSides = 0xF;
constexpr uint16_t kBorderSingle = 0x20;
constexpr uint16_t kBorderDouble = 0x40;
constexpr uint16_t kNoBorderBetween = 0x80;
// The bits "pard" gives: single lines, no border between paragraphs; nothing of them is written.
constexpr uint16_t kDefaultBorderBits = 0xA0;
constexpr uint16_t kThickFrom = 75;  // wider single borders are written as thick of half the width

constexpr uint8_t kTabRight = 2;
constexpr uint8_t kTabCentre = 3;
constexpr uint8_t kTabDecimal = 4;
constexpr uint8_t kTabRightEdge = 5;
constexpr uint16_t kLastTabPosition = 32766;

[[noreturn]] void OutOfRange() { ThrowFilterError(FilterErrorCode::Internal); }

struct TabStops {
  uint8_t kind[ParaFormatRec::kTabStops];
  uint16_t position[ParaFormatRec::kTabStops];

  void Fill(uint32_t from) {
    for (uint32_t i = from; i < ParaFormatRec::kTabStops; ++i) {
      kind[i] = kTabKindLeft;
      position[i] = kTabFillerPosition;
    }
  }
};

}  // namespace

const ExportStyleRec* CFExport::HostStyle(uint32_t hostId) const {
  if (hostId == 0 || hostId >= styleNumberMap_.size()) return nullptr;
  const uint32_t index = styleNumberMap_[hostId];
  if (index == 0 || index > styles_.size()) return nullptr;
  return &styles_[index - 1];
}

void CFExport::ResetParaState() {
  para_ = ExportParaState::Initial();
  para_.format.SetBorderBits(kDefaultBorderBits);
  for (uint32_t i = 0; i < kDefaultTabStops; ++i) para_.format.SetTab(i, defaultTabs_[i].kind, defaultTabs_[i].position);
}

void CFExport::LoadParaFormat(uint32_t n) {
  const BlockDirectoryRec& dir = stream_.Directory();
  if (n >= dir.paraRunCount) OutOfRange();
  const uint8_t* run = dir.paraRuns + uint64_t(n) * kParaRunPartSize;
  paraRunFormat_ = LoadU16(run + 0);
  paraStart_ = LoadU16(run + 2);
  paraEnd_ = LoadU16(run + 4);
  // A paragraph ends at the block's final 0 at the latest: one reaching further would be written
  // as a paragraph mark for every position past the text.
  if (paraEnd_ > uint64_t(dir.charCount) + 1) ThrowFilterError(FilterErrorCode::BadInput);
  if (dir.paraRunStyles != nullptr) {
    std::memcpy(paraRunStyle_, dir.paraRunStyles + uint64_t(n) * kParaRunStylePartSize, kParaRunStylePartSize);
  } else {
    std::memset(paraRunStyle_, 0, kParaRunStylePartSize);
  }

  prevPara_ = para_;
  prevPara_.marks = 0;
  para_.listOverride = 0;
  para_.listLevel = 0;
  para_.styleNumber = 0;
  if (para_.format.NumberingKind() != 1) para_.ClearNumbering();

  if (dir.paraRunStyles != nullptr) {
    const ExportStyleRec* style = HostStyle(LoadU16(paraRunStyle_));
    if (style != nullptr && style->styleKind == kStyleKindParagraph) {
      para_.styleNumber = style->rtfNumber;
      StoreU16(paraRunStyle_, static_cast<uint16_t>(style->rtfNumber));
    }
  }

  std::memcpy(para_.format.bytes, ParaFormatAt(paraRunFormat_), ParaFormatRec::kFirstPartSize);

  if (dir.numbering != nullptr) {
    const uint8_t* numbering = dir.numbering + uint64_t(paraRunFormat_ - 1) * kParaNumberingPartSize;
    const uint16_t kind = LoadU16(numbering);
    if (kind >= 2 && kind <= 7) {
      if (!out_.HasFlag(ExportFlags::kNestedTableCut)) {
        std::memcpy(para_.format.Numbering(), numbering, ParaFormatRec::kNumberingSize);
        // Old-style numbering has no list of its own (nor a place in the queue).
        if (!IsOldStyleNumbering(numbering, para_.format.FirstIndent()) && listRefRead_ < listRefs_.size()) {
          para_.listOverride = listRefs_[listRefRead_].listOverride;
          para_.listLevel = listRefs_[listRefRead_].level;
          ++listRefRead_;
        }
      } else if (para_.format.FirstIndent() < 0) {
        // The rest of a paragraph cut where a nested table starts carries no number.
        para_.format.SetFirstIndent(0);
      }
    }
  }
}

void CFExport::WriteDefaultParaFormat() {
  ResetParaState();
  WriteParaFormat();
}

void CFExport::WriteParaFormat() {
  uint32_t& flags = out_.Flags();
  if (flags & ExportFlags::kFieldTextCopy) flags |= ExportFlags::kParaFormatInFieldCopy;
  const ParaFormatRec& f = para_.format;

  const bool pard = (flags & ExportFlags::kParaStartsWithPard) != 0;
  if (pard) out_.PutKeyword(kCwPard);
  if (para_.styleNumber != 0) out_.PutKeywordUInt(kCwS, para_.styleNumber);
  if (tableDepth_ != 0) out_.PutKeyword(kCwIntbl);
  if (!(tableDepth_ == 1 && pard)) out_.PutKeywordUInt(kCwItap, tableDepth_);

  const uint16_t paraFlags = f.Flags();
  if (paraFlags & kKeep) out_.PutKeyword(kCwKeep);
  if (paraFlags & kKeepNext) out_.PutKeyword(kCwKeepn);
  if (paraFlags & kPageBreakBefore) out_.PutKeyword(kCwPagebb);
  out_.PutKeyword((paraFlags & 0xFF) >= kWidowControlFrom ? kCwWidctlpar : kCwNowidctlpar);
  switch (paraFlags >> 14) {
    case 1:
      out_.PutKeyword(kCwQr);
      break;
    case 2:
      out_.PutKeyword(kCwQc);
      break;
    case 3:
      out_.PutKeyword(kCwQj);
      break;
    default:
      break;
  }

  const struct {
    uint16_t word;
    int32_t value;
  } indents[] = {{kCwFi, f.FirstIndent()},
                 {kCwLi, f.LeftIndent()},
                 {kCwRi, f.RightIndent()},
                 {kCwSb, f.SpaceBefore()},
                 {kCwSa, f.SpaceAfter()}};
  for (const auto& indent : indents)
    if (indent.value != 0) out_.PutKeywordInt(indent.word, indent.value);

  const uint16_t spacing = f.LineSpacing();
  if (spacing & kSpacingIsHeight) {
    const int32_t height = spacing & 0x7FFF;
    out_.PutKeywordInt(kCwSl, (paraFlags & kExactSpacing) ? -height : height);
    out_.PutKeywordInt(kCwSlmult, 0);
  } else if (spacing != kSingleSpacing) {
    out_.PutKeywordInt(kCwSl, (24 * int32_t(spacing) + 5) / 10);
    out_.PutKeywordInt(kCwSlmult, 1);
  }

  WriteParaBorders();
  WriteTabStops();
}

void CFExport::WriteParaBorders() {
  const ParaFormatRec& f = para_.format;
  const uint16_t bits = f.BorderBits();
  // Borders between paragraphs: the bit that forbids them is clear and a line is given (bits
  // without a line kind, as zeros, ask for no border at all). They take the line of the sides;
  // without sides the word alone says it.
  const bool between = (bits & kNoBorderBetween) == 0 && (bits & (kBorderSingle | kBorderDouble)) != 0;
  if ((bits & kBorderSides) == 0) {
    if (between) out_.PutKeyword(kCwBrdrbtw);
    return;
  }
  uint32_t width = f.BorderWidth();
  const bool isDouble = (bits & kBorderDouble) != 0;
  bool thick = false;
  if (width > kThickFrom && !isDouble) {
    width /= 2;
    thick = true;
  }
  const uint16_t sideWords[] = {kCwBrdrl, kCwBrdrr, kCwBrdrt, kCwBrdrb};
  const bool box = (bits & kBorderSides) == kBorderSides;
  const uint16_t line = isDouble ? kCwBrdrdb : thick ? kCwBrdrth : kCwBrdrs;
  for (uint32_t side = 0; side < 4; ++side) {
    if (!(bits & (1u << side))) continue;
    out_.PutKeyword(box ? kCwBox : sideWords[side]);
    out_.PutKeyword(line);
    if (width != 0) out_.PutKeywordInt(kCwBrdrw, static_cast<int32_t>(width));
    if (f.BorderSpacing() != 0) out_.PutKeywordInt(kCwBrsp, f.BorderSpacing());
    if (box) break;
  }
  if (between) {
    out_.PutKeyword(kCwBrdrbtw);
    out_.PutKeyword(line);
    if (width != 0) out_.PutKeywordInt(kCwBrdrw, static_cast<int32_t>(width));
  }
}

int32_t CFExport::RightTextEdge() const {
  // Widths and indents come from the host document: the edge is computed in 64 bits and held to
  // the 32-bit range, so that no pair of extreme values overflows.
  const int64_t rightIndent = para_.format.RightIndent();
  int64_t edge = 0;
  if (tableDepth_ != 0) {
    edge = int64_t(CurrentCellTextWidth()) - rightIndent;
  } else if (currentFrame_ != 0 && currentFrame_ <= anchoredObjects_.size()) {
    const CFExpObject& frame = anchoredObjects_[currentFrame_ - 1];
    edge = int64_t(LoadI32(frame.framePos + kFramePosWidth)) - rightIndent;
    if (frame.frameInfo != nullptr) {
      const int64_t left = LoadI16(frame.frameInfo + kFrameInfoLeftInset);
      const int64_t right = LoadI16(frame.frameInfo + kFrameInfoRightInset);
      if (left > 0) edge -= left;
      if (right > 0) edge -= right;
      edge -= 2 * int64_t(LoadU16(frame.frameInfo + kFrameInfoLineWidth));
    }
  } else if (out_.HasFlag(ExportFlags::kHeaderFooterCapture) && walkSection_ != 0 &&
             walkSection_ <= sectionTable_.size()) {
    // A header or footer is written before the body, long before its section starts there.
    edge = int64_t(sectionTable_[walkSection_ - 1].textWidth) - rightIndent;
  } else if (currentSection_ != nullptr) {
    edge = int64_t(currentSection_->textWidth) - rightIndent;
  }
  return static_cast<int32_t>(edge < INT32_MIN ? INT32_MIN : edge > INT32_MAX ? INT32_MAX : edge);
}

int32_t CFExport::RightEdgeStopPosition() const {
  if (out_.HasFlag(ExportFlags::kWritingStylesheet)) return 0;
  const ParaFormatRec& f = para_.format;
  for (uint32_t i = 0; i < ParaFormatRec::kTabStops && f.TabPosition(i) != kTabFillerPosition; ++i) {
    if (f.TabKind(i) != kTabRightEdge) continue;
    const int32_t edge = RightTextEdge();
    return edge > 0 ? edge : 0;
  }
  return 0;
}

void CFExport::WriteTabStops() {
  const ParaFormatRec& f = para_.format;
  const bool styleSheet = out_.HasFlag(ExportFlags::kWritingStylesheet);
  if (!styleSheet) rightEdgeWritten_ = RightEdgeStopPosition();
  bool asDefault = true;
  for (uint32_t i = 0; i < ParaFormatRec::kTabStops && asDefault; ++i) {
    const uint8_t kind = styleSheet ? kTabKindLeft : defaultTabs_[i].kind;
    const uint16_t position = styleSheet ? kTabFillerPosition : defaultTabs_[i].position;
    asDefault = f.TabKind(i) == kind && f.TabPosition(i) == position;
  }
  if (asDefault) return;

  // The stops up to the first end marker; it and all after it are fillers.
  TabStops stops;
  uint32_t count = ParaFormatRec::kTabStops;
  for (uint32_t i = 0; i < ParaFormatRec::kTabStops; ++i) {
    stops.kind[i] = f.TabKind(i);
    stops.position[i] = f.TabPosition(i);
    if (stops.position[i] == kTabFillerPosition && count == ParaFormatRec::kTabStops) count = i;
  }
  stops.Fill(count);

  // A stop at the right edge of the text: it and all after it go; outside the style sheet it comes
  // back at the edge of this paragraph's text, after the stops that lie before the edge.
  int32_t edge = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (stops.kind[i] != kTabRightEdge) continue;
    stops.Fill(i);
    count = i;
    if (!styleSheet) edge = RightTextEdge();
    break;
  }
  if (edge > 0) {
    const uint16_t at = static_cast<uint16_t>(edge < kLastTabPosition ? edge : kLastTabPosition);
    uint32_t k = 0;
    while (k < ParaFormatRec::kTabStops && stops.position[k] != kTabFillerPosition && stops.position[k] < edge &&
           (k == 0 || stops.position[k] > stops.position[k - 1]))
      ++k;
    if (k == ParaFormatRec::kTabStops) k = ParaFormatRec::kTabStops - 1;
    if (stops.position[k] != at && k != ParaFormatRec::kTabStops - 1) {
      for (uint32_t i = ParaFormatRec::kTabStops - 1; i > k; --i) {
        stops.kind[i] = stops.kind[i - 1];
        stops.position[i] = stops.position[i - 1];
      }
    }
    stops.kind[k] = kTabRightEdge;
    stops.position[k] = at;
  }

  // The stops to write: in the style sheet all of them; elsewhere up to the last one that the
  // default stops would not give anyway.
  int32_t last = -1;
  const uint32_t width = defaultTabWidth_;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < ParaFormatRec::kTabStops; ++i) {
    const uint32_t position = stops.position[i];
    if (position == kTabFillerPosition) break;
    if (styleSheet) {
      last = static_cast<int32_t>(i);
      continue;
    }
    if (i > 0 && position <= previous) break;
    const bool isDefault =
        stops.kind[i] == kTabKindLeft && width != 0 && position % width == 0 && position - previous <= width;
    if (!isDefault) last = static_cast<int32_t>(i);
    previous = position;
  }

  for (int32_t i = 0; i <= last; ++i) {
    switch (stops.kind[i]) {
      case kTabRight:
      case kTabRightEdge:
        out_.PutKeyword(kCwTqr);
        break;
      case kTabCentre:
        out_.PutKeyword(kCwTqc);
        break;
      case kTabDecimal:
        out_.PutKeyword(kCwTqdec);
        break;
      default:
        break;
    }
    out_.PutKeywordInt(kCwTx, stops.kind[i] == kTabRightEdge ? edge : stops.position[i]);
  }
}
