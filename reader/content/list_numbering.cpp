// Numbering at the end of a paragraph: the numbering part of the paragraph state filled from the
// list tables ("ls", "ilvl") or from old-style numbering ("pn"), and whether the number restarts or
// continues from the paragraphs before it. Numbered styles are completed by the same operation.
#include <cstring>

#include "common/control_word_ids.h"
#include "hostdoc/list_format_tables.h"
#include "reader/content/list_records.h"
#include "reader/import.h"

namespace {

using LevelRec = ImportListLevelRec;
constexpr uint32_t kMaxLevels = ImportListState::kMaxLevels;
// The in-use array has 12 entries, so 11 is the highest index that may be written.
constexpr int32_t kLastPnLevel = 11;

uint16_t NumberingFlags(const uint8_t* n) { return LoadU16(n + listnum::kFlags); }
// Bits are cleared before the new ones are set, and flags named in neither mask, such as
// kHierarchical, survive. The field lies at an odd offset, hence LoadU16 and StoreU16.
void SetNumberingFlags(uint8_t* n, uint16_t set, uint16_t clear) {
  StoreU16(n + listnum::kFlags, static_cast<uint16_t>((NumberingFlags(n) & ~clear) | set));
}

// The argument is 64 bits wide so that callers can add several indents without overflow before the
// result is limited: 40000 becomes 32767.
int16_t ClampI16(int64_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

// The range is cut to 1..11, and a first level above the last does nothing; ApplyPnNumbering
// relies on this when it passes 10 and 9. An entry whose level is 0 counts there as not in use.
void CFImport::ResetPnLevels(int32_t first, int32_t last) {
  for (int32_t v = first < 1 ? 1 : first; v <= last && v <= kLastPnLevel; ++v) lists_.levelsInUse[v] = InitPnLevel(0);
}

// Rebuilds the nine default old-style levels and returns the restart state to that of a document
// where nothing has been numbered yet.
void CFImport::ResetNumbering(int mode) {
  for (int32_t level = 1; level <= 9; ++level) {
    const DefaultPnLevelRec& d = kDefaultPnLevels[level - 1];
    PnLevelRec r = InitPnLevel(level);
    r.indent = 720;
    r.numberFormat = d.numberFormat;
    if (d.before != 0) {
      r.textBefore[0] = d.before;
      r.textBeforeLength = 1;
      r.charBefore = d.before;
    }
    if (d.after != 0) {
      r.textAfter[0] = d.after;
      r.textAfterLength = 1;
    }
    pnDefaultLevels_[level] = r;
  }
  listNumberingState_ = 0;
  ImportListState& L = lists_;
  // Mode 0 only reserves room and leaves the tables' contents alone; any other mode empties them.
  if (mode == 0) {
    L.lists.reserve(10);
    L.overrides.reserve(10);
    L.levels.reserve(10);
  } else {
    L.lists.clear();
    L.overrides.clear();
    L.levels.clear();
  }
  L.ClearLevelUnderConstruction();
  L.ClearHierarchyTexts();
  L.levelsRead = 0;
  L.inOverride = false;
  // Zero marks a slot no list has used. The first list to take it goes on with kContinue, whereas
  // a slot holding -1 makes the next list restart.
  L.SetAllSlots(0);
  L.lastListId = 0;
  ResetPnLevels(1, kLastPnLevel);
}

// The slots keep their lists; what changes is that the next list paragraph no longer counts as
// following one of the same list, so its start is not raised by one.
void CFImport::ForgetLastAppliedList() { lists_.lastListId = 0; }

// Nothing is kept between paragraphs for the text of a number.
void CFImport::ClearPendingListText() {}

// Fills the numbering part for the paragraph that ends, or for a style. A pending "ls" wins over
// old-style numbering; without one the paragraph goes to ApplyPnNumbering or carries on with the
// numbering it already has.
void CFImport::ApplyListNumbering() {
  ImportListState& L = lists_;
  GroupStateRec& s = curState_;
  ParaFormatRec& para = s.paraFormat;
  uint8_t* N = para.Numbering();
  uint32_t& F = listNumberingState_;
  const bool styles = (contextFlags_ & kContextStyleSheet) != 0;
  const uint32_t ls = s.listOverride, lvl = s.listLevel;

  // A pending list needs a level below 9, a nonzero "ls" and at least one override. Otherwise the
  // paragraph is handled as if no list had been asked for.
  if ((F & kListFlagListPending) && !(lvl < kMaxLevels && ls != 0 && !L.overrides.empty())) F &= ~kListFlagListPending;

  if (!(F & kListFlagListPending)) {
    if (F & (kListFlagPnPending | kListFlagPnApplied)) {
      F &= ~kListFlagListApplied;
      ApplyPnNumbering();
    } else if (F & kListFlagListApplied) {
      F &= ~kListFlagListApplied;
      // The paragraph still carries the numbering of the one before it, which may say restart.
      // Left so, each such paragraph would begin again at the start number.
      if (para.NumberingKind() != listnum::kNone) SetNumberingFlags(N, listnum::kContinue, listnum::kRestart);
    }
    return;
  }

  // A list ends any old-style run, so the levels in use are forgotten and later "pn" paragraphs
  // are not compared with them.
  if (F & (kListFlagPnPending | kListFlagPnApplied)) {
    if (F & kListFlagPnApplied) ResetPnLevels(1, kLastPnLevel);
    F &= ~(kListFlagPnPending | kListFlagPnApplied);
    pnLevel_.level = 0;
  }
  F = (F & ~kListFlagListPending) | kListFlagListApplied;

  // Zeroed bytes alone are not "no numbering", because kNone is 1. In a style sheet it stops
  // there; in the text it also sets the slots to -1, so that the next numbered paragraph restarts,
  // and drops the applied flag set just above.
  const auto removeNumbering = [&] {
    std::memset(N, 0, ParaFormatRec::kNumberingSize);
    StoreU16(N + listnum::kKind, listnum::kNone);
    if (styles) return;
    L.SetAllSlots(-1);
    ResetPnLevels(1, kLastPnLevel);
    pnLevel_.level = 0;
    F = 0;
  };

  // "ls" is a 1-based position in the override vector, so a number equal to its size is still
  // valid.
  if (ls > L.overrides.size()) {
    removeNumbering();
    return;
  }
  const ImportListOverrideRec& O = L.overrides[ls - 1];
  const ImportListRec* list = O.listIndex != 0 && O.listIndex <= L.lists.size() ? &L.lists[O.listIndex - 1] : nullptr;
  // Turns a 1-based first level and the paragraph's 0-based level into an entry of the shared
  // vector: first 10 and level 2 give index 11. The result is null when there is no first level or
  // the index lies past the end.
  const auto levelAt = [&](uint32_t first) -> const LevelRec* {
    const size_t at = size_t(first) - 1 + lvl;
    return first != 0 && at < L.levels.size() ? &L.levels[at] : nullptr;
  };
  const LevelRec* source = nullptr;
  if (O.levelCount <= lvl) {
    // The count has to be checked as well as the index, since the levels of all lists stand in one
    // vector and a level too deep would be taken from the next list.
    if (list != nullptr && list->levelCount > lvl) source = levelAt(list->firstLevel);
    if (source == nullptr) {
      L.lastListId = O.listId;
      removeNumbering();
      return;
    }
    std::memcpy(N, source->numbering, ParaFormatRec::kNumberingSize);
  } else {
    source = levelAt(O.firstLevel);
    if (source == nullptr) {
      L.lastListId = O.listId;
      removeNumbering();
      return;
    }
    std::memcpy(N, source->numbering, ParaFormatRec::kNumberingSize);
    // An override level that sets its own start keeps it; others count as the list's level does.
    const uint16_t kind = para.NumberingKind();
    if (kind != listnum::kNone && kind != listnum::kBulletKind && !(NumberingFlags(N) & listnum::kRestart) &&
        !(source->flags & LevelRec::kOverrideStartAt) && list != nullptr && list->levelCount > lvl) {
      if (const LevelRec* listLevel = levelAt(list->firstLevel))
        StoreU16(N + listnum::kStart, listLevel->Start());
    }
  }
  const uint16_t kind = para.NumberingKind();
  // A level without a number still makes its list the last one applied, but it leaves the slots
  // untouched and does not set the block flag.
  if (kind == listnum::kNone) {
    L.lastListId = O.listId;
    return;
  }

  // Bullets do not count, and a style sheet must not disturb the counting of the text. The test
  // against kKinds keeps the slot index in range.
  if (kind != listnum::kBulletKind && !styles && kind < ImportListState::kKinds) {
    const uint32_t h = (NumberingFlags(N) & listnum::kHierarchical) ? 1 : 0;
    int64_t& slot = L.slots[h][lvl][kind];
    uint32_t& slotOverride = L.slotOverrides[h][lvl][kind];
    bool changed = false;
    if (slot != int64_t(O.listId)) {
      if (slot != 0) SetNumberingFlags(N, listnum::kRestart, listnum::kContinue);
      slot = O.listId;
      // Example: list 7 was numbered at level 0, then list 5 at level 1, and now list 5 comes at
      // level 0. The slot holds 7, so the number restarts, and as the last paragraph was already
      // of list 5, a start of 1 becomes 2.
      if (lvl < kMaxLevels - 1 && (NumberingFlags(N) & listnum::kRestart) && L.lastListId == int64_t(O.listId)) {
        const uint16_t start = LoadU16(N + listnum::kStart);
        if (start < 0xFFFF) StoreU16(N + listnum::kStart, static_cast<uint16_t>(start + 1));
      }
      changed = true;
    } else if (slotOverride != 0 && slotOverride != ls && O.levelCount > lvl &&
               (source->flags & LevelRec::kOverrideStartAt)) {
      // Another override of the same list that sets its own start: how a list is begun anew.
      SetNumberingFlags(N, listnum::kRestart, listnum::kContinue);
      changed = true;
    }
    // Stored even when nothing changed, so the next paragraph is compared with the override used
    // last.
    slotOverride = ls;
    // A new beginning at this level frees the deeper slots of the same hierarchical group; they
    // count as unused the next time.
    if (changed)
      for (uint32_t deeper = lvl + 1; deeper < kMaxLevels; ++deeper) {
        for (int64_t& k : L.slots[h][deeper]) k = 0;
        for (uint32_t& k : L.slotOverrides[h][deeper]) k = 0;
      }
  }

  // Old-style levels give the width of the number instead of a tab. With no width beyond the
  // space, a blank or nothing follows; otherwise a tab stop is set, for example at 720 + 0 + 360 =
  // 1080.
  if ((source->flags & LevelRec::kLevelOld) && para.FirstIndent() >= 0) {
    if (source->indent <= source->space) {
      N[listnum::kFollow] = source->space != 0 ? listnum::kFollowBlank : listnum::kFollowNothing;
    } else {
      // The pending tab fields are borrowed to pass the position to AddTabStop and must be put
      // back, as they belong to the paragraph's own tab words.
      const uint8_t pendingKind = s.pendingTabKind;
      const uint16_t pendingPosition = s.pendingTabPosition;
      s.pendingTabKind = 1;
      s.pendingTabPosition =
          static_cast<uint16_t>(ClampI16(int64_t(source->indent) + para.LeftIndent() + para.FirstIndent()));
      if (!AddTabStop()) N[listnum::kFollow] = listnum::kFollowBlank;
      s.pendingTabKind = pendingKind;
      s.pendingTabPosition = pendingPosition;
    }
  }
  if (!styles) blockFlags_ |= kBlockNumbering;
  // Must come after the slot test, which needs the list of the previous paragraph.
  L.lastListId = O.listId;
}

// Writes the numbering part from the old-style level in pnLevel_. ApplyListNumbering calls it only
// when no list is pending.
void CFImport::ApplyPnNumbering() {
  ImportListState& L = lists_;
  GroupStateRec& s = curState_;
  ParaFormatRec& para = s.paraFormat;
  uint8_t* N = para.Numbering();
  uint32_t& F = listNumberingState_;
  const bool styles = (contextFlags_ & kContextStyleSheet) != 0;
  const PnLevelRec& C = pnLevel_;
  const int32_t v = C.level;

  // No new "pn" description came for this paragraph: it continues the run if it still has
  // numbering, and otherwise ends the run.
  if ((F & kListFlagPnApplied) && !(F & kListFlagPnPending) && v < 12) {
    if (para.NumberingKind() == listnum::kNone) {
      ResetPnLevels(1, kLastPnLevel);
      F &= ~kListFlagPnApplied;
    } else {
      SetNumberingFlags(N, listnum::kContinue, listnum::kRestart);
    }
    return;
  }
  F = (F & ~kListFlagPnPending) | kListFlagPnApplied;
  // Levels outside 0..11 have no entry in use. They write no numbering and only lend their indent
  // to a paragraph that has none.
  if (v >= 12 || v < 0) {
    if (para.LeftIndent() == 0 && para.FirstIndent() == 0 && C.indent != 0) para.SetLeftIndent(ClampI16(C.indent));
    return;
  }

  std::memset(N, 0, ParaFormatRec::kNumberingSize);
  if (v != kPnLevelBullet) {
    StoreU16(N + listnum::kKind, NumberingKindOfFormat(C.numberFormat));
    // The field holds 1..9, so levels 0, 10 and 11 are stored as 1.
    StoreU16(N + listnum::kLevel, static_cast<uint16_t>(v >= 1 && v <= 9 ? v : 1));
    uint16_t flags = listnum::kContinue;
    if (!styles) {
      PnLevelRec& inUse = L.levelsInUse[v];
      // A changed start, character before or first character after means another list, so the
      // number restarts. The number format is not compared.
      if (inUse.level != 0 && (inUse.level != C.level || inUse.start != C.start || inUse.charBefore != C.charBefore ||
                               inUse.textAfter[0] != C.textAfter[0])) {
        flags = listnum::kRestart;
        // A restart at level 3 also forgets levels 1 and 2, so their next paragraphs do not
        // restart by comparison with the old list.
        if (v > 1) ResetPnLevels(1, v - 1);
      }
      inUse = C;
      // Deeper levels begin afresh below a new number; levels 10 and 11 are left as they are.
      ResetPnLevels(v + 1, 9);
    }
    StoreU16(N + listnum::kFlags, flags);
    StoreU16(N + listnum::kStart, static_cast<uint16_t>(C.start > 0xFFFF ? 0xFFFF : C.start));
    StoreU16(N + listnum::kCharBefore, C.charBefore);
    StoreU16(N + listnum::kCharAfter, C.textAfter[0]);
  } else {
    StoreU16(N + listnum::kKind, listnum::kBulletKind);
    StoreU16(N + listnum::kLevel, 1);
    StoreU16(N + listnum::kStart, 1);
    StoreU16(N + listnum::kFlags, listnum::kContinue);
    // The bullet character stands after the number or, as most writers put it, before it.
    const char16_t b = C.textAfter[0] != 0 ? C.textAfter[0] : C.charBefore;
    uint8_t bullet = listnum::kDefaultBullet;
    if ((b & 0xFF) != 0) {
      const FontEntryRec* font = (C.flags & kPnFontGiven) && C.fontNumber >= 0
                                     ? LookupFont(static_cast<uint32_t>(C.fontNumber))
                                     : nullptr;
      // Charset 2 is the symbol character set. Only the Symbol face shares its codes with the
      // bullet field, so 0xF0B7 gives 183 there, while other symbol fonts get the default bullet.
      if (font != nullptr && font->format.Charset() == 2) {
        bullet = IsSymbolFace(font->format) ? static_cast<uint8_t>(b & 0xFF) : listnum::kDefaultBullet;
      } else {
        const uint8_t code = UnicodeToSymbolChar(b);
        bullet = code != 0 ? code : listnum::kDefaultBullet;
      }
    }
    N[listnum::kBullet] = bullet;
    // A negative size means none was given and is stored as 0xFFFF.
    StoreU16(N + listnum::kSize, C.fontSize < 0 ? 0xFFFF : static_cast<uint16_t>(C.fontSize > 0xFFFF ? 0xFFFF : C.fontSize));
  }

  // With a hanging indent the text is already aligned by the indent, so a tab follows and no stop
  // is added.
  if ((C.flags & kPnHang) || para.FirstIndent() < 0) {
    N[listnum::kFollow] = listnum::kFollowTab;
  } else if (C.indent <= C.spacing) {
    N[listnum::kFollow] = C.spacing != 0 ? listnum::kFollowBlank : listnum::kFollowNothing;
  } else {
    const uint8_t pendingKind = s.pendingTabKind;
    const uint16_t pendingPosition = s.pendingTabPosition;
    s.pendingTabKind = 1;
    s.pendingTabPosition = static_cast<uint16_t>(ClampI16(int64_t(para.LeftIndent()) + para.FirstIndent() + C.indent));
    // If the stop could not be added, a tab would run to some other position, so a blank follows
    // instead.
    N[listnum::kFollow] = AddTabStop() ? listnum::kFollowTab : listnum::kFollowBlank;
    s.pendingTabKind = pendingKind;
    s.pendingTabPosition = pendingPosition;
  }
  if (!styles) blockFlags_ |= kBlockNumbering;
}
