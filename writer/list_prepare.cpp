// Grouping the numbered paragraphs into lists: before the body is written every stream is walked in
// the body writer's order, each numbered paragraph joins a list definition and an override (a new
// one where its numbering restarts or looks different), and its list reference is queued for the
// body. Numbered paragraph styles get a definition and an override of their own.
#include <cstdlib>
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "writer/export.h"
#include "writer/list_writer.h"

namespace {

constexpr uint16_t kFirstKind = 2;  // bullet
constexpr uint16_t kLastKind = 7;
constexpr uint16_t kBullet = 2;
constexpr uint16_t kRestart = 0x1;
constexpr uint16_t kHierarchical = 0x8;
// This offset and the next equal host_style::kParagraph and host_style::kNumbering in
// writer/host_style_rec.h; a change to the record layout has to reach both places.
constexpr uint32_t kHostStyleParaOffset = 150;
constexpr uint32_t kHostStyleNumberingOffset = 212;
// An "ls" number some readers take for something else: no style list gets it.
constexpr uint32_t kReservedOverride = 2047;
constexpr uint16_t kNumberingPartFlag = 0x4;  // the block's formats have numbering parts

// Kinds 2 to 7 take groups 0 to 5, and their hierarchical forms 6 to 11: kind 3 gives 1, or 7 when
// hierarchical. A kind below 2 would wrap around, so callers check or replace it first.
uint32_t GroupOf(uint16_t kind, bool hierarchical) { return uint32_t(kind - kFirstKind) + (hierarchical ? 6 : 0); }

bool SameText(const ListLevelRec& a, const ListLevelRec& b, bool before) {
  const bool ha = before ? a.hasBefore : a.hasAfter, hb = before ? b.hasBefore : b.hasAfter;
  if (ha != hb) return false;
  return !ha || (before ? a.before == b.before : a.after == b.after);
}

// Match keeps the current override. New and NewWithStart add a definition with an override, the
// latter using the start the paragraph asks for. NewOverride stays with the definition and finds
// or adds an override for the differing level.
enum class Mode { Match, New, NewWithStart, NewOverride };

// Whether the paragraph's level p can stand as the existing level e.
Mode Compare(const ListLevelRec& e, const ListLevelRec& p) {
  if (p.Kind() == kBullet) {
    if (e.Bullet() != p.Bullet()) return Mode::New;
    // For bullets two different fonts still match as long as both were found; a difference counts
    // when one side has none (-1). Numbers below need equal font indexes.
    if (e.Kind() != kBullet || e.Follow() != p.Follow() ||
        (e.fontIndex != p.fontIndex && (e.fontIndex == -1 || p.fontIndex == -1)))
      return Mode::NewOverride;
  } else {
    if (e.Kind() == kBullet) return Mode::NewOverride;
    if (e.Kind() != p.Kind()) return Mode::New;
    // A level that shows the numbers above it and one that shows its own alone are not one level.
    if ((e.Flags() ^ p.Flags()) & kHierarchical) return Mode::New;
    if (!SameText(e, p, true) || !SameText(e, p, false)) return Mode::NewOverride;
    // The single characters count when there is no text on that side; SameText has already made
    // sure that both levels lack it.
    if (!p.hasBefore && e.CharBefore() != p.CharBefore()) return Mode::NewOverride;
    if (!p.hasAfter && e.CharAfter() != p.CharAfter()) return Mode::NewOverride;
    if (e.Follow() != p.Follow() || e.fontIndex != p.fontIndex) return Mode::NewOverride;
  }
  if (e.size != p.size) return Mode::NewOverride;
  if (p.fontIndex != -1) {
    if (!e.hasRun || !p.hasRun) return Mode::NewOverride;
    if (e.run.BaselineOffset() != p.run.BaselineOffset() || e.run.TextColor() != p.run.TextColor() ||
        e.run.BackColor() != p.run.BackColor())
      return Mode::NewOverride;
    if (e.format.Weight() != p.format.Weight() || e.format.Italic() != p.format.Italic() ||
        e.format.Underline() != p.format.Underline() || e.format.StrikeOut() != p.format.StrikeOut())
      return Mode::NewOverride;
  }
  return Mode::Match;
}

}  // namespace

