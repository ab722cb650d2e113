// GroupStateRec: the formatting and destination state of one RTF group, copied by value when a
// group opens and given back when it closes.
#pragma once
#include <cstdint>

// State flags (GroupStateRec::stateFlags) that the lexer reads.
constexpr uint32_t kStateHidden = 0x4;     // hidden text ("v")
constexpr uint32_t kStateDeleted = 0x8;    // deleted text ("deleted")
constexpr uint32_t kStateDropText = 0x10;  // the group's text is read and thrown away

// Text slots: where the text of a destination is collected (0 is the body).
constexpr uint32_t kSlotBody = 0;
constexpr uint32_t kSlotFirstEntry = 12;  // index entry ("xe") ...
constexpr uint32_t kSlotLastEntry = 18;   // ... through "tcf": index and contents entry texts
constexpr uint32_t kSlotDropped = 20;     // text of no destination

// Only the members the lexer needs are here so far; the token loop adds the rest of the record
// in its place among them (destination ids, character and paragraph formats, object, picture and
// shading fields, colours, second flags, nesting level, tabs, Unicode skip, lists, styles, masks).
struct GroupStateRec {
  uint32_t textSlot = 0;    // 0 to 30
  uint32_t stateFlags = 0;  // kState* bits, and bits of the formatting concerns
};
