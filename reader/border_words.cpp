// The border words: a side word picks the target (a paragraph side, a cell, row or page side, a
// bar or a diagonal), and the line style, width, colour and spacing words that follow act on it.
#include <cstdint>

#include "common/control_word_ids.h"
#include "reader/import.h"

namespace {

// Applies border words one at a time, with the import object remembering side, style and width
// between calls. A side word stores itself and resets style and width; later words look that side
// up with TargetOf and pass their values to the matching setter. A paragraph has one width and one
// line kind for all its sides, so borderMode_ decides which word may set them. Bar and diagonal
// sides are recognised but store no width or colour, which keeps the words after them from
// changing an earlier side.
enum class BorderTarget { None, Paragraph, Between, Bar, Cell, Diagonal, Page, Row };

BorderTarget TargetOf(uint32_t side) {
  switch (side) {
    case kCwBox:
    case kCwBrdrt:
    case kCwBrdrl:
    case kCwBrdrb:
    case kCwBrdrr:
      return BorderTarget::Paragraph;
    case kCwBrdrbtw:
      return BorderTarget::Between;
    case kCwBrdrbar:
      return BorderTarget::Bar;
    case kCwClbrdrt:
    case kCwClbrdrl:
    case kCwClbrdrb:
    case kCwClbrdrr:
      return BorderTarget::Cell;
    case kCwCldglu:
    case kCwCldgll:
      return BorderTarget::Diagonal;
    case kCwPgbrdrt:
    case kCwPgbrdrl:
    case kCwPgbrdrb:
    case kCwPgbrdrr:
      return BorderTarget::Page;
    case kCwTrbrdrt:
    case kCwTrbrdrl:
    case kCwTrbrdrb:
    case kCwTrbrdrr:
    case kCwTrbrdrh:
    case kCwTrbrdrv:
      return BorderTarget::Row;
    default:
      return BorderTarget::None;
  }
}

uint16_t ParagraphSideBits(uint32_t side) {
  switch (side) {
    case kCwBox:
      return 0xF;
    case kCwBrdrl:
      return 0x1;
    case kCwBrdrr:
      return 0x2;
    case kCwBrdrt:
      return 0x4;
    default:  // "brdrb"
      return 0x8;
  }
}

constexpr uint16_t kSideBits = 0xF;
constexpr uint16_t kLineSingle = 0x20;
constexpr uint16_t kLineDouble = 0x40;
constexpr uint16_t kNoBorderBetween = 0x80;
constexpr uint32_t kNotSetColor = 0x40000000u;
constexpr uint32_t kAutoColor = 0xFF000000u;
// Every field a width reaches holds at least this much.
constexpr int64_t kMaxBorderWidth = 0x7FFF;

uint16_t ClampU16(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v); }

}  // namespace

// With side 0, TargetOf gives None, so width and colour words change no format until a side word
// comes. borderMode_ is left alone; ResetFormattingContext clears it separately.
void CFImport::ResetBorderTarget() {
  borderSide_ = 0;
  borderStyle_ = 0;
  borderWidth_ = 15;
}

