// The style sheet: RTF style numbers for the host's style records (Word's fixed numbers for "Normal",
// the nine headings and "Default Paragraph Font", running numbers from 16 for the rest), their tab
// stops, their fonts and colours for the tables written before them, the "stylesheet" group, and the
// style sheets of text frames merged into the document's.
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "platform/codepage.h"
#include "writer/export.h"
#include "writer/host_style_rec.h"

namespace hs = host_style;

namespace {

// The running numbers of styles without a fixed one start here.
constexpr uint32_t kFirstRunningNumber = 16;
constexpr uint32_t kSlotNormal = 0;
constexpr uint32_t kSlotDefaultFont = 10;
constexpr uint32_t kLastHeadingId = 9;
constexpr uint32_t kDefaultParagraphFontId = 65;
constexpr uint32_t kAllProperties = 511;
constexpr uint32_t kPropertyFont = 0x1;
constexpr uint32_t kPropertySize = 0x2;
constexpr uint32_t kPropertyTextColor = 0x80;
constexpr uint32_t kPropertyBackColor = 0x100;
constexpr uint8_t kCharsetSymbol = 2;
// The size of the synthesised "Normal", in half-points.
constexpr uint32_t kSynthesisedNormalSize = 10;
// A style whose height gives no size is written at 12 points.
constexpr uint32_t kDefaultSize = 24;

// The bytes of the character format's font part that a style sets (height to pitch and family), and
// where its UTF-16 face stands.
constexpr uint32_t kFontPartHead = 18;
constexpr uint32_t kCharFormatFace = 66;

// Tab stops in the 62 paragraph bytes: 14 of {u8 kind, u16 position} from byte 20.
constexpr uint32_t kTabsOffset = 20;
constexpr uint32_t kTabSize = 3;
constexpr uint32_t kTabs = 14;
constexpr uint8_t kTabKindRightEdge = 5;
constexpr uint32_t kGridStep = 1134;
// The bytes of the built-in grid of 1134 twips that tell it apart: its first two stops and a half.
constexpr uint32_t kGridBytes = 8;

// The numbering kinds that make a style numbered.
constexpr uint16_t kFirstListKind = 2;
constexpr uint16_t kLastListKind = 7;

uint16_t Kind(const uint8_t* r) { return LoadU16(r + hs::kKind); }
uint32_t NameBytes(const uint8_t* r) { return LoadU16(r + hs::kNameBytes); }
uint32_t NameUnits(const uint8_t* r) {
  const uint32_t bytes = NameBytes(r);
  return bytes >= 2 ? bytes / 2 - 1 : 0;
}
bool SameName(const uint8_t* a, const uint8_t* b) {
  return NameBytes(a) == NameBytes(b) && std::memcmp(a + hs::kName, b + hs::kName, NameBytes(a)) == 0;
}
bool SameName(const uint8_t* r, const FWString& name) {
  if (NameBytes(r) != 2 * name.size() + 2) return false;
  for (uint32_t i = 0; i < name.size(); ++i)
    if (LoadU16(r + hs::kName + 2 * i) != name[i]) return false;
  return true;
}
FWString NameOf(const uint8_t* r) {
  FWString name;
  const uint32_t units = NameUnits(r);
  for (uint32_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(LoadU16(r + hs::kName + 2 * i));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

void SetEmptyTab(uint8_t* para, uint32_t i) {
  para[kTabsOffset + kTabSize * i] = kTabKindLeft;
  StoreU16(para + kTabsOffset + kTabSize * i + 1, kTabFillerPosition);
}
uint8_t TabKind(const uint8_t* para, uint32_t i) { return para[kTabsOffset + kTabSize * i]; }
uint16_t TabPosition(const uint8_t* para, uint32_t i) { return LoadU16(para + kTabsOffset + kTabSize * i + 1); }

// "[Normal]" with a tab grid of 1134 twips: the grid is the default tabs, not stops of its own.
bool IsBracketedNormalOnGrid(const uint8_t* r, const uint8_t* para) {
  static const char16_t kName[] = u"[Normal]";
  if (NameBytes(r) < 2 * 8 + 2) return false;
  for (uint32_t i = 0; i < 8; ++i)
    if (LoadU16(r + hs::kName + 2 * i) != kName[i]) return false;
  if (LoadU16(r + hs::kName + 16) != 0) return false;
  uint8_t grid[kTabSize * 3];
  for (uint32_t k = 0; k < 3; ++k) {
    grid[kTabSize * k] = kTabKindLeft;
    StoreU16(grid + kTabSize * k + 1, static_cast<uint16_t>(kGridStep * (k + 1)));
  }
  return std::memcmp(para + kTabsOffset, grid, kGridBytes) == 0;
}

// A right-edge stop (kind 5), an end marker and every stop after them go.
void DropTabsFromEnd(uint8_t* para) {
  uint32_t i = 0;
  while (i < kTabs && TabKind(para, i) != kTabKindRightEdge && TabPosition(para, i) < kTabFillerPosition) ++i;
  for (; i < kTabs; ++i) SetEmptyTab(para, i);
}

// The face of a style record: its UTF-16 face, else its 8-bit face in the system's ANSI code page.
FWString StyleFace(const uint8_t* r) {
  FWString face;
  for (uint32_t i = 0; i < hs::kFaceUnits; ++i) {
    const char16_t c = static_cast<char16_t>(LoadU16(r + hs::kFace + 2 * i));
    if (c == 0) break;
    face.push_back(c);
  }
  if (!face.empty()) return face;
  const char* bytes = reinterpret_cast<const char*>(r + hs::kFace8);
  int32_t length = 0;
  while (length < static_cast<int32_t>(hs::kFaceUnits) && bytes[length] != 0) ++length;
  if (length == 0) return face;
  char16_t units[hs::kFaceUnits];
  const int32_t n = plat::MultiByteToWideChar(0, bytes, length, units, static_cast<int32_t>(hs::kFaceUnits));
  face.assign(units, static_cast<size_t>(n > 0 ? n : 0));
  return face;
}

}  // namespace

void CopyHostStyleRec(uint8_t* destination, const uint8_t* source) {
  // Field by field, which for a packed record is its bytes in order.
  std::memmove(destination, source, hs::kHeadSize);
}

// ---- Numbering ---------------------------------------------------------------------------------

void CFExport::PrepareStyles() {
  for (uint32_t& slot : builtinStyleSlots_) slot = 0;
  if (styleCount_ == 0) return;
  uint32_t running = kFirstRunningNumber;
  uint32_t firstParagraph = 0;
  for (uint32_t i = 1; i <= styleCount_; ++i) {
    ExportStyleRec& e = styles_[i - 1];
    const uint8_t* r = e.record;
    const uint16_t kind = Kind(r);
    e.styleKind = 0;
    if (kind == hs::kParagraphStyle) {
      std::memcpy(e.paraData, r + hs::kParagraph, hs::kParagraphSize);
      const bool first = firstParagraph == 0;
      if (first) firstParagraph = i;
      if (first && IsBracketedNormalOnGrid(r, e.paraData)) {
        for (uint32_t t = 0; t < kTabs; ++t) SetEmptyTab(e.paraData, t);
      } else {
        DropTabsFromEnd(e.paraData);
      }
      const uint16_t numbering = LoadU16(r + hs::kNumbering);
      if (numbering >= kFirstListKind && numbering <= kLastListKind) AddStyleList(i);
      e.styleKind = kCwS;
    } else if (kind == hs::kCharacterStyle) {
      e.styleKind = kCwCs;
    } else {
      continue;
    }
    const bool builtin = (LoadU16(r + hs::kFlags) & hs::kBuiltinFlags) != 0;
    const uint32_t id = LoadU16(r + hs::kBuiltinId);
    if (builtin && kind == hs::kParagraphStyle && id <= kLastHeadingId && builtinStyleSlots_[id] == 0) {
      builtinStyleSlots_[id] = i;
      e.rtfNumber = id;
    } else if (builtin && kind == hs::kCharacterStyle && id == kDefaultParagraphFontId &&
               builtinStyleSlots_[kSlotDefaultFont] == 0) {
      builtinStyleSlots_[kSlotDefaultFont] = i;
      e.rtfNumber = kSlotDefaultFont;
    } else {
      e.rtfNumber = running++;
    }
  }
  if (builtinStyleSlots_[kSlotNormal] == 0 && firstParagraph != 0) {
    builtinStyleSlots_[kSlotNormal] = firstParagraph;
    styles_[firstParagraph - 1].rtfNumber = 0;
  }
  // A style sheet whose first style has its stops every p twips sets the default tab width.
  if (builtinStyleSlots_[kSlotNormal] != 0) {
    const uint8_t* para = styles_[0].paraData;
    const uint32_t p = TabPosition(para, 0);
    if (TabKind(para, 0) == kTabKindLeft && TabKind(para, 1) == kTabKindLeft && TabPosition(para, 1) == 2 * p &&
        p != kTabFillerPosition && p != defaultTabWidth_)
      SetDefaultTabs(p);
  }
}

// ---- Fonts and colours -------------------------------------------------------------------------

void CFExport::AddStyleFonts() {
  for (uint32_t i = 1; i <= styleCount_; ++i) {
    const ExportStyleRec& e = styles_[i - 1];
    if (!(e.styleKind == kCwS || (e.styleKind == kCwCs && (e.propertyMask & kPropertyFont)))) continue;
    const uint8_t* r = e.record;
    const FWString face = StyleFace(r);
    if (face.empty()) continue;
    const uint8_t charset = r[hs::kCharset];
    const int32_t font = AddFont(MakeExportFont(face.data(), static_cast<uint32_t>(face.size()),
                                                r[hs::kPitchFamily], charset));
    if ((defaultFont_ < 0 || (e.styleKind == kCwS && e.rtfNumber == 0)) && charset != kCharsetSymbol)
      defaultFont_ = font;
  }
}

void CFExport::AddStyleColors() {
  for (uint32_t i = 1; i <= styleCount_; ++i) {
    const ExportStyleRec& e = styles_[i - 1];
    const bool paragraph = e.styleKind == kCwS;
    if (!paragraph && e.styleKind != kCwCs) continue;
    if (paragraph || (e.propertyMask & kPropertyTextColor)) AddColor(LoadU32(e.record + hs::kTextColor));
    if (paragraph || (e.propertyMask & kPropertyBackColor)) AddColor(LoadU32(e.record + hs::kBackColor));
  }
}

// ---- Writing -----------------------------------------------------------------------------------

namespace {

// Writes the style sheet's styles; the writer's formatting state is the one WriteParaFormat and
// WriteCharFormat write, loaded from each style in turn.
class StyleSheetWriter {
 public:
  explicit StyleSheetWriter(CFExport& e) : e_(e), out_(e.out_) {}

  void Write() {
    out_.PutLiteral("\r\n");
    out_.PutGroupKeyword(kCwStylesheet);
    for (uint32_t slot = 0; slot < CFExport::kBuiltinStyleSlots; ++slot) {
      const uint32_t index = e_.builtinStyleSlots_[slot];
      if (index != 0) {
        WriteStyle(index, slot == kSlotNormal || slot == kSlotDefaultFont);
      } else if (slot == kSlotNormal) {
        WriteSynthesisedNormal();
      } else if (slot == kSlotDefaultFont) {
        WriteSynthesisedDefaultFont();
      }
    }
    for (uint32_t i = 1; i <= e_.styleCount_; ++i) {
      const ExportStyleRec& entry = e_.styles_[i - 1];
      if (entry.styleKind == 0) continue;
      if (entry.rtfNumber < CFExport::kBuiltinStyleSlots && e_.builtinStyleSlots_[entry.rtfNumber] == i) continue;
      WriteStyle(i, false);
    }
    out_.PutLiteral("}");
    out_.CheckThreshold();
  }

 private:
  // The "Normal" a style sheet without a paragraph style still gets: the default font, and "fs" 10
  // (5 points) as this writer has always given it.
  void WriteSynthesisedNormal() {
    out_.PutLiteral("{");
    out_.PutKeywordInt(kCwF, e_.defaultFont_);
    out_.PutKeywordUInt(kCwFs, kSynthesisedNormalSize);
    out_.PutString("Normal");
    out_.PutLiteral(";}");
    out_.CheckThreshold();
  }

  void WriteSynthesisedDefaultFont() {
    out_.PutLiteral("{\\*");
    out_.PutKeywordUInt(kCwCs, kSlotDefaultFont);
    out_.PutKeyword(kCwAdditive);
    out_.PutString("Default Paragraph Font");
    out_.PutLiteral(";}");
    out_.CheckThreshold();
  }

  void WriteStyle(uint32_t index, bool fixedSlot) {
    const ExportStyleRec& entry = e_.styles_[index - 1];
    const uint8_t* r = entry.record;
    const bool character = entry.styleKind == kCwCs;
    const uint32_t properties = character ? entry.propertyMask : kAllProperties;

    LoadCharState(r, properties);
    if (character) {
      out_.PutLiteral("{\\*");
      out_.PutKeywordUInt(kCwCs, entry.rtfNumber);
    } else {
      out_.PutGroupKeywordUInt(kCwS, entry.rtfNumber);
      LoadParaState(entry.paraData);
      e_.WriteParaFormat();
      if (entry.listOverride != 0) {
        out_.PutKeywordUInt(kCwLs, entry.listOverride);
        out_.PutKeywordUInt(kCwIlvl, entry.listLevel);
      }
    }
    e_.WriteCharFormat();
    if (character) out_.PutKeyword(kCwAdditive);

    if (!fixedSlot) {
      const uint32_t basedOn = LoadU16(r + hs::kBasedOn);
      if (basedOn >= 1 && basedOn <= e_.styleCount_ && e_.styles_[basedOn - 1].styleKind == entry.styleKind) {
        out_.PutKeywordInt(kCwSbasedon, static_cast<int32_t>(e_.styles_[basedOn - 1].rtfNumber));
      } else if (character) {
        out_.PutKeywordInt(kCwSbasedon, static_cast<int32_t>(kSlotDefaultFont));
      }
    }
    if (!character) {
      const uint32_t next = LoadU16(r + hs::kNext);
      if (next >= 1 && next <= e_.styleCount_ && e_.styles_[next - 1].styleKind == entry.styleKind &&
          e_.styles_[next - 1].rtfNumber != entry.rtfNumber)
        out_.PutKeywordUInt(kCwSnext, e_.styles_[next - 1].rtfNumber);
    }
    if (NameBytes(r) > 2) out_.PutWText(NameOf(r));
    out_.PutLiteral(";}");
    out_.CheckThreshold();
  }

  // The character state takes the style's font part (height to pitch and family), baseline offset
  // and colours; its face and font only with the font property, its size only with the size one.
  void LoadCharState(const uint8_t* r, uint32_t properties) {
    e_.run_.Clear();
    e_.run_.SetBaselineOffset(LoadI16(r + hs::kBaseline));
    e_.run_.SetTextColor(LoadU32(r + hs::kTextColor));
    e_.run_.SetBackColor(LoadU32(r + hs::kBackColor));
    e_.charFormat_.Clear();
    std::memcpy(e_.charFormat_.bytes, r + hs::kFontPart, kFontPartHead);
    e_.fontIndex_ = -1;
    if (properties & kPropertyFont) {
      std::memcpy(e_.charFormat_.bytes + kCharFormatFace, r + hs::kFace, 2 * hs::kFaceUnits);
      e_.fontIndex_ = e_.FindFont(e_.charFormat_, nullptr);
    }
    e_.fontSize_ = 0;
    if (properties & kPropertySize) {
      const int32_t height = LoadI16(r + hs::kHeight);
      e_.fontSize_ = (static_cast<uint32_t>(height < 0 ? -height : height) + 5) / 10;
      if (e_.fontSize_ < 1) e_.fontSize_ = kDefaultSize;
    }
    e_.propertyMask_ = properties;
  }

  // The paragraph state takes the style's paragraph bytes; style and list words are the sheet's own.
  void LoadParaState(const uint8_t* paraData) {
    e_.para_ = ExportParaState::Initial();
    std::memcpy(e_.para_.format.bytes, paraData, hs::kParagraphSize);
  }

  CFExport& e_;
  CFOutput& out_;
};

// The writer's formatting state, kept while the style sheet uses it.
struct SavedFormatState {
  TextRunRec run;
  CharFormatRec charFormat;
  uint32_t loadedCharFormat;
  int32_t fontIndex;
  uint32_t fontSize, propertyMask;
  bool fontPairWritten;
  ExportParaState para, prevPara;

  explicit SavedFormatState(const CFExport& e)
      : run(e.run_),
        charFormat(e.charFormat_),
        loadedCharFormat(e.loadedCharFormat_),
        fontIndex(e.fontIndex_),
        fontSize(e.fontSize_),
        propertyMask(e.propertyMask_),
        fontPairWritten(e.fontPairWritten_),
        para(e.para_),
        prevPara(e.prevPara_) {}
  void Restore(CFExport& e) const {
    e.run_ = run;
    e.charFormat_ = charFormat;
    e.loadedCharFormat_ = loadedCharFormat;
    e.fontIndex_ = fontIndex;
    e.fontSize_ = fontSize;
    e.propertyMask_ = propertyMask;
    e.fontPairWritten_ = fontPairWritten;
    e.para_ = para;
    e.prevPara_ = prevPara;
  }
};

}  // namespace

void CFExport::WriteStylesheet() {
  if (styleCount_ == 0) return;
  // Styles are written with every property they set, off values too, without "pard" and "plain";
  // the writer's formatting state is restored afterwards.
  const uint32_t flags = out_.Flags();
  const SavedFormatState saved(*this);
  out_.Flags() = (flags & ~(ExportFlags::kParaStartsWithPard | ExportFlags::kCharStartsWithPlain)) |
                 ExportFlags::kWriteOffProperties | ExportFlags::kWritingStylesheet;
  StyleSheetWriter(*this).Write();
  const uint32_t keep = ExportFlags::kParaStartsWithPard | ExportFlags::kCharStartsWithPlain |
                        ExportFlags::kWriteOffProperties | ExportFlags::kWritingStylesheet;
  out_.Flags() = (out_.Flags() & ~keep) | (flags & keep);
  saved.Restore(*this);
}

// ---- Styles of text frames ---------------------------------------------------------------------

uint32_t CFExport::FindStyleEntry(const uint8_t* record) const {
  for (uint32_t i = 1; i <= styleCount_; ++i) {
    const uint8_t* r = styles_[i - 1].record;
    if (r == nullptr) continue;
    if (LoadU32(r + hs::kSize) != LoadU32(record + hs::kSize) || Kind(r) != Kind(record)) continue;
    if (!SameName(r, record)) continue;
    // The font part, the baseline offset, both colours, the paragraph and the numbering part.
    if (std::memcmp(r + hs::kFontPart, record + hs::kFontPart, hs::kNext - hs::kFontPart) != 0) continue;
    return i;
  }
  return 0;
}

void CFExport::AddStyleUnique(const uint8_t* record) {
  // A name no style of the table has: "[Normal]" becomes "Normal_0", then "Normal_00" ...
  FWString name = NameOf(record);
  bool changed = false;
  for (;;) {
    bool clash = false;
    for (uint32_t i = 0; i < styleCount_ && !clash; ++i)
      clash = styles_[i].record != nullptr && SameName(styles_[i].record, name);
    if (!clash) break;
    if (!changed) {
      if (name.empty() || name.back() != u'0') {
        if (!name.empty() && name.back() == u']') name.pop_back();
        name.push_back(u'_');
      }
      if (!name.empty() && name.front() == u'[') name.erase(0, 1);
      changed = true;
    }
    name.push_back(u'0');
  }
  const uint64_t nameBytes = 2 * uint64_t(name.size()) + 2;
  const uint64_t size = hs::kHeadSize + nameBytes;
  if (nameBytes > UINT16_MAX || uint64_t(addedStyles_.Length()) + size > UINT32_MAX) throw FilterBadAlloc();

  const uint32_t at = addedStyles_.Length();
  uint8_t* base = addedStyles_.Resize(static_cast<uint32_t>(at + size));
  uint8_t* copy = base + at;
  CopyHostStyleRec(copy, record);
  StoreU32(copy + hs::kSize, static_cast<uint32_t>(size));
  StoreU16(copy + hs::kFlags, 0);
  StoreU16(copy + hs::kNameBytes, static_cast<uint16_t>(nameBytes));
  for (uint32_t i = 0; i < name.size(); ++i) StoreU16(copy + hs::kName + 2 * i, name[i]);
  StoreU16(copy + hs::kName + 2 * name.size(), 0);

  ExportStyleRec entry{};
  entry.propertyMask = static_cast<uint16_t>(LoadU32(copy + hs::kMask) & kStylePropertyMask);
  styles_.push_back(entry);
  ++styleCount_;
  ++addedStyleCount_;
  // The buffer may have moved: every added style's record is found again.
  uint64_t offset = 0;
  for (uint32_t i = styleCount_ - addedStyleCount_; i < styleCount_; ++i) {
    styles_[i].record = base + offset;
    offset += LoadU32(base + offset + hs::kSize);
  }
}

void CFExport::MapFrameStyles(const uint8_t* frameInfo, uint64_t frameInfoSize, uint32_t& styleCount,
                              FVector<uint32_t>& styleMap) {
  // The frame's document information header: the counts of its texts and styles.
  constexpr uint32_t kInfoTitleBytes = 28, kInfoBasePathBytes = 30, kInfoStyleCount = 32, kInfoStringBytes = 38;
  styleMap.clear();
  styleCount = 0;
  if (frameInfo == nullptr || frameInfoSize < kInfoHeaderSize) return;
  uint32_t n = LoadU16(frameInfo + kInfoStyleCount);
  if (n == 0) return;
  styleMap.assign(uint64_t(n) + 1, 0);

  // The records lie after the header, title and base path, before the strings.
  const uint64_t stringBytes = LoadU32(frameInfo + kInfoStringBytes);
  const uint64_t end = stringBytes <= frameInfoSize ? frameInfoSize - stringBytes : 0;
  uint64_t at = uint64_t(LoadU16(frameInfo + 0)) + LoadU16(frameInfo + kInfoTitleBytes) +
                LoadU16(frameInfo + kInfoBasePathBytes);
  const uint32_t addedBefore = addedStyleCount_;
  uint32_t walked = 0;
  while (walked < n) {
    if (at > end || end - at < hs::kHeadSize) break;
    const uint8_t* record = frameInfo + at;
    const uint64_t size = LoadU32(record + hs::kSize);
    if (size < hs::kHeadSize + uint64_t(NameBytes(record)) || size > end - at) break;
    uint32_t index = FindStyleEntry(record);
    if (index == 0) {
      AddStyleUnique(record);
      index = styleCount_;
    }
    styleMap[++walked] = index;
    at += size;
  }
  if (walked < n) {
    n = walked;
    if (n == 0) {
      styleMap.clear();
      return;
    }
    styleMap.resize(uint64_t(n) + 1);
  }

  const uint32_t added = addedStyleCount_ - addedBefore;
  if (added == 0) {
    const uint32_t own = DocumentStyleCount();
    if (n <= own) {
      bool identity = true;
      for (uint32_t k = 0; k <= n && identity; ++k) identity = styleMap[k] == k;
      if (identity) {
        styleMap.clear();
        if (n == own) n = 0;
      }
    }
    styleCount = n;
    return;
  }
  // The added styles name their based-on and next styles by the frame's numbers: translated.
  for (uint32_t i = styleCount_ - added; i < styleCount_; ++i) {
    // The added records live in the buffer of added styles, which is ours to change.
    uint8_t* r = addedStyles_.Data() + (styles_[i].record - addedStyles_.Data());
    const uint32_t basedOn = LoadU16(r + hs::kBasedOn);
    const uint32_t next = LoadU16(r + hs::kNext);
    StoreU16(r + hs::kBasedOn, static_cast<uint16_t>(basedOn >= 1 && basedOn <= n ? styleMap[basedOn] : 1));
    StoreU16(r + hs::kNext, static_cast<uint16_t>(next <= n ? styleMap[next] : 0));
  }
  styleCount = n;
}
