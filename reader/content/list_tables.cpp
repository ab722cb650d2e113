// The list table and the list override table: their words, the ends of their groups, and the
// levels each "listlevel" group describes, ready to be copied into the numbering part of a paragraph.
#include <algorithm>
#include <cstring>

#include "common/control_word_ids.h"
#include "hostdoc/list_format_tables.h"
#include "reader/content/list_records.h"
#include "reader/import.h"

namespace {

using LevelRec = ImportListLevelRec;

constexpr uint32_t kMaxLevels = ImportListState::kMaxLevels;
// Characters of a level text below this are the placeholders of levels 0..8.
constexpr char16_t kPlaceholderEnd = 9;
// The number format of a level without a number.
constexpr uint32_t kNoNumberFormat = 255;
// Symbol fonts are commonly addressed through this private range; EndListLevel strips the upper
// bits of such characters.
constexpr char16_t kPrivateSymbolFirst = 0xF001;
constexpr char16_t kPrivateSymbolLast = 0xF100;
// The string table's numbers are 16 bits wide.
constexpr size_t kMaxDocStrings = 0xFFFF;

uint16_t Clamp16(uint32_t v) { return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v); }
uint32_t NonNegative(int32_t n) { return n < 0 ? 0u : static_cast<uint32_t>(n); }
// Start numbers of 0 or less are read as 1.
uint32_t AtLeastOne(int32_t n) { return n < 1 ? 1u : static_cast<uint32_t>(n); }

// Appends a copy of the text to the document strings: its 1-based number, or 0 when the 16-bit
// numbers are used up.
uint16_t AddListDocString(FVector<FWString>& strings, const FWString& text) {
  // Zero is free to mean "no string" because the numbers begin at 1; a text that no longer fits is
  // dropped rather than given a wrapped number.
  if (strings.size() >= kMaxDocStrings) return 0;
  strings.push_back(text);
  return static_cast<uint16_t>(strings.size());
}

// An override level's own start: kept with the level, and the number starts there. A level that
// shows no number keeps its numbering part as an unnumbered paragraph's.
void TakeOverrideStart(LevelRec& level, uint32_t start) {
  level.flags |= LevelRec::kOverrideStartAt;
  level.startOverride = start;
  if (level.Kind() != listnum::kNone) StoreU16(level.numbering + listnum::kStart, Clamp16(start));
}

// Only the plain space is removed; tabs and other blanks stay and take part in the hierarchy test.
FWString WithoutBlanks(const FWString& text) {
  FWString out;
  for (char16_t c : text)
    if (c != u' ') out.push_back(c);
  return out;
}

}  // namespace

// The first entry with the code decides, and a code not in the table gets kUnknownFormatKind.
uint16_t NumberingKindOfFormat(int64_t code) {
  for (const NumberFormatKindRec& r : kNumberFormatKinds)
    if (r.code == code) return r.kind;
  return kUnknownFormatKind;
}

