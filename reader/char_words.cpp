// The character formatting words, "plain", the formatting defaults of a group state, and what a
// closed run takes from the state: its interned format and its baseline offset.
#include <cstdint>

#include "common/control_word_ids.h"
#include "reader/import.h"

namespace {

// Applies character formatting words to the current group state and derives from that state what a
// run stores. The handlers read tokenId_ and parameter_, change curState_ and note many of the
// changed properties in propertyMask. HandlePlain copies from defaultState_, so that state must be
// filled before the first "plain". FindOrAddCharFormat and RunBaselineOffset read curState_ as it
// stands, so they have to run before later words change it.
constexpr uint32_t kNoTextColor = 0x40000000u;
constexpr uint32_t kNoBackColor = 0x50000000u;
constexpr uint32_t kAutoColor = 0xFF000000u;

// Property mask bits.
constexpr uint32_t kPropSize = 0x2;
constexpr uint32_t kPropWeight = 0x4;
constexpr uint32_t kPropItalic = 0x8;
constexpr uint32_t kPropUnderline = 0x10;
constexpr uint32_t kPropStrike = 0x20;
constexpr uint32_t kPropOffset = 0x40;
constexpr uint32_t kPropColor = 0x80;
constexpr uint32_t kPropBack = 0x100;

constexpr uint8_t kUnderlineSingle = 0x1;
constexpr uint8_t kUnderlineDouble = 0x2;
constexpr uint8_t kUnderlineWords = 0x4;

constexpr int16_t kDefaultHeight = -240;
// The largest size whose height fits the signed 16-bit field: "fs" 3276.
constexpr int32_t kLargestSize = 3276;

// Flags that "plain" gives back from the default state outside the style sheet. The text-routing
// bits belong to the destination, not to the character format, and stay as they are.
constexpr uint32_t kPlainFlags = 0x7F & ~(kStateDropText | kStateCollectText);

constexpr char16_t kDefaultFace[] = u"Times New Roman";

}  // namespace

// The parameter's text decides, not its number: "b" and "b1" are on, "b0" is off. Only a single
// '0' followed by the zero byte switches off.
bool CFImport::ToggleIsOn() const {
  const uint8_t* text = tokenBuffer_.Data();
  if (text == nullptr || tokenBuffer_.Length() < 2) return true;
  return !(text[0] == '0' && text[1] == 0);
}

// Tells a missing parameter from a written zero: "up" alone raises the text by 60, "up0" by 0.
bool CFImport::HasParameterText() const {
  const uint8_t* text = tokenBuffer_.Data();
  return text != nullptr && tokenBuffer_.Length() > 0 && text[0] != 0;
}

void CFImport::ResetFormattingDefaults(GroupStateRec& state) {
  CharFormatRec& cf = state.charFormat;
  // Clearing first keeps the bytes without a meaning at zero, which the byte-wise comparison of
  // formats relies on.
  cf.Clear();
  cf.SetHeight(kDefaultHeight);
  cf.SetWeight(400);
  cf.SetQuality(2);
  cf.SetPitchAndFamily(0x12);
  // sizeof counts the closing zero, so one is taken off and 15 characters are passed.
  cf.SetFace(kDefaultFace, sizeof(kDefaultFace) / sizeof(kDefaultFace[0]) - 1);
  state.charShading = ShadingRec{0, 0, kAutoColor, kAutoColor};
  state.textColor = kNoTextColor;
  state.runBackColor = kNoBackColor;
  state.highlightColor = kAutoColor;
  state.baselineOffset = 0;
  state.subSuperKind = 0;
  state.unicodeSkip = 1;
  // ansiCodePage_ has to be set before this call, since the state takes a copy of it.
  state.codePage = ansiCodePage_;
  state.propertyMask = 0;
  state.paraStyleId = 1;
  state.charStyleId = 1;

  ParaFormatRec& pf = state.paraFormat;
  pf.Clear();
  pf.SetLineSpacing(100);
  // 0xA0 is 0x80 | 0x20: no border between paragraphs and a single line, as the border words use
  // these bits, with no side set.
  pf.SetBorderBits(0xA0);
  for (uint32_t i = 0; i < ParaFormatRec::kTabStops; ++i) pf.SetTab(i, 1, ParaFormatRec::kNoTabPosition);
  pf.SetNumberingKind(1);
  state.paraShading = ShadingRec{0, 0, kAutoColor, kAutoColor};
  state.pendingTabKind = 1;
  state.pendingTabPosition = 0;
  state.tabCount = 0;
}

