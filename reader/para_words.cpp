// The paragraph words (indents, spacing, line spacing, alignment, keep and widow options, table
// mode), paragraph shading, "pard", and the paragraph format that a paragraph end interns.
#include <cstdint>

#include "common/control_word_ids.h"
#include "reader/import.h"

namespace {

// Paragraph flags (ParaFormatRec offset 0).
constexpr uint16_t kParaKeep = 0x1;
constexpr uint16_t kParaExactSpacing = 0x2;
constexpr uint16_t kParaKeepNext = 0x8;
constexpr uint16_t kParaPageBreakBefore = 0x10;
constexpr uint16_t kParaWidowControl = 0x20;
constexpr uint16_t kParaWidowBits = 0x20 | 0x40 | 0x80;
constexpr uint16_t kAlignmentShift = 14;
constexpr uint16_t kAlignmentBits = 0xC000;

// Bit 15 tells the two forms of line spacing apart: with it clear the value is a percentage, with
// it set a height in twips. A height of 240 is stored as 0x80F0, single spacing as plain 100.
constexpr uint16_t kSpacingHeight = 0x8000;  // line spacing: a height in the low 15 bits
constexpr uint16_t kSingleSpacing = 100;

// Table-style condition bits of the cell the paragraph is in.
constexpr uint32_t kTscFirstRow = 0x40;
constexpr uint32_t kTscLastRow = 0x80;
constexpr uint32_t kTscFirstCol = 0x100;
constexpr uint32_t kTscLastCol = 0x200;
constexpr uint32_t kTscBand = 0x20;

constexpr uint32_t kGeneratorStylevision = 0x2;

int16_t ClampI16(int64_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
// Left and right indents go through here and so are never negative; the first-line indent uses
// ClampI16 alone because a hanging indent needs a negative value.
int16_t ClampIndent(int64_t v) { return ClampI16(v < 0 ? 0 : v); }
uint16_t ClampSpacing(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v); }

}  // namespace

