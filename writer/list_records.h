// The lists the writer makes from the numbered paragraphs of the host document: list definitions
// ("list") and overrides ("listoverride") of nine levels each, and the state one grouping pass keeps.
// A level keeps copies of what it was made from (the paragraph's format and numbering part, its
// first run and that run's format, the texts around the number), so that nothing points into a
// block the stream view has left.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/heap.h"
#include "common/little_endian.h"
#include "hostdoc/char_format.h"
#include "hostdoc/para_format.h"
#include "hostdoc/text_block_records.h"

struct ListLevelRec {
  bool set = false;     // an empty level describes nothing
  bool hasRun = false;  // a paragraph level: its first run and that run's format were found
  uint8_t para[ParaFormatRec::kFirstPartSize] = {};
  uint8_t numbering[ParaFormatRec::kNumberingSize] = {};
  TextRunRec run{};        // the first 20 bytes
  CharFormatRec format{};  // bytes 0..17 and the UTF-16 face
  bool hasBefore = false, hasAfter = false;
  FWString before, after;  // the texts before and after the number
  int32_t fontIndex = -1;  // of the number; -1 none
  int32_t size = -1;       // half-points; -1 none
  uint32_t start = 0;      // while the body is written: the running number of the level

  uint16_t Kind() const { return LoadU16(numbering + 0); }
  uint16_t Level() const { return LoadU16(numbering + 2); }
  uint8_t Follow() const { return numbering[4]; }
  uint16_t Flags() const { return LoadU16(numbering + 5); }
  uint16_t NumberStart() const { return LoadU16(numbering + 7); }
  uint16_t CharBefore() const { return LoadU16(numbering + 9); }
  uint16_t CharAfter() const { return LoadU16(numbering + 11); }
  uint8_t Bullet() const { return numbering[13]; }
  int16_t NumberingSize() const { return LoadI16(numbering + 14); }
  uint16_t TextBeforeNumber() const { return LoadU16(numbering + 16); }
  uint16_t TextAfterNumber() const { return LoadU16(numbering + 18); }
  int16_t LeftIndent() const { return LoadI16(para + 2); }
  int16_t FirstIndent() const { return LoadI16(para + 6); }
};

// An empty level: no font, no size.
inline ListLevelRec InitListLevel() { return ListLevelRec{}; }

constexpr uint32_t kListLevels = 9;

struct ListDefRec {
  ListLevelRec levels[kListLevels];
};

struct ListOverrideRec {
  ListLevelRec levels[kListLevels];
  uint32_t definition = 0;  // 1-based; 0 none

  bool AnyLevelSet() const {
    for (const ListLevelRec& l : levels)
      if (l.set) return true;
    return false;
  }
};

// The export's lists: built once before the body, written as the two tables, then used by the body.
struct ExportListState {
  FVector<ListDefRec> definitions;
  FVector<ListOverrideRec> overrides;
};

// The state of one grouping pass over the streams.
struct ListPrepareState {
  static constexpr uint32_t kGroups = 12;  // kind 2..7, simple and hierarchical
  uint32_t counters[kGroups][kListLevels] = {};
  uint32_t classDefinition[4] = {};   // the current definition of each class; 0 none
  uint32_t overrideOf[kGroups][kListLevels];  // the override each group and level refers to
  uint32_t rememberedSlot = 0;
  uint32_t rememberedFrames = 0;

  ListPrepareState() {
    for (auto& group : overrideOf)
      for (uint32_t& o : group) o = 1;
  }
  void ClearCounters() { std::memset(counters, 0, sizeof counters); }
};