// Decides whether an override can be reused. It is looser than Compare on weight, where 400 and
// 500 are both "not bold", but a level without a run equals nothing, not even itself.
bool SameListLevel(const ListLevelRec& a, const ListLevelRec& b) {
  if (!a.set || !b.set || !a.hasRun || !b.hasRun) return false;
  if (a.Level() != b.Level() || a.Kind() != b.Kind()) return false;
  const bool bold = a.format.Weight() >= 700, otherBold = b.format.Weight() >= 700;
  if (a.size != b.size || a.Follow() != b.Follow() || bold != otherBold) return false;
  if (a.Follow() == 9 && (a.LeftIndent() != b.LeftIndent() || a.FirstIndent() != b.FirstIndent())) return false;
  if (a.run.TextColor() != b.run.TextColor() || a.run.BackColor() != b.run.BackColor()) return false;
  if (a.Kind() == kBullet) return a.Bullet() == b.Bullet() && a.NumberingSize() == b.NumberingSize();
  return a.TextBeforeNumber() == b.TextBeforeNumber() && a.TextAfterNumber() == b.TextAfterNumber() &&
         (a.format.Italic() != 0) == (b.format.Italic() != 0) &&
         (a.format.StrikeOut() != 0) == (b.format.StrikeOut() != 0) &&
         (a.format.Underline() & 7) == (b.format.Underline() & 7);
}

// Paragraph numbering refers to its texts by 1-based position in this list. The list belongs to
// the current stream, so it has to be collected again after each NextStream.
void CFExport::CollectLevelTexts(FVector<FWString>& texts) const { texts = stream_.Names(); }

// Finds the run holding the paragraph's first character and takes font and size from it. The
// cursor moves forward and is kept by the caller, so paragraphs must come in ascending order; it
// stays on the run found, since the next paragraph may lie in the same one. Without a run or a
// known font, fontIndex and size stay -1.
void CFExport::GetLevelNumberFont(uint32_t start, uint32_t& runCursor, ListLevelRec& level) {
  const BlockDirectoryRec& dir = stream_.Directory();
  level.hasRun = false;
  level.fontIndex = -1;
  level.size = -1;
  while (runCursor < dir.runCount) {
    const uint8_t* run = dir.runs + uint64_t(runCursor) * kRunPartSize;
    const uint32_t runStart = LoadU16(run + 2), length = LoadU16(run + 4);
    if (length != 0 && runStart <= start && start < runStart + length) break;
    // The cursor is left on this run, because a later paragraph may begin in it.
    if (runStart > start) return;  // no run holds the paragraph's first character
    ++runCursor;
  }
  if (runCursor >= dir.runCount) return;
  std::memcpy(level.run.bytes, dir.runs + uint64_t(runCursor) * kRunPartSize, kRunPartSize);
  LoadFormatFont(level.run.FormatIndex(), level.format);
  level.hasRun = true;
  level.fontIndex = FindFont(level.format, nullptr);
  if (level.fontIndex < 0) {
    level.fontIndex = -1;
    return;
  }
  // Tenths rounded to the nearest, sign ignored: a height of -240 or 240 gives 24. A result of 0
  // falls back to 24.
  const int32_t size = (std::abs(int32_t(level.format.Height())) + 5) / 10;
  level.size = size < 1 ? 24 : size;
}

// Overwrites the writer's current character state with the level's, without a character style.
// PrepareLists saves and restores that state around WriteListTable.
void CFExport::TakeLevelCharFormat(const ListLevelRec& level) {
  run_.Clear();
  std::memcpy(run_.bytes, level.run.bytes, kRunPartSize);
  run_.SetStyleId(0);
  charFormat_ = level.format;
  fontIndex_ = level.fontIndex;
  fontSize_ = level.size < 1 ? 24u : static_cast<uint32_t>(level.size);
}