// The group's destination acts as the state: table, list, level, level text. A word that arrives
// in a destination it does not belong to is ignored or its group skipped, so misplaced words do
// not alter a list.
void CFImport::HandleListTableWord() {
  GroupStateRec& s = curState_;
  ImportListState& L = lists_;
  const int32_t n = parameter_;
  switch (tokenId_) {
    case kCwListtable:
      // Only a table directly in the document group is read, and only while no list is known; a
      // second one would otherwise add to the first.
      if (s.destination != kCwRtf || !L.lists.empty()) {
        SkipGroup();
        return;
      }
      s.destination = kCwListtable;
      s.destinationToFinish = kCwListtable;
      s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
      s.textSlot = kSlotDropped;
      return;
    case kCwList:
      if (s.destination != kCwListtable) return;
      // Levels are appended to one vector, so this list begins at the next free place: with 9
      // levels read before it, firstLevel is 10. The count of 9 is provisional and is corrected
      // when the list is added.
      L.list = ImportListRec{0, kMaxLevels, static_cast<uint32_t>(L.levels.size() + 1)};
      L.inOverride = false;
      L.levelsRead = 0;
      L.ClearHierarchyTexts();
      s.destination = kCwList;
      s.destinationToFinish = kCwList;
      return;
    case kCwListid:
      // Ids may be negative in the file. Both tables store them with the same conversion, so they
      // still compare equal.
      if (s.destination == kCwList) L.list.listId = static_cast<uint32_t>(n);
      if (s.destination == kCwListoverride) L.override.listId = static_cast<uint32_t>(n);
      return;
    case kCwListsimple:
      if (s.destination == kCwList) L.list.levelCount = 1;
      return;
    case kCwListlevel:
      if (s.destination == kCwList) {
        // Cleared here but not in the branch for "lfolevel", where the override flags and the
        // start read before this group must survive.
        L.ClearLevelUnderConstruction();
        listLevelFontGiven_ = false;
        listLevelFontSize_ = -1;
        s.destination = kCwListlevel;
        s.destinationToFinish = kCwListlevel;
        s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
        s.textSlot = kSlotDropped;
      } else if (s.destination == kCwLfolevel) {
        // Only the first level description of an override level counts.
        if (L.levelsRead != L.levelsAtLfoLevel) {
          SkipGroup();
          return;
        }
        s.destination = kCwListlevel;
        s.destinationToFinish = kCwListlevel;
        s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
        s.textSlot = kSlotDropped;
      }
      return;
    default:
      break;
  }

  // Directly inside an "lfolevel" this word gives the override's start; inside a "listlevel" it
  // gives the level's own start further down.
  if (tokenId_ == kCwLevelstartat && s.destination == kCwLfolevel) {
    L.lfoStart = AtLeastOne(n);
    return;
  }
  if (s.destination != kCwListlevel) {
    // The whole group goes, since its text has no level to belong to.
    if (tokenId_ == kCwLeveltext) SkipGroup();
    return;
  }
  switch (tokenId_) {
    case kCwLevelnfc:
    case kCwLevelnfcn:
      L.numberFormat = NonNegative(n);
      return;
    case kCwLevelfollow:
      // EndListLevel reads 0 as a tab, 1 as a blank and anything else as nothing.
      L.follow = static_cast<uint32_t>(n) & 0xFFFF;
      return;
    case kCwLevelstartat:
      L.start = AtLeastOne(n);
      return;
    case kCwLevelindent:
      L.indent = NonNegative(n);
      return;
    case kCwLevelspace:
      L.space = NonNegative(n);
      return;
    case kCwLevelold:
      // A parameter other than 1 leaves the flag as it is.
      if (n == 1) L.levelFlags |= LevelRec::kLevelOld;
      return;
    case kCwLeveltext:
      // Emptied first so that only this group's text is collected; EndListLevel takes it from the
      // same slot.
      textSlots_[kSlotLevelText].clear();
      s.destination = kCwLeveltext;
      s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
      s.textSlot = kSlotLevelText;
      return;
    default:
      return;
  }
}

// Reads the override table in the same way, by destination, and also the "ls" word, which stands
// both in the table and in paragraphs.
void CFImport::HandleListOverrideWord() {
  GroupStateRec& s = curState_;
  ImportListState& L = lists_;
  const int32_t n = parameter_;
  switch (tokenId_) {
    case kCwListoverridetable:
      // As with the list table, one table is read, and only directly in the document group.
      if (s.destination != kCwRtf || !L.overrides.empty()) {
        SkipGroup();
        return;
      }
      s.destination = kCwListoverridetable;
      s.destinationToFinish = kCwListoverridetable;
      // The table holds no text of its own: what stands in it is not body text.
      s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
      s.textSlot = kSlotDropped;
      return;
    case kCwListoverride:
      if (s.destination != kCwListoverridetable) return;
      // Override levels go into the same vector as the list levels, so the first one is again the
      // size plus one, even if no level follows.
      L.override = ImportListOverrideRec{0, 0, 0, static_cast<uint32_t>(L.levels.size() + 1), 0};
      L.inOverride = true;
      L.levelsRead = 0;
      L.ClearHierarchyTexts();
      s.destination = kCwListoverride;
      s.destinationToFinish = kCwListoverride;
      return;
    case kCwListoverridecount:
      if (s.destination == kCwListoverride) L.override.levelCount = NonNegative(n);
      return;
    case kCwLfolevel:
      if (s.destination != kCwListoverride) return;
      L.ClearLevelUnderConstruction();
      listLevelFontGiven_ = false;
      listLevelFontSize_ = -1;
      // EndLfoLevel compares this mark with levelsRead to learn whether a "listlevel" was read in
      // between.
      L.levelsAtLfoLevel = L.levelsRead;
      s.destination = kCwLfolevel;
      s.destinationToFinish = kCwLfolevel;
      return;
    case kCwListoverrideformat:
      if (s.destination == kCwLfolevel) L.levelFlags |= LevelRec::kOverrideFormat;
      return;
    case kCwListoverridestartat:
      if (s.destination == kCwLfolevel) L.levelFlags |= LevelRec::kOverrideStartAt;
      return;
    case kCwLs:
      s.listOverride = NonNegative(n);
      // Inside an override the word only names the entry. In a paragraph a positive number makes a
      // list pending; 0 is stored but asks for nothing.
      if (n > 0 && s.destination != kCwListoverride) listNumberingState_ |= kListFlagListPending;
      return;
    default:
      return;
  }
}