void CFImport::HandleParagraphWord() {
  GroupStateRec& s = curState_;
  ParaFormatRec& pf = s.paraFormat;
  const int64_t n = parameter_;
  switch (tokenId_) {
    case kCwLi: {
      // Indents are clamped into their signed 16-bit fields rather than cut to their low bits.
      const int16_t left = ClampIndent(n);
      pf.SetLeftIndent(left);
      if (left >= 1 && (docQvOptions_ & 0x1) != 0 && (contextFlags_ & kContextStyleSheet) == 0) {
        // The hanging indent gets a stop of its own, which never replaces one set explicitly.
        s.pendingTabKind = 17;
        s.pendingTabPosition = static_cast<uint16_t>(left);
        AddTabStop();
        // Back to kind 1, the value "pard" also sets, so that the next explicit tab stop does not
        // inherit kind 17.
        s.pendingTabKind = 1;
      }
      break;
    }
    case kCwRi:
      pf.SetRightIndent(ClampIndent(n));
      break;
    case kCwFi:
      pf.SetFirstIndent(ClampI16(n));
      break;
    case kCwSb:
      pf.SetSpaceBefore(ClampSpacing(n));
      break;
    case kCwSa:
      pf.SetSpaceAfter(ClampSpacing(n));
      break;
    case kCwSl: {
      // Kept for a following "slmult", which may turn the height stored here into a percentage.
      lastLineSpacing_ = parameter_;
      // 1000 is taken as single spacing and has to be tested first, or the last branch would store
      // it as a height.
      if (n == 1000) {
        pf.SetLineSpacing(kSingleSpacing);
      } else if (n < 0) {
        // The height is clamped into the 15 bits it has rather than wrapped.
        const int64_t height = -n > 0x7FFF ? 0x7FFF : -n;
        // A negative value is an exact height: -240 gives 0x80F0 plus the exact flag. n is 64 bits
        // wide, so negating even the lowest 32-bit value cannot overflow.
        pf.SetLineSpacing(static_cast<uint16_t>(kSpacingHeight | height));
        pf.SetFlags(static_cast<uint16_t>(pf.Flags() | kParaExactSpacing));
      } else {
        const int64_t height = n > 0x7FFF ? 0x7FFF : n;
        // Zero leaves the bare marker 0x8000 here; FindOrAddParaFormat turns that into single
        // spacing when the exact flag is clear.
        pf.SetLineSpacing(static_cast<uint16_t>(kSpacingHeight | height));
      }
      break;
    }
    case kCwSlmult:
      // Exact (negative) and zero spacing cannot be a multiple, so the height from "sl" stands for
      // them. Adding 12 before dividing by 24 rounds to the nearest percent: 360 gives 3612 / 24 =
      // 150, and 240 gives 100.
      if (n == 1 && lastLineSpacing_ >= 1) {
        // 240 twips are single spacing (100); a percentage keeps bit 15 clear.
        int64_t percent = (10 * static_cast<int64_t>(lastLineSpacing_) + 12) / 24;
        if (percent > 0x7FFF) percent = 0x7FFF;
        pf.SetLineSpacing(static_cast<uint16_t>(percent));
      }
      // Used once: a second "slmult" without a new "sl" finds 0 and changes nothing.
      lastLineSpacing_ = 0;
      break;
    case kCwQl:
    case kCwQr:
    case kCwQc:
    case kCwQj: {
      const uint16_t align = tokenId_ == kCwQl ? 0 : tokenId_ == kCwQr ? 1 : tokenId_ == kCwQc ? 2 : 3;
      // Both alignment bits are cleared first, since OR-ing alone would mix the old and new
      // values: centred (2) after right (1) would read as justified (3).
      pf.SetFlags(static_cast<uint16_t>((pf.Flags() & ~kAlignmentBits) | (align << kAlignmentShift)));
      break;
    }
    case kCwKeep:
      pf.SetFlags(pf.Flags() | kParaKeep);
      break;
    case kCwKeepn:
      pf.SetFlags(pf.Flags() | kParaKeepNext);
      break;
    case kCwPagebb:
      pf.SetFlags(pf.Flags() | kParaPageBreakBefore);
      break;
    case kCwWidctlpar:
      pf.SetFlags(pf.Flags() | kParaWidowControl);
      break;
    case kCwNowidctlpar:
      pf.SetFlags(static_cast<uint16_t>(pf.Flags() & ~kParaWidowBits));
      break;
    case kCwIntbl:
      if (ToggleIsOn()) s.stateFlags = (s.stateFlags | kStateInTable) & ~kStateDepthOnly;
      break;
    case kCwItap:
      // The depth is recorded for every value, while the branches below decide whether it also
      // changes table mode. Depth 1 without "intbl" leaves the mode alone, unless the generator
      // flag makes "itap" imply "intbl". Depth 2 or more without "intbl" is marked as depth only,
      // a mark that a later "intbl" removes.
      SetRequestedTableDepth(parameterNonNeg_);
      if (n < 1) {
        s.stateFlags &= ~kStateTableMode;
      } else if ((s.stateFlags & kStateInTable) != 0) {
        s.stateFlags &= ~kStateDepthOnly;
      } else if ((generatorFlags_ & kGeneratorStylevision) != 0) {
        s.stateFlags |= kStateInTable;
      } else if (n >= 2) {
        s.stateFlags |= kStateDepthOnly;
      }
      break;
    case kCwTscfirstrow:
      // These bits add up until "pard" clears them, so a cell can be in the first row and the
      // first column at once; the corner words set both of their bits together.
      pendingCellEndFlags_ |= kTscFirstRow;
      break;
    case kCwTsclastrow:
      pendingCellEndFlags_ |= kTscLastRow;
      break;
    case kCwTscfirstcol:
      pendingCellEndFlags_ |= kTscFirstCol;
      break;
    case kCwTsclastcol:
      pendingCellEndFlags_ |= kTscLastCol;
      break;
    case kCwTscnwcell:
      pendingCellEndFlags_ |= kTscFirstRow | kTscFirstCol;
      break;
    case kCwTscnecell:
      pendingCellEndFlags_ |= kTscFirstRow | kTscLastCol;
      break;
    case kCwTscswcell:
      pendingCellEndFlags_ |= kTscLastRow | kTscFirstCol;
      break;
    case kCwTscsecell:
      pendingCellEndFlags_ |= kTscLastRow | kTscLastCol;
      break;
    case kCwTscbandhorzeven:
    case kCwTscbandhorzodd:
    case kCwTscbandverteven:
    case kCwTscbandvertodd:
      // The four band words share one bit, so even or odd and row or column are not told apart
      // afterwards.
      pendingCellEndFlags_ |= kTscBand;
      break;
    default:
      break;
  }
}