// Once the colour table is emptied, GetColor answers with the automatic colour for every index
// until new entries are read.
void CFImport::ResetFormattingContext() {
  fontEntry_.Clear();
  fontTable_.clear();
  colorTable_.clear();
  colorUnderConstruction_ = kAutoColor;
  defaultFontNumber_ = 0;
  listLevelFontNumber_ = 0;
  listLevelFontGiven_ = false;
  listLevelFontSize_ = -1;
  SetDefaultTabs(720);
  lastLineSpacing_ = 0;
  ResetBorderTarget();
  borderMode_ = 0;
  pnLevel_ = InitPnLevel(0);
  for (int32_t level = 0; level < 10; ++level) pnDefaultLevels_[level] = InitPnLevel(level);
}

// Takes over defaults only; the parent's font and colour tables are not copied here.
void CFImport::CopyFormattingFrom(const CFImport& parent) {
  defaultFontNumber_ = parent.defaultFontNumber_;
  defaultTabWidth_ = parent.defaultTabWidth_;
  defaultTabStops_ = parent.defaultTabStops_;
  for (int32_t level = 0; level < 10; ++level) pnDefaultLevels_[level] = parent.pnDefaultLevels_[level];
}

void CFImport::HandleCharacterWord() {
  GroupStateRec& s = curState_;
  CharFormatRec& cf = s.charFormat;
  const bool on = ToggleIsOn();
  const int32_t n = parameter_;
  switch (tokenId_) {
    case kCwB:
      cf.SetWeight(on ? 700 : 400);
      s.propertyMask |= kPropWeight;
      break;
    case kCwI:
      cf.SetItalic(on ? 1 : 0);
      s.propertyMask |= kPropItalic;
      break;
    case kCwStrike:
    case kCwStriked:
      cf.SetStrikeOut(on ? 1 : 0);
      s.propertyMask |= kPropStrike;
      break;
    case kCwUl:
      cf.SetUnderline(on ? kUnderlineSingle : 0);
      s.propertyMask |= kPropUnderline;
      break;
    case kCwUldb:
      // Swaps single for double but keeps the words-only bit: after "ulw" the value is 0x5, and
      // "uldb" makes it 0x6. "ul" instead overwrites all the bits.
      cf.SetUnderline(static_cast<uint8_t>((cf.Underline() & ~kUnderlineSingle) | kUnderlineDouble));
      s.propertyMask |= kPropUnderline;
      break;
    case kCwUlw:
      cf.SetUnderline(static_cast<uint8_t>(cf.Underline() | kUnderlineWords | kUnderlineSingle));
      s.propertyMask |= kPropUnderline;
      break;
    case kCwUlnone:
      cf.SetUnderline(0);
      s.propertyMask |= kPropUnderline;
      break;
    case kCwFs: {
      // Sizes whose height would not fit the 16-bit field take the largest one that does.
      int32_t height = kDefaultHeight;
      // The height is negative and ten times the size: "fs24" gives -240 and "fs4000" is held at
      // -32760. Sizes below 1 or from 32767 up fall back to the default -240.
      if (n >= 1 && n < 32767) height = -10 * (n <= kLargestSize ? n : kLargestSize);
      cf.SetHeight(static_cast<int16_t>(height));
      listLevelFontSize_ = -height;
      s.propertyMask |= kPropSize;
      break;
    }
    case kCwUp:
    case kCwDn: {
      // "up6" gives 60 and "dn6" gives -60. The product is formed in 64 bits because ten times a
      // large parameter does not fit 32.
      int64_t offset = HasParameterText() ? 10 * static_cast<int64_t>(n) : 60;
      if (tokenId_ == kCwDn) offset = -offset;
      // Any offset beyond the run's range is clamped when the run is closed; keep it in 32 bits.
      if (offset > INT32_MAX) offset = INT32_MAX;
      if (offset < INT32_MIN) offset = INT32_MIN;
      s.baselineOffset = static_cast<int32_t>(offset);
      s.propertyMask |= kPropOffset;
      break;
    }
    case kCwSub:
    case kCwSuper:
      s.subSuperKind = static_cast<uint32_t>(tokenId_);
      s.propertyMask |= kPropOffset;
      break;
    case kCwNosupersub:
      s.subSuperKind = 0;
      s.propertyMask |= kPropOffset;
      break;
    case kCwCf: {
      uint32_t color = GetColor(n);
      // Automatic text colour is stored as its own marker, so an index outside the table also ends
      // up as kNoTextColor.
      s.textColor = color == kAutoColor ? kNoTextColor : color;
      s.propertyMask |= kPropColor;
      break;
    }
    case kCwCb: {
      uint32_t color = GetColor(n);
      // Replaces the whole shading record, so a pattern or percentage set earlier is dropped.
      s.charShading = ShadingRec{0, 0, kAutoColor, color == kAutoColor ? kNoBackColor : color};
      s.propertyMask |= kPropBack;
      break;
    }
    case kCwHighlight:
      if ((contextFlags_ & kContextStyleSheet) == 0) s.highlightColor = GetColor(n);
      break;
    case kCwCchs:
      cf.SetCharset(static_cast<uint8_t>(n));
      break;
    case kCwCaps:
      s.stateFlags = on ? s.stateFlags | kStateCaps : s.stateFlags & ~kStateCaps;
      break;
    case kCwV:
      s.stateFlags = on ? s.stateFlags | kStateHidden : s.stateFlags & ~kStateHidden;
      break;
    case kCwDeleted:
      s.stateFlags = on ? s.stateFlags | kStateDeleted : s.stateFlags & ~kStateDeleted;
      break;
    default:
      break;
  }
}

