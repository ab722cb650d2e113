// The host styles: at the end of the style sheet the entries get host ids in order, unnamed ones
// get names, known names their built-in identifier, and one HostStyleRec each goes into the style
// block of the document information. Styles that use lists are completed once the list overrides
// are known; the strings their numbering refers to become the document's string list.
#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "platform/codepage.h"
#include "reader/import.h"

namespace hs = host_style;

namespace {

constexpr uint16_t kNumberingNone = 1;
constexpr uint32_t kNumberingTextBefore = 16;  // u16 string numbers in the numbering part
constexpr uint32_t kNumberingTextAfter = 18;

// Character properties.
constexpr uint32_t kPropFont = 0x1;
constexpr uint32_t kPropSize = 0x2;
constexpr uint32_t kPropWeight = 0x4;
constexpr uint32_t kPropItalic = 0x8;
constexpr uint32_t kPropUnderline = 0x10;
constexpr uint32_t kPropStrike = 0x20;
constexpr uint32_t kPropOffset = 0x40;
constexpr uint32_t kPropColor = 0x80;
constexpr uint32_t kPropBack = 0x100;

// The 8-bit face field holds 32 bytes and always ends with a zero.
constexpr uint32_t kFace8Bytes = 31;

bool IsDefaultParaFont(const StyleEntryRec& entry, int32_t number) {
  return number >= 0 && entry.state.styleNumber == number;
}

void AppendDecimal(FWString& out, int64_t value) {
  char16_t digits[24];
  int n = 0;
  uint64_t v = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out.push_back(u'-');
  while (n > 0) out.push_back(digits[--n]);
}

// The UTF-16 face in the code page, whole characters only, as many as fit before the zero.
void StoreFace8(uint8_t* out, const CharFormatRec& format, uint32_t codePage) {
  const uint32_t length = format.FaceLength();
  uint32_t used = 0;
  for (uint32_t i = 0; i < length;) {
    char16_t units[2] = {format.FaceChar(i), 0};
    int32_t count = 1;
    if (units[0] >= 0xD800 && units[0] < 0xDC00 && i + 1 < length) {
      const char16_t low = format.FaceChar(i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        units[1] = low;
        count = 2;
      }
    }
    char bytes[16];
    const int32_t written =
        plat::WideCharToMultiByte(codePage, 0, units, count, bytes, static_cast<int32_t>(sizeof bytes), nullptr, nullptr);
    if (written <= 0 || used + static_cast<uint32_t>(written) > kFace8Bytes) break;
    std::memcpy(out + used, bytes, static_cast<size_t>(written));
    used += static_cast<uint32_t>(written);
    i += static_cast<uint32_t>(count);
  }
}

// The style's baseline offset: its own offset, raised or lowered by a quarter of its height for
// superscript or subscript, within the record's range.
int16_t StyleBaselineOffset(const GroupStateRec& s) {
  if (s.baselineOffset == 0 && s.subSuperKind == 0) return 0;
  int64_t offset = s.baselineOffset;
  int64_t quarter = s.charFormat.Height() / 4;
  if (quarter < 0) quarter = -quarter;
  if (s.subSuperKind == kCwSuper) offset += quarter;
  if (s.subSuperKind == kCwSub) offset -= quarter;
  offset = std::clamp<int64_t>(offset, -hs::kMaxBaselineOffset, hs::kMaxBaselineOffset);
  return static_cast<int16_t>(offset);
}

// The character fields of the record that the properties name; the others stay 0.
void StoreCharFields(uint8_t* record, const GroupStateRec& s, uint32_t properties, uint32_t codePage) {
  const CharFormatRec& cf = s.charFormat;
  uint8_t* f = record + hs::kCharFormat;  // laid out as a CharFormatRec
  if (properties & kPropFont) {
    f[13] = cf.Charset();
    f[17] = cf.PitchAndFamily();
    StoreFace8(f + 18, cf, codePage);
    std::memcpy(f + 66, cf.bytes + 66, 2 * CharFormatRec::kFaceChars);
  }
  if (properties & kPropSize) StoreI16(f + 0, cf.Height());
  if (properties & kPropWeight) StoreI16(f + 8, cf.Weight());
  if (properties & kPropItalic) f[10] = cf.Italic();
  if (properties & kPropUnderline) f[11] = cf.Underline();
  if (properties & kPropStrike) f[12] = cf.StrikeOut();
  if (properties & kPropOffset) StoreI16(record + hs::kBaselineOffset, StyleBaselineOffset(s));
  if (properties & kPropColor) StoreU32(record + hs::kTextColor, s.textColor);
  if (properties & kPropBack) StoreU32(record + hs::kBackColor, s.runBackColor);
}

// The numbering part of a paragraph state cleared to "not numbered".
void ClearNumbering(GroupStateRec& s) {
  std::memset(s.paraFormat.Numbering(), 0, ParaFormatRec::kNumberingSize);
  s.paraFormat.SetNumberingKind(kNumberingNone);
}

// The paragraph format and its numbering part (contiguous in both) into the record.
void StoreParaFormat(uint8_t* record, const ParaFormatRec& format) {
  static_assert(hs::kNumbering == hs::kParaFormat + ParaFormatRec::kNumberingOffset);
  std::memcpy(record + hs::kParaFormat, format.bytes, ParaFormatRec::kSize);
}

}  // namespace

