// What a numbered paragraph writes in the body: its visible number ("listtext", or "pntext" for a
// simple bullet and for numbering of the old kind), counted on from the level's running number, and
// its list reference ("ls", "ilvl", and for a simple bullet an old-style "pn" group as well), or
// for numbering of the old kind the old-style group alone.
#include <cstdint>
#include <cstdio>
#include <utility>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "writer/export.h"
#include "writer/list_writer.h"

namespace {

constexpr uint16_t kBullet = 2;
constexpr uint16_t kDecimal = 3;
constexpr uint16_t kLowerLetter = 4;
constexpr uint16_t kUpperLetter = 5;
constexpr uint16_t kUpperRoman = 6;
constexpr uint16_t kLowerRoman = 7;
constexpr uint8_t kFollowTab = 9;
constexpr uint8_t kFollowBlank = 32;
constexpr uint8_t kDefaultBullet = 0xB7;

[[noreturn]] void Internal() { ThrowFilterError(FilterErrorCode::Internal); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void FormatRoman(uint32_t value, FString& text, bool lowerCase) {
  text.clear();
  if (value < 1 || value > 3999) return;
  static const uint32_t kValues[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  static const char* const kUpper[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
  static const char* const kLower[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
  for (size_t i = 0; i < sizeof kValues / sizeof kValues[0]; ++i) {
    while (value >= kValues[i]) {
      text += lowerCase ? kLower[i] : kUpper[i];
      value -= kValues[i];
    }
  }
}

void FormatLetters(uint32_t value, FString& text, bool lowerCase) {
  text.clear();
  const uint32_t copies = value / 26 + (value % 26 != 0 ? 1 : 0);
  const uint32_t letter = value % 26 == 0 ? 26 : value % 26;
  text.assign(copies, static_cast<char>((lowerCase ? 'a' : 'A') + letter - 1));
}

namespace {

constexpr uint16_t kRestart = 0x1;
constexpr uint16_t kContinue = 0x2;
constexpr uint16_t kLevelMarks = 0x4 | 0x8;  // a level that shows its own number, or those above it too
constexpr uint16_t kNoSize = 0xFFFF;
constexpr uint32_t kMaxPnSize = 3275;  // half-points an old-style group can give
constexpr uint32_t kBlankSpacing = 60;  // a blank's width, for readers that place the text by it

}  // namespace

bool IsOldStyleNumbering(const uint8_t* n, int16_t firstIndent) {
  const uint16_t kind = LoadU16(n + 0), level = LoadU16(n + 2), flags = LoadU16(n + 5);
  const uint16_t start = LoadU16(n + 7), size = LoadU16(n + 14);
  const uint8_t follow = n[4];
  if (kind < kBullet || kind > kLowerRoman || level < 1 || level > 9 || start < 1) return false;
  if ((flags & kLevelMarks) != 0 || LoadU16(n + 16) != 0 || LoadU16(n + 18) != 0) return false;
  // A hanging first line always makes a tab follow the number.
  if (follow != kFollowTab && (firstIndent < 0 || (follow != kFollowBlank && follow != 1))) return false;
  if (kind == kBullet)
    return level == 1 && start == 1 && flags == kContinue &&
           (size == kNoSize || (size % 10 == 0 && size / 10 >= 1 && size / 10 <= kMaxPnSize));
  return (flags == kContinue || flags == kRestart) && n[13] == 0 && size == 0;
}

namespace {

// The size of a bullet in half-points: the numbering's own, else the current run's.
uint32_t BulletSize(int16_t numberingSize, uint32_t runSize) {
  const int32_t size = (int32_t(numberingSize) + 5) / 10;
  if (size >= 1) return static_cast<uint32_t>(size);
  return runSize == 0 ? 24 : runSize;
}

}  // namespace

void CFExport::WriteListText() {
  const uint8_t* n = para_.format.Numbering();
  const uint16_t kind = LoadU16(n + 0);
  const bool oldKind = IsOldStyleNumbering(n, para_.format.FirstIndent());
  const uint32_t number = para_.listOverride;
  if (!oldKind && (number == 0 || number > lists_.overrides.size())) Internal();
  const uint32_t definition = oldKind ? 0 : lists_.overrides[number - 1].definition;
  if (!oldKind && (definition == 0 || definition > lists_.definitions.size())) Internal();
  const bool oldStyle = (kind == kBullet && para_.listLevel == 0) || oldKind;

  const bool fontPair = fontPairWritten_;
  out_.PutGroupKeyword(oldStyle ? kCwPntext : kCwListtext);
  out_.PutKeyword(kCwPard);
  if (tableDepth_ != 0) out_.PutKeyword(kCwIntbl);

  bool endsWithDigit = false;
  if (kind != kBullet) {
    // The number is in the format of the paragraph's first character, as its level in the list
    // table is, not in that of the text written before it (another paragraph, another story).
    ListLevelRec first;
    uint32_t runCursor = runIndex_ != 0 ? runIndex_ - 1 : 0;
    GetLevelNumberFont(paraStart_, runCursor, first);
    if (first.fontIndex != -1) {
      const TextRunRec run = run_;
      const CharFormatRec format = charFormat_;
      const int32_t font = fontIndex_;
      const uint32_t size = fontSize_;
      TakeLevelCharFormat(first);
      WriteCharFormat();
      run_ = run;
      charFormat_ = format;
      fontIndex_ = font;
      fontSize_ = size;
    } else {
      WriteCharFormat();
    }
    const uint16_t before = LoadU16(n + 9), after = LoadU16(n + 11);
    // Numbers of a list table keep the texts around them as strings: the level's texts stand where
    // the numbering has no character of its own.
    const ListLevelRec* texts = nullptr;
    uint32_t value = 0;
    if (oldKind) {
      value = NextOldStyleNumber();
    } else if (para_.listLevel < kListLevels) {
      ListLevelRec& own = lists_.overrides[number - 1].levels[para_.listLevel];
      ListLevelRec& defined = lists_.definitions[definition - 1].levels[para_.listLevel];
      texts = own.set ? &own : &defined;
      // The definition's level counts; an override's own level only where the definition has none.
      ListLevelRec& counting = defined.set || !own.set ? defined : own;
      value = counting.start;
      ++counting.start;
    }
    if (before > 1) {
      out_.PutWChar(static_cast<char16_t>(before));
    } else if (texts != nullptr && texts->hasBefore) {
      for (char16_t c : texts->before) out_.PutWChar(c);
    }
    FString digits;
    switch (kind) {
      case kDecimal: {
        char buffer[16];
        snprintf(buffer, sizeof buffer, "%u", value);
        digits = buffer;
        break;
      }
      case kLowerLetter:
      case kUpperLetter:
        FormatLetters(value, digits, kind == kLowerLetter);
        break;
      case kUpperRoman:
      case kLowerRoman:
        FormatRoman(value, digits, kind == kLowerRoman);
        break;
      default:
        break;
    }
    for (char c : digits) out_.PutChar(static_cast<uint8_t>(c));
    endsWithDigit = !digits.empty() && IsDigit(digits.back()) && kind == kDecimal;
    if (after > 1) {
      out_.PutWChar(static_cast<char16_t>(after));
      endsWithDigit = after < 128 && IsDigit(static_cast<char>(after));
    } else if (texts != nullptr && texts->hasAfter && !texts->after.empty()) {
      for (char16_t c : texts->after) out_.PutWChar(c);
      const char16_t last = texts->after.back();
      endsWithDigit = last < 128 && IsDigit(static_cast<char>(last));
    }
  } else {
    out_.PutKeyword(kCwPlain);
    if (symbolFontPlusOne_ != 0) out_.PutKeywordUInt(kCwF, symbolFontPlusOne_ - 1);
    out_.PutKeywordUInt(kCwFs, BulletSize(LoadI16(n + 14), fontSize_));
    const uint8_t code = n[13];
    out_.PutFormat("\\'%02x", static_cast<unsigned>(code == 0 ? kDefaultBullet : code));
  }

  const uint8_t follow = n[4];
  if (follow == kFollowTab) {
    out_.PutKeyword(kCwTab);
  } else if (follow == kFollowBlank) {
    out_.KeepSpace();
    out_.PutChar(' ');
    if (endsWithDigit) out_.PutChar(' ');
  }
  out_.PutLiteral("}");
  out_.CheckThreshold();
  fontPairWritten_ = fontPair;
}

// The number an old-style paragraph shows: its start where it restarts or is the first of its
// level, else one more than the last of its level; the levels below it begin again.
uint32_t CFExport::NextOldStyleNumber() {
  const uint8_t* n = para_.format.Numbering();
  const uint32_t level = LoadU16(n + 2) - 1u;  // 0..8
  uint32_t& next = oldStyleNext_[level];
  const uint32_t value = (LoadU16(n + 5) & kRestart) != 0 || next == 0 ? LoadU16(n + 7) : next;
  next = value + 1;
  for (uint32_t deeper = level + 1; deeper < kListLevels; ++deeper) oldStyleNext_[deeper] = 0;
  return value;
}

bool CFExport::ParagraphNumbered() const {
  return para_.listOverride != 0 || IsOldStyleNumbering(para_.format.Numbering(), para_.format.FirstIndent());
}

void CFExport::WriteListRef() {
  const uint8_t* n = para_.format.Numbering();
  if (IsOldStyleNumbering(n, para_.format.FirstIndent())) {
    WriteOldStyleNumbering();
    return;
  }
  if (LoadU16(n + 0) == kBullet && para_.listLevel == 0) WriteBulletPnGroup(true);
  out_.PutKeywordUInt(kCwLs, para_.listOverride);
  out_.PutKeywordUInt(kCwIlvl, para_.listLevel);
}

// Numbering of the old kind as the old-style group alone. The follow character is the one the
// group's words give: a tab after a hanging number, a blank where the number keeps a spacing of its
// own, nothing without either. An indent stands only beside "pnhang": elsewhere it would add a tab
// stop to the paragraph, whose stops are written already.
void CFExport::WriteOldStyleNumbering() {
  const uint8_t* n = para_.format.Numbering();
  const uint16_t kind = LoadU16(n + 0), level = LoadU16(n + 2);
  if (kind == kBullet) {
    WriteBulletPnGroup(false);
    return;
  }
  out_.PutIgnorableGroup(kCwPn);
  if (level == 1) {
    out_.PutKeyword(kCwPnlvlbody);
  } else {
    out_.PutKeywordUInt(kCwPnlvl, level);
  }
  static const uint16_t kFormatWords[] = {kCwPndec, kCwPnlcltr, kCwPnucltr, kCwPnucrm, kCwPnlcrm};
  out_.PutKeyword(kFormatWords[kind - kDecimal]);
  out_.PutKeywordUInt(kCwPnstart, LoadU16(n + 7));
  WriteOldStyleFollow(n[4]);
  // The numbered levels start from texts of their own: empty groups clear them.
  const char16_t before = static_cast<char16_t>(LoadU16(n + 9)), after = static_cast<char16_t>(LoadU16(n + 11));
  for (const auto& [word, c] : {std::pair<uint16_t, char16_t>{kCwPntxtb, before}, {kCwPntxta, after}}) {
    if (c == 0 && level == 1) continue;
    out_.PutGroupKeyword(word);
    if (c != 0) out_.PutWChar(c);
    out_.PutLiteral("}");
  }
  out_.PutLiteral("}");
  out_.CheckThreshold();
}

void CFExport::WriteOldStyleFollow(uint8_t follow) {
  const int16_t first = para_.format.FirstIndent();
  if (follow == kFollowTab) {
    out_.PutKeyword(kCwPnhang);
    out_.PutKeywordUInt(kCwPnindent, first < 0 ? static_cast<uint32_t>(-int32_t(first)) : 0);
  } else {
    out_.PutKeywordUInt(kCwPnindent, 0);
    out_.PutKeywordUInt(kCwPnsp, follow == kFollowBlank ? kBlankSpacing : 0);
  }
}

// The old-style group of a simple bullet, for readers without lists; with the list reference, it
// stands before "ls" and "ilvl": after them, a reader may take it for more of a numbered list before
// the bullets. Without the reference it is the bullet's numbering itself, with the size it has.
void CFExport::WriteBulletPnGroup(bool listReference) {
  const uint8_t* n = para_.format.Numbering();
  out_.PutIgnorableGroup(kCwPn);
  out_.PutKeyword(kCwPnlvlblt);
  if (listReference) {
    out_.PutKeywordUInt(kCwIlvl, 0);
    out_.PutKeywordUInt(kCwLs, para_.listOverride);
  }
  out_.PutKeywordUInt(kCwPnstart, 1);
  if (symbolFontPlusOne_ != 0) out_.PutKeywordUInt(kCwPnf, symbolFontPlusOne_ - 1);
  const uint16_t size = LoadU16(n + 14);
  if (listReference) {
    out_.PutKeywordUInt(kCwPnfs, BulletSize(LoadI16(n + 14), fontSize_));
  } else {
    if (size != kNoSize) out_.PutKeywordUInt(kCwPnfs, size / 10);
    WriteOldStyleFollow(n[4]);
  }
  if (charFormat_.Weight() == 700) {
    out_.PutKeyword(kCwPnb);
  } else {
    out_.PutKeywordInt(kCwPnb, 0);
  }
  if (charFormat_.Italic() != 0) {
    out_.PutKeyword(kCwPni);
  } else {
    out_.PutKeywordInt(kCwPni, 0);
  }
  if (charFormat_.StrikeOut() != 0) {
    out_.PutKeyword(kCwPnstrike);
  } else {
    out_.PutKeywordInt(kCwPnstrike, 0);
  }
  const uint8_t u = charFormat_.Underline();
  if ((u & 0x5) == 0x1) {
    out_.PutKeyword(kCwPnul);
  } else if (u & 0x2) {
    out_.PutKeyword(kCwPnuldb);
  } else if (u & 0x4) {
    out_.PutKeyword(kCwPnulw);
  } else {
    out_.PutKeyword(kCwPnulnone);
  }
  out_.PutKeywordInt(kCwPncf, GetColorIndex(run_.TextColor()));
  out_.PutKeywordInt(kCwPncb, GetColorIndex(run_.BackColor()));
  out_.PutGroupKeyword(kCwPntxtb);
  // The bullet's byte is a character of the Symbol font, whatever font the text before it is in.
  if (!listReference && symbolFontPlusOne_ != 0) out_.PutKeywordUInt(kCwF, symbolFontPlusOne_ - 1);
  const uint8_t code = n[13];
  out_.PutFormat("\\'%02x", static_cast<unsigned>(code == 0 ? kDefaultBullet : code));
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}