// The levels actually read decide over the announced count: a list that announced 9 but held 3
// gets 3, and one that held 12 is limited to 9. Without this, level lookups would reach into the
// next list.
void CFImport::AddListUnderConstruction() {
  ImportListState& L = lists_;
  if (L.levelsRead != L.list.levelCount) L.list.levelCount = std::min(L.levelsRead, kMaxLevels);
  L.lists.push_back(L.list);
}

// The position in the vector is what a paragraph's "ls" refers to, so every override is added in
// reading order, with or without levels of its own.
void CFImport::AddOverrideUnderConstruction() {
  ImportListState& L = lists_;
  if (L.levelsRead != L.override.levelCount) L.override.levelCount = std::min(L.levelsRead, kMaxLevels);
  L.overrides.push_back(L.override);
  L.inOverride = false;
}

// Finishes an override level. If it held no "listlevel", a placeholder is stored that
// LinkListOverrides fills in later; otherwise the level EndListLevel added last may still need its
// start.
void CFImport::EndLfoLevel() {
  ImportListState& L = lists_;
  if (L.levelsRead == L.levelsAtLfoLevel) {
    // An override level that only restarts: it takes the list's level once the tables are linked.
    L.override.flags |= ImportListOverrideRec::kHasLfoLevels;
    LevelRec level{};
    StoreU16(level.numbering + listnum::kKind, listnum::kNone);
    level.startOverride = L.lfoStart;
    // The placeholder keeps its place among the override's levels, so that the position still
    // equals the level number. Until it is linked its kind is kNone.
    level.flags = L.levelFlags | LevelRec::kStartOnly;
    L.levels.push_back(level);
    ++L.levelsRead;
    return;
  }
  // If the start flag came before the "listlevel", EndListLevel has already applied it. This
  // catches the flag that came after.
  if ((L.levelFlags & LevelRec::kOverrideStartAt) && !L.levels.empty()) {
    LevelRec& last = L.levels.back();
    if (!(last.flags & LevelRec::kOverrideStartAt)) TakeOverrideStart(last, L.lfoStart);
  }
}

