// The list table and the list override table: every definition with its nine levels, every
// override with the levels it sets itself. A level is written with its number format, start, level
// text (the texts around the number and the placeholders of the levels it shows), the character
// format of its number and its indents.
#include <cstdint>
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "hostdoc/list_format_tables.h"
#include "writer/export.h"
#include "writer/list_writer.h"

namespace {

constexpr uint16_t kBullet = 2;
constexpr uint16_t kHierarchical = 0x8;
constexpr uint8_t kFollowTab = 9;
constexpr uint8_t kFollowBlank = 32;
constexpr int32_t kIndentPerLevel = 360;
constexpr char16_t kBulletBase = 0xF000;
constexpr uint8_t kDefaultBullet = 0xB7;
constexpr uint32_t kNoColor = 0x40000000u;

[[noreturn]] void Internal() { ThrowFilterError(FilterErrorCode::Internal); }

uint32_t LevelNfc(uint16_t kind) {
  for (const KindLevelNfcRec& r : kKindLevelNfc)
    if (r.kind == kind) return r.levelNfc;
  return 0;
}

}  // namespace

void CFExport::BuildLevelText(FWString& text, uint32_t& placeholder, uint32_t index, const ListLevelRec& level) const {
  text.clear();
  placeholder = 0;
  if (!level.set) return;
  if (level.Kind() == kBullet) {
    const uint8_t code = level.Bullet();
    text.push_back(static_cast<char16_t>(kBulletBase + (code == 0 ? kDefaultBullet : code)));
    return;
  }
  FWString before, after;
  if (level.hasBefore) {
    before = level.before;
  } else if (level.CharBefore() > 1) {
    before.push_back(static_cast<char16_t>(level.CharBefore()));
  }
  if (level.hasAfter) {
    after = level.after;
  } else if (level.CharAfter() > 1) {
    after.push_back(static_cast<char16_t>(level.CharAfter()));
  }
  text = before;
  text.push_back(static_cast<char16_t>(index));
  text += after;
  placeholder = static_cast<uint32_t>(before.size() + 1);
}

void CFExport::WriteListTable() {
  if (lists_.definitions.empty()) return;
  out_.PutLiteral("\r\n");
  out_.PutIgnorableGroup(kCwListtable);
  for (size_t i = 0; i < lists_.definitions.size(); ++i) {
    out_.PutGroupKeyword(kCwList);
    out_.PutKeywordUInt(kCwListtemplateid, static_cast<uint32_t>(i + 1));
    WriteListLevel(lists_.definitions[i], nullptr);
    out_.PutGroupKeyword(kCwListname);
    out_.PutLiteral(";}");
    out_.PutKeywordUInt(kCwListid, static_cast<uint32_t>(i + 1));
    out_.PutLiteral("}");
    out_.CheckThreshold();
  }
  out_.PutLiteral("}");

  out_.PutLiteral("\r\n");
  out_.PutIgnorableGroup(kCwListoverridetable);
  for (size_t j = 0; j < lists_.overrides.size(); ++j) {
    const ListOverrideRec& over = lists_.overrides[j];
    const bool any = over.AnyLevelSet();
    out_.PutGroupKeyword(kCwListoverride);
    out_.PutKeywordUInt(kCwListid, over.definition);
    out_.PutKeywordUInt(kCwListoverridecount, any ? kListLevels : 0);
    if (any) {
      if (over.definition == 0 || over.definition > lists_.definitions.size()) Internal();
      WriteListLevel(lists_.definitions[over.definition - 1], &over);
    }
    out_.PutKeywordUInt(kCwLs, static_cast<uint32_t>(j + 1));
    out_.PutLiteral("}");
    out_.CheckThreshold();
  }
  out_.PutLiteral("}");
}