void CFImport::HandleCharacterShadingWord() {
  ShadingRec& shading = curState_.charShading;
  switch (tokenId_) {
    case kCwChcbpat:
      shading.backColor = GetColor(parameter_);
      curState_.propertyMask |= kPropBack;
      break;
    case kCwChcfpat:
      shading.patternColor = GetColor(parameter_);
      curState_.propertyMask |= kPropBack;
      break;
    case kCwChshdng: {
      uint32_t percentage = static_cast<uint32_t>(parameter_);
      shading.percentage = percentage > 10000 ? 10000 : percentage;
      break;
    }
    default:  // one of the twelve pattern words
      shading.pattern = static_cast<uint32_t>(tokenId_);
      curState_.propertyMask |= kPropBack;
      break;
  }
}

void CFImport::HandlePlain() {
  GroupStateRec& s = curState_;
  const GroupStateRec& d = defaultState_;
  s.charFormat = d.charFormat;
  s.charShading = d.charShading;
  s.codePage = d.codePage;
  s.textColor = d.textColor;
  s.runBackColor = d.runBackColor;
  s.baselineOffset = d.baselineOffset;
  s.subSuperKind = d.subSuperKind;
  // The run falls back to the style of its paragraph, not to the default state's character style.
  s.charStyleId = s.paraStyleId;
  // Inside the style sheet every flag except the two text-routing bits comes from the default
  // state; elsewhere only those within 0x7F do, and higher bits keep their current value.
  const uint32_t replaced =
      (contextFlags_ & kContextStyleSheet) != 0 ? ~(kStateDropText | kStateCollectText) : kPlainFlags;
  s.stateFlags = (s.stateFlags & ~replaced) | (d.stateFlags & replaced);
}

uint32_t CFImport::FindOrAddCharFormat() { return CurrentBlock().InternCharFormat(curState_.charFormat); }

int16_t CFImport::RunBaselineOffset() const {
  const GroupStateRec& s = curState_;
  if (s.baselineOffset == 0 && s.subSuperKind == 0) return 0;
  int64_t offset = s.baselineOffset;
  // Height -240 gives a quarter of 60, so superscript adds 60 and subscript takes 60 away. This
  // combines with "up" and "dn": "up6" with "super" gives 120. The sum is then held within -960 to
  // 960.
  int64_t quarter = s.charFormat.Height() / 4;  // truncated toward zero
  if (quarter < 0) quarter = -quarter;
  if (s.subSuperKind == kCwSuper) offset += quarter;
  if (s.subSuperKind == kCwSub) offset -= quarter;
  if (offset > 960) offset = 960;
  if (offset < -960) offset = -960;
  return static_cast<int16_t>(offset);
}