void CFImport::HandleBorderWord() {
  const int32_t word = tokenId_;
  ParaFormatRec& pf = curState_.paraFormat;
  const BorderTarget target = TargetOf(borderSide_);

  // The width the current line style gives the target, computed wide and clamped to the fields.
  auto applyWidth = [&]() {
    // 64 bits because a 32-bit parameter may be tripled. Width 15 becomes 30 for "brdrdb" and
    // "brdrth" and 45 for "brdrtriple".
    int64_t w = borderWidth_;
    if (borderStyle_ == kCwBrdrdb || borderStyle_ == kCwBrdrth) w *= 2;
    if (borderStyle_ == kCwBrdrtriple) w *= 3;
    if (w < 0) w = 0;
    if (w > kMaxBorderWidth) w = kMaxBorderWidth;
    switch (target) {
      case BorderTarget::Page:
        SetPageBorderWidth(borderSide_, static_cast<uint16_t>(w));
        return;
      case BorderTarget::Row:
        SetRowBorderWidth(borderSide_, static_cast<int32_t>(w));
        return;
      case BorderTarget::Cell:
        SetCellBorderWidth(borderSide_, static_cast<int32_t>(w));
        return;
      case BorderTarget::Paragraph:
        break;
      default:
        return;
    }
    const uint16_t side = ParagraphSideBits(borderSide_);
    // Width 0 removes the side. If it was the last one, all border bits return to the default
    // state's, so the line kind and the between bit are reset too.
    if (w == 0) {
      pf.SetBorderBits(static_cast<uint16_t>(pf.BorderBits() & ~side));
      if ((pf.BorderBits() & kSideBits) == 0) {
        pf.SetBorderWidth(0);
        pf.SetBorderBits(defaultState_.paraFormat.BorderBits());
      }
      return;
    }
    pf.SetBorderBits(static_cast<uint16_t>(pf.BorderBits() | side));
    // The first word that gives a width decides it, unless "brdrw" comes later and overrides.
    bool taken = false;
    // borderMode_ is 0 while no width is taken, 1 after a style word gave it and 2 after "brdrw".
    // For "box", "brdrs", "brdrw30" the style stores 15, then "brdrw" stores 30; after that, words
    // for further sides only add side bits.
    if (borderMode_ < 2 && word == kCwBrdrw) {
      borderMode_ = 2;
      taken = true;
    } else if (borderMode_ == 0) {
      borderMode_ = 1;
      taken = true;
    }
    if (!taken) return;
    uint16_t bits = pf.BorderBits();
    if (borderStyle_ == kCwBrdrdb || borderStyle_ == kCwBrdrtriple) {
      // Undoes the doubling: 15 became 30 and is stored as 15 beside the double-line bit. A triple
      // border shares that bit, and its 45 is stored as 22.
      pf.SetBorderWidth(static_cast<uint16_t>(w / 2));
      bits = static_cast<uint16_t>((bits | kLineDouble) & ~kLineSingle);
    } else {
      pf.SetBorderWidth(static_cast<uint16_t>(w));
      bits = static_cast<uint16_t>((bits | kLineSingle) & ~kLineDouble);
    }
    pf.SetBorderBits(bits);
  };

  switch (word) {
    case kCwBrdrbtw:
      borderSide_ = kCwBrdrbtw;
      borderStyle_ = 0;
      pf.SetBorderBits(static_cast<uint16_t>(pf.BorderBits() & ~kNoBorderBetween));
      return;
    case kCwBrdrs:
    case kCwBrdrdb:
    case kCwBrdrth:
    case kCwBrdrtriple:
      borderStyle_ = static_cast<uint32_t>(word);
      // Row sides wait for "brdrw"; other targets take the current width, 15 after a side word, at
      // once.
      if (target != BorderTarget::Row) applyWidth();
      return;
    case kCwBrdrw:
      borderWidth_ = parameter_;
      applyWidth();
      return;
    case kCwBrdrcf: {
      uint32_t color = GetColor(parameter_);
      if (color == kAutoColor) color = kNotSetColor;
      if (target == BorderTarget::Cell) SetCellBorderColor(borderSide_, color);
      if (target == BorderTarget::Page) SetPageBorderColor(borderSide_, color);
      return;
    }
    case kCwBrsp:
      if (target == BorderTarget::Page) SetPageBorderSpace(borderSide_, ClampU16(parameter_));
      // One spacing serves all sides: the first nonzero value stays and later ones are ignored.
      if (target == BorderTarget::Paragraph && pf.BorderSpacing() == 0) pf.SetBorderSpacing(ClampU16(parameter_));
      return;
    case kCwBrdrnil:
    case kCwBrdrnone:
      if (target == BorderTarget::Between) pf.SetBorderBits(static_cast<uint16_t>(pf.BorderBits() | kNoBorderBetween));
      if (target == BorderTarget::Cell) SetCellBorderWidth(borderSide_, 0);
      borderSide_ = 0;
      borderStyle_ = 0;
      borderWidth_ = 0;
      return;
    default:  // a side word
      borderSide_ = static_cast<uint32_t>(word);
      borderStyle_ = 0;
      borderWidth_ = 15;
      // A paragraph with no side yet starts a new border, so its width may be taken afresh.
      if (TargetOf(borderSide_) == BorderTarget::Paragraph && (pf.BorderBits() & kSideBits) == 0) borderMode_ = 0;
      return;
  }
}