void CFExport::WriteListLevel(const ListDefRec& definition, const ListOverrideRec* override) {
  // The level each of the nine stands for: the override's, else the definition's, else the nearest
  // level before it (indented further), else the first after it.
  const ListLevelRec* levels[kListLevels];
  int32_t offsets[kListLevels];
  int32_t borrowedFrom[kListLevels];  // -1: from a level before, 1: from a level after, 0: its own
  for (uint32_t i = 0; i < kListLevels; ++i) {
    const ListLevelRec* r = &definition.levels[i];
    int32_t offset = 0;
    int32_t borrowed = 0;
    if (!r->set) {
      const ListLevelRec* found = nullptr;
      for (uint32_t j = i; j-- > 0;) {
        if (definition.levels[j].set) {
          found = &definition.levels[j];
          offset = kIndentPerLevel * int32_t(i - j);
          borrowed = -1;
          break;
        }
      }
      for (uint32_t j = i + 1; found == nullptr && j < kListLevels; ++j) {
        if (definition.levels[j].set) {
          found = &definition.levels[j];
          offset = -kIndentPerLevel * int32_t(j - i);
          borrowed = 1;
        }
      }
      if (found == nullptr) Internal();
      r = found;
    }
    if (override != nullptr && override->levels[i].set) {
      r = &override->levels[i];
      offset = 0;
      borrowed = 0;
    }
    levels[i] = r;
    offsets[i] = offset;
    borrowedFrom[i] = borrowed;
  }

  // The text each level shows of itself. A level that takes a level after it shows its own
  // placeholder followed by "." (a bullet: the default bullet).
  FWString texts[kListLevels];
  uint32_t placeholders[kListLevels];
  for (uint32_t i = 0; i < kListLevels; ++i) {
    if (borrowedFrom[i] != 1) {
      BuildLevelText(texts[i], placeholders[i], i, *levels[i]);
      continue;
    }
    texts[i].clear();
    placeholders[i] = 0;
    if (levels[i]->Kind() == kBullet) {
      texts[i].push_back(static_cast<char16_t>(kBulletBase + kDefaultBullet));
    } else {
      texts[i].push_back(static_cast<char16_t>(i));
      texts[i].push_back(u'.');
      placeholders[i] = 1;
    }
  }

  for (uint32_t i = 0; i < kListLevels; ++i) {
    const ListLevelRec* r = levels[i];
    const int32_t offset = offsets[i];
    // A level that shows the numbers of the levels above it is written so, a level that takes a
    // level before it that does so as well: a first level has that mark only where the second level
    // shows both numbers. A bullet's second level then is a decimal number.
    const bool hierarchical = (r->Flags() & kHierarchical) != 0 && (r->Kind() != kBullet || borrowedFrom[i] == -1);
    const bool bullet = r->Kind() == kBullet && !hierarchical;

    if (override != nullptr) {
      out_.PutGroupKeyword(kCwLfolevel);
      out_.PutKeyword(kCwListoverrideformat);
    }
    out_.PutGroupKeyword(kCwListlevel);
    out_.PutKeywordUInt(kCwLevelnfc, r->Kind() == kBullet && !bullet ? 0 : LevelNfc(r->Kind()));
    out_.PutKeywordUInt(kCwLeveljc, 0);
    out_.PutKeywordUInt(kCwLevelfollow, r->Follow() == kFollowTab ? 0 : r->Follow() == kFollowBlank ? 1 : 2);
    out_.PutKeywordUInt(kCwLevelstartat, r->Kind() == kBullet || r->start == 0 ? 1 : r->start);
    out_.PutKeywordUInt(kCwLevelspace, 0);
    out_.PutKeywordUInt(kCwLevelindent, 0);

    // The level text and the positions of the numbers it shows: a hierarchical level's is the
    // texts of the levels up to it, a bullet among them standing as its placeholder and ".".
    FWString text;
    FString numbers;
    uint32_t placeholder = 0;
    if (hierarchical) {
      for (uint32_t k = 0; k <= i; ++k) {
        FWString own = texts[k];
        uint32_t position = placeholders[k];
        if (position == 0 && levels[k]->Kind() == kBullet) {
          own.assign(1, static_cast<char16_t>(k));
          own.push_back(u'.');
          position = 1;
        }
        if (position == 0) continue;
        numbers.push_back(static_cast<char>(text.size() + position));
        text += own;
      }
    } else {
      text = texts[i];
      placeholder = placeholders[i];
    }
    if (!bullet && numbers.empty() && placeholder != 0) numbers.push_back(static_cast<char>(placeholder));

    // The length is one byte: a longer text is cut.
    if (text.size() > 0xFF) text.resize(0xFF);
    out_.PutGroupKeyword(kCwLeveltext);
    out_.PutFormat("\\'%02x", static_cast<unsigned>(text.size() & 0xFF));
    for (char16_t u : text) {
      if (u >= 256) {
        out_.PutWChar(u);
      } else if (u < 32 || u > 127) {
        out_.PutFormat("\\'%02x", static_cast<unsigned>(u));
      } else {
        out_.PutChar(static_cast<uint8_t>(u));
      }
    }
    out_.PutLiteral(";}");
    out_.PutGroupKeyword(kCwLevelnumbers);
    for (char position : numbers) out_.PutFormat("\\'%02x", static_cast<unsigned>(static_cast<uint8_t>(position)));
    out_.PutLiteral(";}");

    // The character format of the number.
    if (r->fontIndex == -1) {
      run_.Clear();
      run_.SetTextColor(kNoColor);
      run_.SetBackColor(kNoColor);
    } else {
      TakeLevelCharFormat(*r);
      // A bullet whose numbering gives no size takes the text's: no size is written for it, so
      // that reading the level back gives no size either.
      if (bullet && r->NumberingSize() < 0) fontSize_ = 0;
      uint32_t& flags = out_.Flags();
      const uint32_t saved = flags;
      if (bullet) {
        fontIndex_ = symbolFontPlusOne_ != 0 ? int32_t(symbolFontPlusOne_ - 1) : -1;
        flags |= ExportFlags::kWriteFbiasZero;
      }
      WriteCharFormat();
      flags = (flags & ~ExportFlags::kWriteFbiasZero) | (saved & ExportFlags::kWriteFbiasZero);
    }

    const int32_t first = r->FirstIndent();
    if (first != 0) out_.PutKeywordInt(kCwFi, first);
    if (r->LeftIndent() != 0) {
      int32_t left = r->LeftIndent() + offset;
      const int32_t hanging = first < 0 ? -first : first;
      if (left < hanging) left = hanging;
      out_.PutKeywordInt(kCwLi, left);
    }
    out_.PutLiteral(override != nullptr ? "}}" : "}");
    out_.CheckThreshold();
  }
}