int32_t FindBuiltinStyle(const char16_t* name, uint32_t length) {
  int32_t low = 0;
  int32_t high = kBuiltinStyleCount - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const BuiltinStyleRec& entry = BuiltinStyleNames[middle];
    const uint32_t common = std::min<uint32_t>(length, entry.length);
    int c = 0;
    for (uint32_t k = 0; k < common && c == 0; ++k)
      if (name[k] != entry.name[k]) c = static_cast<uint16_t>(name[k]) < static_cast<uint16_t>(entry.name[k]) ? -1 : 1;
    if (c == 0 && length != entry.length) c = length < entry.length ? -1 : 1;
    if (c == 0) return middle;
    if (c < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return -1;
}

void CFImport::LookupBuiltinStyle(const StyleEntryRec& entry, uint8_t* record) {
  const int32_t index = FindBuiltinStyle(styleNames_.data() + entry.nameOffset, entry.nameLength);
  if (index < 0 || BuiltinStyleNames[index].kind != entry.state.styleKind) return;
  StoreU16(record + hs::kIdentifier, BuiltinStyleNames[index].identifier);
  StoreU16(record + hs::kFlags, hs::kBuiltin);
}

void CFImport::NameUnnamedStyle(StyleEntryRec& entry) {
  // "s" and a number; built from one character, which GCC 12 at -O3 does not mistake for an
  // overlapping copy as it does the assignment of a literal over an existing string.
  auto numbered = [](auto number) {
    FWString name(1, u's');
    AppendDecimal(name, number);
    return name;
  };
  FWString candidate = entry.state.styleNumber == 0 ? FWString(u"Normal") : numbered(entry.state.styleNumber);
  while (styleNameSet_.count(candidate) != 0) candidate = numbered(generatedStyleName_++);
  entry.nameOffset = static_cast<uint32_t>(styleNames_.size());
  entry.nameLength = static_cast<uint32_t>(candidate.size());
  styleNames_ += candidate;
  styleNameSet_.insert(candidate);
}

void CFImport::UseDocString(uint16_t& number) {
  if (number == 0) return;
  if (number > documentStrings_.size()) {
    number = 0;
    return;
  }
  const FWString& text = documentStrings_[number - 1u];
  if (styleStrings_.size() >= kMaxStyleStrings || styleStringChars_ + text.size() + 1 > kMaxStyleStringChars) {
    number = 0;
    return;
  }
  styleStrings_.push_back(text);
  styleStringChars_ += text.size() + 1;
  number = static_cast<uint16_t>(styleStrings_.size());
}

void CFImport::BuildHostStyles() {
  const GroupStateRec saved = curState_;
  styleSheetRead_ = true;

  if (styleEntries_.empty()) {
    ResolveStyleLists(false);
    styleNames_.clear();
    textSlots_[kSlotStyleName].clear();
    return;
  }

  blockFlags_ |= kBlockRunStyles | kBlockParaStyles;
  generatedStyleName_ = int64_t(highestStyle_) + 1;
  styleMap_.clear();

  // Every style sheet has a style 0 ("Normal"), first.
  if (styleEntries_.front().state.styleNumber != 0) {
    BeginStyleEntry();
    curState_.styleKind = kStyleKindPara;
    curState_.styleNumber = 0;
    curState_.nextStyle = 0;
    EndStyleEntry();
  }

  // Host ids in order; "Default Paragraph Font" gets none. Styles past the last id, or past the
  // bound of the block, are ignored from there on.
  const int32_t dpf = defaultParaFontStyle_;
  styleNameSet_.clear();
  for (const StyleEntryRec& e : styleEntries_)
    if (e.nameLength != 0) styleNameSet_.insert(FWString(styleNames_, e.nameOffset, e.nameLength));
  uint64_t blockBytes = 0;
  uint32_t count = 0;
  size_t end = styleEntries_.size();
  for (size_t i = 0; i < styleEntries_.size(); ++i) {
    StyleEntryRec& e = styleEntries_[i];
    if (IsDefaultParaFont(e, dpf)) continue;
    if (count == kMaxHostStyles) {
      end = i;
      break;
    }
    if (e.nameLength == 0) NameUnnamedStyle(e);
    const uint64_t bytes = hs::kFixedSize + 2 * uint64_t(e.nameLength) + 2;
    if (blockBytes + bytes > kMaxStyleBlockBytes) {
      end = i;
      break;
    }
    blockBytes += bytes;
    ++count;
    styleMap_.push_back(StyleMapEntry{e.state.styleNumber, e.state.styleKind, static_cast<uint16_t>(count)});
  }
  styleEntries_.erase(styleEntries_.begin() + static_cast<ptrdiff_t>(end), styleEntries_.end());
  StyleNameSet().swap(styleNameSet_);
  std::sort(styleMap_.begin(), styleMap_.end(),
            [](const StyleMapEntry& a, const StyleMapEntry& b) { return a.number < b.number; });

  styleBlock_.assign(static_cast<size_t>(blockBytes), 0);
  styleCount_ = static_cast<uint16_t>(count);
  uint8_t* r = styleBlock_.data();
  for (StyleEntryRec& e : styleEntries_) {
    if (IsDefaultParaFont(e, dpf)) continue;
    const GroupStateRec& s = e.state;
    const uint32_t nameBytes = 2 * e.nameLength + 2;
    StoreU32(r + hs::kSize, hs::kFixedSize + nameBytes);
    StoreU16(r + hs::kNameBytes, static_cast<uint16_t>(nameBytes));
    LookupBuiltinStyle(e, r);
    StoreParaFormat(r, s.paraFormat);
    std::memset(r + hs::kNumbering, 0, ParaFormatRec::kNumberingSize);
    StoreU16(r + hs::kNumbering, kNumberingNone);

    uint32_t properties = kStyleAllProperties;
    if (s.styleKind == kStyleKindPara) {
      StoreU16(r + hs::kKind, hs::kKindPara);
      if (s.styleNumber != 0 && s.nextStyle != s.styleNumber && s.nextStyle >= 0 && s.nextStyle <= highestStyle_) {
        const StyleMapEntry next = LookupStyleMap(s.nextStyle);
        if (next.kind == kStyleKindPara) StoreU16(r + hs::kNext, next.hostId);
      }
      if (e.flags == 0) {
        ForgetLastAppliedList();
      } else {
        pendingStyleLists_ |= e.flags;
        if (e.flags & kStyleOldNumbering) {
          // Old-style numbering needs no list table: it is applied now, as to a paragraph.
          listNumberingState_ = kStyleOldNumbering;
          pnLevel_ = e.pnLevel;
          curState_ = s;
          ClearNumbering(curState_);
          ApplyListNumbering();
          listNumberingState_ = 0;
          if (curState_.paraFormat.NumberingKind() != kNumberingNone) StoreParaFormat(r, curState_.paraFormat);
        }
      }
    } else {
      StoreU16(r + hs::kKind, hs::kKindChar);
      if (s.styleFlags & kStyleAdditive) properties = s.propertyMask & kStyleAllProperties;
      StoreU32(r + hs::kPropertyMask, s.propertyMask & kStyleAllProperties);
      e.flags = 0;
    }

    if (s.basedOn >= 0 && s.basedOn <= highestStyle_ && s.basedOn != s.styleNumber) {
      const StyleMapEntry base = LookupStyleMap(s.basedOn);
      if (base.kind == s.styleKind) StoreU16(r + hs::kBasedOn, base.hostId);
    }

    for (uint32_t k = 0; k < e.nameLength; ++k) StoreU16(r + hs::kName + 2 * k, styleNames_[e.nameOffset + k]);
    r[24] = 0;
    r[25] = 0;
    r[26] = 2;  // quality
    StoreCharFields(r, s, properties, documentCodePage_);
    r += hs::kFixedSize + nameBytes;
  }
  docInfoInUse_->SetStyleBlock(styleBlock_.data(), static_cast<uint32_t>(blockBytes), styleCount_);

  ResolveStyleLists(false);
  styleNames_.clear();
  textSlots_[kSlotStyleName].clear();
  curState_ = saved;
}

void CFImport::ResolveStyleLists(bool atOverrideTableEnd) {
  if (pendingStyleLists_ & kStyleUsesList) {
    if (!HasListOverrides()) {
      // The list tables may still come; after the override table there is nothing to wait for.
      if (!atOverrideTableEnd) return;
    } else {
      const GroupStateRec saved = curState_;
      const uint32_t savedMode = contextFlags_ & kContextStyleSheet;
      // As in the style sheet, list numbering marks no text block here.
      contextFlags_ |= kContextStyleSheet;
      const int32_t dpf = defaultParaFontStyle_;
      size_t position = 0;
      for (const StyleEntryRec& e : styleEntries_) {
        if (IsDefaultParaFont(e, dpf)) continue;
        if (position + hs::kFixedSize > styleBlock_.size()) break;
        uint8_t* record = styleBlock_.data() + position;
        position += LoadU32(record + hs::kSize);
        if ((e.flags & kStyleUsesList) == 0) {
          ForgetLastAppliedList();
          continue;
        }
        listNumberingState_ = kStyleUsesList;
        curState_ = e.state;
        ClearNumbering(curState_);
        ApplyListNumbering();
        if (curState_.paraFormat.NumberingKind() == kNumberingNone) continue;
        uint8_t* numbering = curState_.paraFormat.Numbering();
        for (uint32_t offset : {kNumberingTextBefore, kNumberingTextAfter}) {
          uint16_t number = LoadU16(numbering + offset);
          UseDocString(number);
          StoreU16(numbering + offset, number);
        }
        StoreParaFormat(record, curState_.paraFormat);
      }
      curState_ = saved;
      listNumberingState_ = 0;
      contextFlags_ = (contextFlags_ & ~kContextStyleSheet) | savedMode;

      FWString strings;
      for (const FWString& text : styleStrings_) {
        strings += text;
        strings.push_back(0);
      }
      docInfoInUse_->SetStringList(strings.data(), static_cast<uint16_t>(styleStrings_.size()),
                                   static_cast<uint32_t>(2 * strings.size()));
      docInfoInUse_->SetStyleBlock(styleBlock_.data(), static_cast<uint32_t>(styleBlock_.size()), styleCount_);
    }
  }

  // Nothing is pending any more: the entries have done their part.
  pendingStyleLists_ = 0;
  FVector<StyleEntryRec>().swap(styleEntries_);
  StyleNumberSet().swap(styleNumbers_);
  FVector<uint8_t>().swap(styleBlock_);
}