// Files one paragraph in four steps: count it, describe its level in p, choose a Mode against the
// level now in force, then change the lists and queue a reference. Paragraphs that return early
// queue nothing, so the queue holds numbered paragraphs alone and its order must stay that of the
// walk.
void CFExport::AddParaList(ListPrepareState& st, uint32_t paragraph, uint32_t& runCursor,
                           const FVector<FWString>& texts, uint32_t slot) {
  const BlockDirectoryRec& dir = stream_.Directory();
  if (paragraph >= dir.paraRunCount || dir.numbering == nullptr) return;
  const uint8_t* paraRun = dir.paraRuns + uint64_t(paragraph) * kParaRunPartSize;
  const uint32_t formatIndex = LoadU16(paraRun + 0), paraStart = LoadU16(paraRun + 2);
  // This has to come before the numbering part is read: format indexes are 1-based, and an index
  // of 0 would wrap in formatIndex - 1.
  const uint8_t* format = ParaFormatAt(formatIndex);  // checks the index
  ListLevelRec p;
  p.set = true;
  std::memcpy(p.para, format, sizeof p.para);
  std::memcpy(p.numbering, dir.numbering + uint64_t(formatIndex - 1) * kParaNumberingPartSize, sizeof p.numbering);
  const uint16_t kind = p.Kind();
  if (kind < kFirstKind || kind > kLastKind || IsOldStyleNumbering(p.numbering, p.FirstIndent())) return;

  uint32_t l = p.Level();
  if (l < 1) l = 1;
  if (l > kListLevels) l = kListLevels;
  const bool h = (p.Flags() & kHierarchical) != 0;
  const uint32_t g = GroupOf(kind, h);
  // Definitions are kept per class: 0 bullets, 1 numbers, 2 hierarchical bullets, 3 hierarchical
  // numbers. Counters and overrides are kept per group, so several number kinds can share one
  // definition.
  const uint32_t c = (kind != kBullet ? 1 : 0) + (h ? 2 : 0);
  ++st.counters[g][l - 1];
  // A paragraph ends the counting of the deeper levels in all six groups of its half: one at level
  // 2 clears indexes 2 and up, but neither its own count nor level 1's.
  for (uint32_t group = h ? 6 : 0; group < (h ? 12u : 6u); ++group)
    for (uint32_t level = l; level < kListLevels; ++level) st.counters[group][level] = 0;

  if (kind != kBullet) {
    const uint16_t before = p.TextBeforeNumber(), after = p.TextAfterNumber();
    // Text numbers are 1-based. Zero or a number past the list means no text, and Compare then
    // looks at the single character instead.
    if (before != 0 && before <= texts.size()) {
      p.hasBefore = true;
      p.before = texts[before - 1];
    }
    if (after != 0 && after <= texts.size()) {
      p.hasAfter = true;
      p.after = texts[after - 1];
    }
  }
  GetLevelNumberFont(paraStart, runCursor, p);
  if (kind == kBullet) {
    const int16_t size = p.NumberingSize();
    // A bullet's own size overrides the run's: 0 means no size (-1), 240 gives 24, and a negative
    // value leaves the size taken from the run.
    if (size == 0) {
      p.size = -1;
    } else if (size > 0) {
      p.size = (size + 5) / 10;
    }
  }

  Mode mode = Mode::Match;
  ListLevelRec* existing = nullptr;
  // The first numbered paragraph of another slot starts a new list and records the slot, so those
  // after it go on to the later tests. Clearing drops this paragraph's own count too, which makes
  // it keep the start it asks for.
  if (st.rememberedSlot != 0 && slot != st.rememberedSlot) {
    st.rememberedSlot = slot;
    st.ClearCounters();
    mode = Mode::New;
  } else if (framesToWalk_ != 0 && framesToWalk_ != st.rememberedFrames) {
    st.rememberedFrames = framesToWalk_;
    st.ClearCounters();
    mode = Mode::New;
  } else if (st.classDefinition[c] == 0) {
    mode = Mode::New;
  } else if (p.Flags() & kRestart) {
    // The counter follows the restart, so a definition made later for a deeper level carries this
    // level on from the right number.
    st.counters[g][l - 1] = p.NumberStart();
    mode = Mode::NewWithStart;
  } else {
    const uint32_t o = st.overrideOf[g][l - 1];
    if (o == 0 || o > lists_.overrides.size()) {
      mode = Mode::New;
    } else {
      // The level set in the override wins over the one in its definition. Both pointers lead into
      // lists_, so existing must not be used after the push_back calls below, which could move the
      // elements.
      ListOverrideRec& over = lists_.overrides[o - 1];
      existing = &over.levels[l - 1];
      if (!existing->set) {
        existing = over.definition != 0 && over.definition <= lists_.definitions.size()
                       ? &lists_.definitions[over.definition - 1].levels[l - 1]
                       : nullptr;
      }
      if (existing == nullptr) {
        mode = Mode::New;
      } else if (!existing->set) {
        // A level not yet used in the definition is filled in place, and the paragraph joins the
        // current override. So a level 2 paragraph after a level 1 one needs no list of its own.
        p.start = p.NumberStart();
        *existing = p;
      } else {
        mode = Compare(*existing, p);
      }
    }
  }

  if (mode == Mode::New || mode == Mode::NewWithStart) {
    const uint32_t current = st.classDefinition[c];
    ListDefRec definition;
    // The new definition begins as a copy of the class's current one, so the shallower levels keep
    // their look; they then start from their present counts. If level 1 stands at 3 when level 2
    // gets a new list, level 1 starts at 3 there.
    if (current != 0) definition = lists_.definitions[current - 1];
    for (uint32_t i = 0; i + 1 < l; ++i) {
      ListLevelRec& level = definition.levels[i];
      if (!level.set) continue;
      // An unknown kind is read as a bullet to keep the group index within the counters.
      const uint16_t k = level.Kind() < kFirstKind || level.Kind() > kLastKind ? kFirstKind : level.Kind();
      const uint32_t counter = st.counters[GroupOf(k, (level.Flags() & kHierarchical) != 0)][i];
      level.start = counter > 1 ? counter : 1;
    }
    for (uint32_t i = l; i < kListLevels; ++i) definition.levels[i] = InitListLevel();
    const uint32_t counter = st.counters[g][l - 1];
    // A paragraph that is the first of its group and level keeps the start it asks for, as one
    // with a restart or without a list before it does; later ones go on counting.
    p.start = mode == Mode::NewWithStart || current == 0 || counter <= 1 ? p.NumberStart() : counter;
    definition.levels[l - 1] = p;
    lists_.definitions.push_back(definition);
    st.classDefinition[c] = static_cast<uint32_t>(lists_.definitions.size());
    ListOverrideRec over;
    over.definition = st.classDefinition[c];
    lists_.overrides.push_back(over);
    // Deeper levels of this group follow the new override until they get another; shallower levels
    // and the other groups keep theirs.
    for (uint32_t i = l - 1; i < kListLevels; ++i) st.overrideOf[g][i] = static_cast<uint32_t>(lists_.overrides.size());
  } else if (mode == Mode::NewOverride) {
    p.start = p.NumberStart();
    const uint32_t current = st.classDefinition[c];
    uint32_t found = 0;
    // Looks for an earlier override of this definition with the same level, so that alternating
    // looks do not add one each time. With A, B, A, B at one level, A defines the list, B adds an
    // override, the second A adds another, and the second B finds its own again.
    for (size_t j = 0; j < lists_.overrides.size(); ++j) {
      const ListOverrideRec& over = lists_.overrides[j];
      if (over.definition == current && over.levels[l - 1].set && SameListLevel(over.levels[l - 1], p)) {
        found = static_cast<uint32_t>(j + 1);
        break;
      }
    }
    if (found != 0) {
      for (uint32_t i = l - 1; i < kListLevels; ++i) st.overrideOf[g][i] = found;
    } else {
      ListOverrideRec over;
      over.definition = current;
      over.levels[l - 1] = p;
      lists_.overrides.push_back(over);
      const uint32_t number = static_cast<uint32_t>(lists_.overrides.size());
      // A differing bullet affects its own level alone, while a differing number takes the deeper
      // levels of its group along.
      if (kind == kBullet) {
        st.overrideOf[g][l - 1] = number;
      } else {
        for (uint32_t i = l - 1; i < kListLevels; ++i) st.overrideOf[g][i] = number;
      }
    }
  }
  listRefs_.push_back(ListRefRec{st.overrideOf[g][l - 1], l - 1});
}

