// The object members of the group state and the text slots of the object groups.
#pragma once
#include <cstdint>

#include "common/control_word_ids.h"
#include "reader/group_state.h"

// GroupStateRec::objectFields, set to their defaults by "object".
constexpr uint32_t kObjectType = 0;    // control-word id of the last object-type word
constexpr uint32_t kObjectWidth = 1;   // "objw" in twips; -1 not given
constexpr uint32_t kObjectHeight = 2;  // "objh"
constexpr uint32_t kObjectScaleX = 3;  // percent
constexpr uint32_t kObjectScaleY = 4;
constexpr uint32_t kObjectBits = 5;    // kObjectLinkSelf, kObjectOpen
constexpr uint32_t kObjectLinkSelf = 0x1;  // "linkself" seen
constexpr uint32_t kObjectOpen = 0x2;      // inside an "object" group

constexpr uint32_t kSlotObjectClassId = 29;  // "oleclsid"
constexpr uint32_t kSlotObjectClass = 30;    // "objclass"

inline int32_t ObjectField(const GroupStateRec& s, uint32_t which) { return static_cast<int32_t>(s.objectFields[which]); }