void CFImport::HandleParagraphShadingWord() {
  ShadingRec& shading = curState_.paraShading;
  switch (tokenId_) {
    case kCwCbpat:
      shading.backColor = GetColor(parameter_);
      break;
    case kCwCfpat:
      shading.patternColor = GetColor(parameter_);
      break;
    case kCwShading: {
      const uint32_t percentage = static_cast<uint32_t>(parameter_);
      shading.percentage = percentage > 10000 ? 10000 : percentage;
      break;
    }
    default:  // one of the twelve pattern words
      // The control word's own id is stored as the pattern, so whoever reads this field must
      // compare it with the word ids.
      shading.pattern = static_cast<uint32_t>(tokenId_);
      break;
  }
}

void CFImport::HandlePard() {
  GroupStateRec& s = curState_;
  const GroupStateRec& d = defaultState_;
  s.paraFormat = d.paraFormat;
  s.paraShading = d.paraShading;
  // Setting the count to 0 is enough to drop the tab stops; the old entries are not erased.
  s.tabCount = 0;
  s.listOverride = 0;
  s.listLevel = 0;
  s.pendingTabKind = 1;
  s.paraStyleId = 1;
  s.charStyleId = 1;
  listNumberingState_ = 0;
  lastLineSpacing_ = 0;
  pendingCellEndFlags_ = 0;
  borderSide_ = 0;
  borderStyle_ = 0;
  pnLevel_.level = 0;
  SetRequestedTableDepth(0);
  s.stateFlags &= ~kStateDepthOnly;
  // Outside a nested table "pard" ends table mode, for the enclosing groups too.
  if ((s.stateFlags & kStateInTable) != 0 && TableLevelsInUse() <= 1 && !TableLevelHasParagraph()) {
    s.stateFlags &= ~kStateInTable;
    // The saved states lose table mode as well, or closing a group could bring it back after
    // "pard" had ended it.
    for (GroupStateRec& saved : stateStack_) saved.stateFlags &= ~kStateTableMode;
  }
}

// HandlePard tests the exact opposite before it ends table mode, so the two conditions have to
// change together.
bool CFImport::IsNestedRow() const { return TableLevelsInUse() > 1 || TableLevelHasParagraph(); }

// Adjusts a copy of the current format and interns that, so the corrections below never reach
// curState_ and later paragraphs start from the values as given.
int32_t CFImport::FindOrAddParaFormat(bool clearFlags) {
  ParaFormatRec record = curState_.paraFormat;
  // The first line may not start left of the margin: with a left indent of 360 and a first indent
  // of -500 the sum is -140, and the first indent becomes -360.
  if (record.LeftIndent() + record.FirstIndent() < 0)
    record.SetFirstIndent(ClampI16(-static_cast<int32_t>(record.LeftIndent())));
  const uint16_t kind = record.NumberingKind();
  if (kind >= 2 && kind <= 7) blockFlags_ |= 0x4;
  // An exact height of 0 is left alone; only a height of 0 without the exact flag means single
  // spacing.
  if (record.LineSpacing() == kSpacingHeight && (record.Flags() & kParaExactSpacing) == 0)
    record.SetLineSpacing(kSingleSpacing);
  CompleteTabStops(record);
  // Must stay after the line spacing test, which still reads the exact flag.
  if (clearFlags) record.SetFlags(0);

  return CurrentBlock().InternParaFormat(record);
}
