// The character format in effect at the writer's place in the RTF: the one a format written in a
// group still open set up, since a group's end gives back the format of the group around it. A run
// writes its format only where it differs from this one, so a format written for a run without
// text (a bookmark, a field without a result) or inside a field's groups never stands in for the
// format of the text after it.
#pragma once
#include <cstdint>

#include "common/heap.h"
#include "hostdoc/text_block_records.h"

class CharFormatInEffect {
 public:
  // Nothing is known: the next run writes its format, whatever it is.
  void Forget() { entries_.clear(); }

  // The groups closed since the last look went down to this depth: what was written inside them is
  // over.
  void GroupsClosedTo(uint32_t lowest) {
    while (!entries_.empty() && entries_.back().depth > lowest) entries_.pop_back();
  }

  // A whole format was written with this many groups open: the run's, or, for null, one that no
  // run stands for (the words of a format added to the one in effect).
  void Written(uint32_t depth, const TextRunRec* run) {
    while (!entries_.empty() && entries_.back().depth >= depth) entries_.pop_back();
    Entry e;
    e.depth = depth;
    e.known = run != nullptr;
    if (run != nullptr) {
      e.run = *run;
    } else {
      e.run.Clear();
    }
    entries_.push_back(e);
  }

  // The run's format is the one in effect.
  bool Holds(const TextRunRec& run) const {
    return !entries_.empty() && entries_.back().known && entries_.back().run.SameAttributes(run);
  }

 private:
  struct Entry {
    uint32_t depth;
    bool known;
    TextRunRec run;
  };
  FVector<Entry> entries_;  // outermost first
};