// Gives the style, numbered from 1, a definition and override that no other style shares. Its
// texts come from docStrings_ rather than from a stream's names. A style without a list kind is
// left unchanged.
void CFExport::AddStyleList(uint32_t style) {
  ExportStyleRec& entry = styles_[style - 1];
  const uint8_t* record = entry.record;
  ListLevelRec p;
  p.set = true;
  std::memcpy(p.para, record + kHostStyleParaOffset, sizeof p.para);
  std::memcpy(p.numbering, record + kHostStyleNumberingOffset, sizeof p.numbering);
  const uint16_t kind = p.Kind();
  if (kind < kFirstKind || kind > kLastKind) return;
  if (kind != kBullet) {
    const uint16_t before = p.TextBeforeNumber(), after = p.TextAfterNumber();
    if (before != 0 && before <= docStrings_.size()) {
      p.hasBefore = true;
      p.before = docStrings_[before - 1];
    }
    if (after != 0 && after <= docStrings_.size()) {
      p.hasAfter = true;
      p.after = docStrings_[after - 1];
    }
  }
  // Level 0 is read as level 1, as for paragraphs.
  uint32_t l = p.Level();
  if (l < 1) l = 1;
  if (l > kListLevels) l = kListLevels;
  p.start = p.NumberStart();

  // With 2046 overrides present, an empty one fills number 2047 and the style gets 2048.
  if (lists_.overrides.size() + 1 == kReservedOverride) lists_.overrides.push_back(ListOverrideRec{});
  ListDefRec definition;
  definition.levels[l - 1] = p;
  lists_.definitions.push_back(definition);
  ListOverrideRec over;
  over.definition = static_cast<uint32_t>(lists_.definitions.size());
  lists_.overrides.push_back(over);
  const uint32_t number = static_cast<uint32_t>(lists_.overrides.size());
  listRefs_.push_back(ListRefRec{number, l - 1});
  entry.listOverride = number;
  entry.listLevel = l - 1;
}