// Turns the collected words and the level text into a ready numbering part. The first character of
// the text is its length, and characters below 9 stand for level numbers; from their order it
// decides whether the level shows the numbers above it too. Levels must arrive in order, as each
// is tested against the texts left by the previous ones.
void CFImport::EndListLevel() {
  ImportListState& L = lists_;
  const uint32_t index = L.levelsRead;  // this level's 0-based index
  FWString& text = textSlots_[kSlotLevelText];

  LevelRec level{};
  uint8_t* num = level.numbering;
  if (L.numberFormat == kNoNumberFormat) {
    // A level that shows no number: its paragraphs stay in the list, unnumbered, and the text
    // around the number of the levels below it does not come from here.
    StoreU16(num + listnum::kKind, listnum::kNone);
    level.startOverride = L.lfoStart;
    level.indent = L.indent;
    level.space = L.space;
    level.flags = L.levelFlags;
    if (index < kMaxLevels) {
      L.textAfter[index].clear();
      L.textBefore[index + 1].clear();
    }
    text.clear();
    L.levels.push_back(level);
    ++L.levelsRead;
    return;
  }
  const uint16_t kind = NumberingKindOfFormat(L.numberFormat);
  StoreU16(num + listnum::kKind, kind);
  // The index counts from 0 and the stored level from 1.
  StoreU16(num + listnum::kLevel, Clamp16(index + 1));
  num[listnum::kFollow] = L.follow == 0   ? listnum::kFollowTab
                            : L.follow == 1 ? listnum::kFollowBlank
                                            : listnum::kFollowNothing;
  // Levels show only their own number until the text below proves a hierarchy.
  StoreU16(num + listnum::kFlags, listnum::kContinue | listnum::kOwnNumberOnly);
  const uint32_t start = (L.levelFlags & LevelRec::kOverrideStartAt) ? L.lfoStart : L.start;
  StoreU16(num + listnum::kStart, Clamp16(start));
  level.startOverride = L.lfoStart;
  level.indent = L.indent;
  level.space = L.space;
  level.flags = L.levelFlags;

  FWString before, after;
  bool hierarchical = false;
  if (kind == listnum::kBulletKind) {
    StoreU16(num + listnum::kSize, listLevelFontSize_ < 0 ? 0xFFFF : Clamp16(uint32_t(listLevelFontSize_)));
    uint8_t bullet = listnum::kDefaultBullet;
    // The bullet is the character after the length.
    const char16_t c = text.size() >= 2 ? text[1] : 0;
    // Other characters, such as U+2022, keep the default bullet.
    if (c != 0 && (c < 256 || (c >= kPrivateSymbolFirst && c <= kPrivateSymbolLast))) {
      // The mask brings the private range down to plain codes: 0xF0B7 becomes 0xB7, which is 183.
      const char16_t d = static_cast<char16_t>(c & 0xFFF);
      const FontEntryRec* font = listLevelFontGiven_ ? LookupFont(static_cast<uint32_t>(listLevelFontNumber_)) : nullptr;
      if (font != nullptr && font->format.Charset() == 2 && IsSymbolFace(font->format)) {
        bullet = static_cast<uint8_t>(d & 0xFF);
      } else {
        const uint8_t code = UnicodeToSymbolChar(d);
        bullet = code != 0 ? code : listnum::kDefaultBullet;
      }
    }
    num[listnum::kBullet] = bullet;
  } else if (text.size() >= 2) {
    // Neither the stated length nor the characters present can be relied on alone, so the smaller
    // one counts; what follows the stated length is not part of the text.
    const size_t count = std::min<size_t>(text[0], text.size() - 1);
    const char16_t* chars = text.data() + 1;
    // The placeholders must be those of levels 0, 1, ... up to this one, in order, each once.
    int64_t k = 0;
    size_t own = count;  // position of this level's placeholder
    for (size_t i = 0; i < count; ++i) {
      const char16_t p = chars[i];
      if (p >= kPlaceholderEnd) continue;
      // The value -1 sticks, because the test needs k to be at least 0. For level index 1 with the
      // text "placeholder 0, dot, placeholder 1, dot", k goes 0, 1, 2 and own is 2; if only
      // placeholder 1 is there, k becomes -1.
      k = (k >= 0 && p == k && p <= index) ? k + 1 : -1;
      if (p == index) {
        own = i;
        break;
      }
    }
    // Without this level's own placeholder the text yields nothing before or after the number.
    if (own < count) {
      // A k above 1 means at least one higher level is shown, so the index is at least 1 from here
      // on when hierarchical is set.
      hierarchical = k > 1;
      // The segments before each placeholder up to this level's own.
      FVector<FWString> segments;
      FWString segment;
      for (size_t i = 0; i <= own; ++i) {
        if (chars[i] < kPlaceholderEnd) {
          // Each placeholder closes the segment before it, even an empty one. The example gives an
          // empty segment and a dot, and the last segment is the text before this level's number.
          segments.push_back(segment);
          segment.clear();
        } else {
          segment.push_back(chars[i]);
        }
      }
      before = segments.back();
      // Stops at the next placeholder, so text belonging to a deeper number is not taken.
      for (size_t i = own + 1; i < count && chars[i] >= kPlaceholderEnd; ++i) after.push_back(chars[i]);

      if (hierarchical) {
        bool match = segments.size() == index + 1;
        // Only the segments of the higher levels are compared; this level's own segment is checked
        // against the previous level's text below.
        for (uint32_t i = 0; match && i < index && i <= kMaxLevels; ++i) match = segments[i] == L.textBefore[i];
        if (!match) {
          hierarchical = false;
          before.clear();
        } else {
          const FWString& previousAfter = L.textAfter[index - 1];
          // The previous level's number brings its own text after it, so the part of "before" that
          // repeats it has to go, or it would be shown twice.
          if (previousAfter.empty()) {
            // hierarchical as it is
          } else if (before.empty() || index == 0) {
            hierarchical = false;
            before.clear();
          } else {
            // The longest suffix of the previous level's text after that still occurs in before.
            size_t found = 0;
            for (size_t length = 1; length <= previousAfter.size(); ++length) {
              const FWString suffix = previousAfter.substr(previousAfter.size() - length);
              // A longer suffix contains the shorter one, so once one is missing no longer one can
              // be found.
              if (before.find(suffix) == FWString::npos) break;
              found = length;
            }
            const FWString suffix = previousAfter.substr(previousAfter.size() - found);
            // The repeated part must stand at the very start. With a dot after the previous
            // number, ".-" leaves "-", while "-." has the dot in the wrong place and the level
            // falls back to its own number alone.
            if (found != 0 && before.compare(0, found, suffix) == 0) {
              before.erase(0, found);
            } else {
              hierarchical = false;
              before.clear();
            }
          }
        }
      }
    }
  }

  if (hierarchical) {
    StoreU16(num + listnum::kFlags, listnum::kContinue | listnum::kHierarchical);
    // The first level of a hierarchy shows the same numbers as the levels below it.
    if (index == 1 && !L.levels.empty()) {
      uint8_t* first = L.levels.back().numbering;
      const uint16_t flags = LoadU16(first + listnum::kFlags);
      StoreU16(first + listnum::kFlags,
               static_cast<uint16_t>((flags & ~listnum::kOwnNumberOnly) | listnum::kHierarchical));
    }
  }
  if (!before.empty()) {
    // The document string keeps its blanks; if the text is empty the field stays 0 and no string
    // is used up.
    StoreU16(num + listnum::kTextBefore, AddListDocString(documentStrings_, before));
    if (index < kMaxLevels) L.textBefore[index] = before;
  }
  if (!after.empty()) StoreU16(num + listnum::kTextAfter, AddListDocString(documentStrings_, after));
  if (index < kMaxLevels) {
    L.textAfter[index] = WithoutBlanks(after);
    // The text after this number is what the next level is expected to have before its own. The
    // array has one entry more than there are levels, so index 8 can still write entry 9.
    L.textBefore[index + 1] = L.textAfter[index];
  }

  // Emptied so that a next level without a text does not inherit this one.
  text.clear();
  L.levels.push_back(level);
  ++L.levelsRead;
}

