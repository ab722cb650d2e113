// PnLevelRec: one level of old-style paragraph numbering, as the "pn" words describe it.
#pragma once
#include <cstdint>

// Levels beyond 1..9.
constexpr int32_t kPnLevelBody = 10;      // "pnlvlbody"
constexpr int32_t kPnLevelBullet = 11;    // "pnlvlblt"
constexpr int32_t kPnLevelContinue = 12;  // "pnlvlcont"

// Flags.
constexpr uint32_t kPnPrev = 0x1;
constexpr uint32_t kPnHang = 0x2;
constexpr uint32_t kPnBoldGiven = 0x4;
constexpr uint32_t kPnItalicGiven = 0x8;
constexpr uint32_t kPnSmallCapsGiven = 0x10;
constexpr uint32_t kPnCapsGiven = 0x20;
constexpr uint32_t kPnStrikeGiven = 0x40;
constexpr uint32_t kPnUnderlineGiven = 0x80;
constexpr uint32_t kPnBold = 0x100;
constexpr uint32_t kPnItalic = 0x200;
constexpr uint32_t kPnSmallCaps = 0x400;
constexpr uint32_t kPnCaps = 0x800;
constexpr uint32_t kPnStrike = 0x1000;
constexpr uint32_t kPnNumOnce = 0x2000;
constexpr uint32_t kPnAcross = 0x4000;
constexpr uint32_t kPnRestart = 0x8000;
constexpr uint32_t kPnFontGiven = 0x10000;

struct PnLevelRec {
  static constexpr uint32_t kTextUnits = 32;
  static constexpr uint32_t kMaxTextLength = 31;

  int32_t level;          // 1..9, or kPnLevelBody, kPnLevelBullet, kPnLevelContinue; 0 not set
  int32_t numberFormat;   // Word's number-format code
  int32_t indent;         // "pnindent", >= 0
  int32_t spacing;        // "pnsp", >= 0
  int32_t start;          // "pnstart", >= 1
  int32_t fontNumber;     // "pnf", -1 none
  int32_t fontSize;       // twips, -1 none
  uint32_t textBeforeLength;
  uint32_t textAfterLength;
  char16_t textBefore[kTextUnits];  // zero-padded
  char16_t textAfter[kTextUnits];   // zero-padded; its first unit is the character after the number
  char16_t charBefore;              // the last character of the text before
  uint32_t flags;                   // kPn* bits
  uint32_t underline;               // 0 none, 1 single, 2 words, 3 double, 4 dotted, 6 thick, 7 dashed,
                                    // 10 dash-dot-dotted, 11 wave
  uint32_t alignment;               // 0 left, 1 centred, 2 right
  uint32_t color;                   // 0xFF000000 automatic
  uint32_t backColor;               // 0xFF000000 automatic
};

// A cleared level with the given level number, start 1, no font, no size and automatic colours.
inline PnLevelRec InitPnLevel(int32_t level) {
  PnLevelRec r{};
  r.level = level;
  r.start = 1;
  r.fontNumber = -1;
  r.fontSize = -1;
  r.color = 0xFF000000u;
  r.backColor = 0xFF000000u;
  return r;
}