void CFExport::PrepareLists() {
  uint32_t& flags = out_.Flags();
  const uint32_t savedFlags = flags;
  // Set for the walk and the list table; at the end these three flags get their former values
  // back, and changes to the others are kept.
  flags = (flags | ExportFlags::kWriteOffProperties) & ~(ExportFlags::kCharStartsWithPlain | ExportFlags::kWriteFbiasZero);
  const size_t queuedBefore = listRefs_.size();

  ListPrepareState st;
  const uint32_t bodyBlocks = BodyBlockCount();
  uint32_t counter = 0, slot = 1, section = 1;
  BeginStreamWalk();
  // Starting from the walk's own value keeps the first numbered paragraph from being taken for a
  // change of frames.
  st.rememberedFrames = framesToWalk_;
  FVector<FWString> texts;
  for (;;) {
    NextStream(&counter, &slot, &section, 0x2);
    const BlockDirectoryRec& dir = stream_.Directory();
    const bool frame = currentFrame_ != 0;
    if ((dir.flags & kNumberingPartFlag) && dir.numbering != nullptr) {
      CollectLevelTexts(texts);
      uint32_t runCursor = 0;
      for (uint32_t n = 0; n < dir.paraRunCount; ++n) AddParaList(st, n, runCursor, texts, slot);
      st.rememberedSlot = slot;
    }
    // The test comes after the stream is handled, so the last body block is included. A frame's
    // stream does not end the walk, even when the count has been reached.
    if (!frame && counter != 0 && counter >= bodyBlocks) break;
  }

  // The character state is the body's; the list levels only borrow it.
  const TextRunRec run = run_;
  const CharFormatRec format = charFormat_;
  const uint32_t loaded = loadedCharFormat_, size = fontSize_;
  const int32_t font = fontIndex_;
  WriteListTable();
  run_ = run;
  charFormat_ = format;
  loadedCharFormat_ = loaded;
  fontIndex_ = font;
  fontSize_ = size;
  out_.SetCodePage(0);

  // References queued before the walk, such as those AddStyleList adds, are skipped: reading
  // starts at the first paragraph's. If the walk queued none, the position stays as it was.
  if (listRefs_.size() != queuedBefore) listRefRead_ = static_cast<uint32_t>(queuedBefore);
  flags = (flags & ~(ExportFlags::kWriteOffProperties | ExportFlags::kCharStartsWithPlain | ExportFlags::kWriteFbiasZero)) |
          (savedFlags & (ExportFlags::kWriteOffProperties | ExportFlags::kCharStartsWithPlain | ExportFlags::kWriteFbiasZero));
}