void CFImport::LinkListTables(uint32_t destination) {
  ImportListState& L = lists_;
  // Nothing can be linked until both tables have entries, so the tables may come in either order.
  if (L.lists.empty() || L.overrides.empty()) return;
  LinkListOverrides();
  ResolveStyleLists(destination == kCwListoverridetable);
}

// Finds the list of each override by its id, then fills the placeholder levels from that list.
void CFImport::LinkListOverrides() {
  ImportListState& L = lists_;
  for (ImportListOverrideRec& o : L.overrides) {
    o.listIndex = 0;
    for (size_t i = 0; i < L.lists.size(); ++i) {
      if (L.lists[i].listId == o.listId) {
        o.listIndex = static_cast<uint32_t>(i + 1);
        // If two lists share an id, the first one is used.
        break;
      }
    }
    if (o.listIndex == 0 || !(o.flags & ImportListOverrideRec::kHasLfoLevels)) continue;
    const ImportListRec& list = L.lists[o.listIndex - 1];
    // A placeholder deeper than the list has levels finds nothing to copy and stays unnumbered.
    const uint32_t count = std::min(list.levelCount, o.levelCount);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t from = size_t(list.firstLevel) - 1 + i, to = size_t(o.firstLevel) - 1 + i;
      if (from >= L.levels.size() || to >= L.levels.size()) break;
      LevelRec& level = L.levels[to];
      if (!(level.flags & LevelRec::kStartOnly)) continue;
      // The copy below overwrites the flags and the start, so both are saved first.
      const bool startAt = (level.flags & LevelRec::kOverrideStartAt) != 0;
      const uint32_t start = level.startOverride;
      // This also removes kStartOnly, so a second linking leaves the level alone. If the list's
      // level starts at 1 and the override at 5, the result is the list's format starting at 5.
      level = L.levels[from];
      if (startAt) TakeOverrideStart(level, start);
    }
  }
}

bool CFImport::HasListOverrides() const { return !lists_.overrides.empty(); }
