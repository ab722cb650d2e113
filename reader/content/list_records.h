// The list tables as the import reads them: the lists, the overrides and their levels, the level
// under construction, and the state that decides from paragraph to paragraph whether numbering
// restarts or continues. None of it is stored in the host document: each numbered paragraph gets
// its own numbering part (ParaNumberingRec) from it.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/heap.h"
#include "common/little_endian.h"
#include "hostdoc/char_format.h"
#include "hostdoc/para_format.h"
#include "reader/pn_level.h"

// Fields of the numbering part (offsets from its start).
namespace listnum {
constexpr uint32_t kKind = 0;       // u16
constexpr uint32_t kLevel = 2;      // u16, 1..9
constexpr uint32_t kFollow = 4;     // u8: 9 tab, 32 blank, 1 nothing
constexpr uint32_t kFlags = 5;      // u16
constexpr uint32_t kStart = 7;      // u16
constexpr uint32_t kCharBefore = 9;   // u16
constexpr uint32_t kCharAfter = 11;   // u16
constexpr uint32_t kBullet = 13;    // u8, a code of the Symbol font
constexpr uint32_t kSize = 14;      // u16 twips, 0xFFFF not given
constexpr uint32_t kTextBefore = 16;  // u16 string number
constexpr uint32_t kTextAfter = 18;   // u16 string number

// Kinds.
constexpr uint16_t kNone = 1;
constexpr uint16_t kBulletKind = 2;
constexpr uint16_t kDecimal = 3;
constexpr uint16_t kLastKind = 7;

// Flags.
constexpr uint16_t kRestart = 0x1;
constexpr uint16_t kContinue = 0x2;
constexpr uint16_t kOwnNumberOnly = 0x4;
constexpr uint16_t kHierarchical = 0x8;

constexpr uint8_t kFollowTab = 9;
constexpr uint8_t kFollowBlank = 32;
constexpr uint8_t kFollowNothing = 1;
constexpr uint8_t kDefaultBullet = 183;
}  // namespace listnum

// The numbering flags of a paragraph (CFImport::listNumberingState_).
constexpr uint32_t kListFlagListPending = 0x1;
constexpr uint32_t kListFlagListApplied = 0x2;
constexpr uint32_t kListFlagPnPending = 0x4;
constexpr uint32_t kListFlagPnApplied = 0x8;

// The numbering kind of one of Word's number-format codes ("levelnfc", the "pn" format words).
uint16_t NumberingKindOfFormat(int64_t code);

// A font whose face is exactly "Symbol" (over all 32 characters of the face).
inline bool IsSymbolFace(const CharFormatRec& format) {
  static constexpr char16_t kSymbol[] = u"Symbol";
  for (uint32_t i = 0; i < CharFormatRec::kFaceChars; ++i) {
    const char16_t expected = i < 6 ? kSymbol[i] : 0;
    if (format.FaceChar(i) != expected) return false;
    if (expected == 0) return true;
  }
  return true;
}

// One "list" of the list table.
struct ImportListRec {
  uint32_t listId;
  uint32_t levelCount;  // 9, 1 after "listsimple", or the number of "listlevel" groups read (at most 9)
  uint32_t firstLevel;  // 1-based index into the level vector
};

// One "listoverride".
struct ImportListOverrideRec {
  static constexpr uint32_t kHasLfoLevels = 0x1;
  uint32_t listId;
  uint32_t listIndex;   // 1-based index of the list with that id; 0 none
  uint32_t levelCount;  // "listoverridecount", or the number of "lfolevel" groups read (at most 9)
  uint32_t firstLevel;  // 1-based index of its first override level
  uint32_t flags;
};

// One level of a list or of an override.
struct ImportListLevelRec {
  static constexpr uint32_t kLevelOld = 0x1;        // "levelold" 1
  static constexpr uint32_t kStartOnly = 0x2;       // an "lfolevel" without a "listlevel" of its own
  static constexpr uint32_t kOverrideFormat = 0x10;   // "listoverrideformat"
  static constexpr uint32_t kOverrideStartAt = 0x20;  // "listoverridestartat"

  uint8_t numbering[ParaFormatRec::kNumberingSize];  // ready to be copied into a paragraph
  uint32_t startOverride;  // "levelstartat" inside an "lfolevel"
  uint32_t indent;         // "levelindent"
  uint32_t space;          // "levelspace"
  uint32_t flags;

  uint16_t Kind() const { return LoadU16(numbering + listnum::kKind); }
  uint16_t Start() const { return LoadU16(numbering + listnum::kStart); }
};

// Everything the list reader keeps in the import context.
struct ImportListState {
  static constexpr uint32_t kMaxLevels = 9;
  static constexpr uint32_t kKinds = 8;

  FVector<ImportListRec> lists;
  FVector<ImportListOverrideRec> overrides;
  FVector<ImportListLevelRec> levels;  // the levels of every list and override, in reading order

  // The list or override being read, and whether it is an override.
  ImportListRec list{};
  ImportListOverrideRec override{};
  bool inOverride = false;
  uint32_t levelsRead = 0;       // levels read in the current list or override
  uint32_t levelsAtLfoLevel = 0;  // levelsRead where the current "lfolevel" began

  // The level under construction.
  uint32_t start = 1;
  uint32_t lfoStart = 1;
  uint32_t numberFormat = 0;
  uint32_t follow = 0;
  uint32_t indent = 0;
  uint32_t space = 0;
  uint32_t levelFlags = 0;

  // The hierarchy test: textBefore[i] is the text expected before the number of level i,
  // textAfter[i] the text after the number of level i (blanks removed).
  FWString textBefore[kMaxLevels + 1];
  FWString textAfter[kMaxLevels];

  // The list last numbered in each [hierarchical][level][kind] slot (-1 none), the override that
  // numbered it (0 none), and the list of the last numbered paragraph.
  int64_t slots[2][kMaxLevels][kKinds] = {};
  uint32_t slotOverrides[2][kMaxLevels][kKinds] = {};
  int64_t lastListId = 0;

  // Old-style numbering: the levels in use 1..11 (entry 0 unused).
  PnLevelRec levelsInUse[12] = {};

  void ClearLevelUnderConstruction() {
    start = 1;
    lfoStart = 1;
    numberFormat = 0;
    follow = 0;
    indent = 0;
    space = 0;
    levelFlags = 0;
  }
  void ClearHierarchyTexts() {
    for (FWString& t : textBefore) t.clear();
    for (FWString& t : textAfter) t.clear();
  }
  // A nested story (a header, a footer, a shape's text) numbers its paragraphs from the document's
  // list tables. Only the tables are taken: the story keeps its own restart state, so that what it
  // numbers does not change how the body goes on counting.
  void CopyTablesFrom(const ImportListState& parent) {
    lists = parent.lists;
    overrides = parent.overrides;
    levels = parent.levels;
  }
  void SetAllSlots(int64_t value) {
    for (auto& group : slots)
      for (auto& level : group)
        for (int64_t& slot : level) slot = value;
    std::memset(slotOverrides, 0, sizeof slotOverrides);
  }
};
