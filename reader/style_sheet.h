// The style sheet of the reader: the entries read from the RTF "stylesheet", the map from RTF
// style numbers to host style ids that the body's "s" and "cs" use, the layout of the host's style
// record (HostStyleRec) and the table of built-in style names.
#pragma once
#include <cstdint>
#include <functional>
#include <set>

#include "common/control_word_ids.h"
#include "common/heap.h"
#include "reader/group_state.h"
#include "reader/pn_level.h"
#include "reader/token_ids.h"

// Style kinds: the control-word id of the word that defined the style.
constexpr uint32_t kStyleKindPara = kCwS;
constexpr uint32_t kStyleKindChar = kCwCs;
constexpr uint32_t kStyleKindSection = kCwDs;
constexpr uint32_t kStyleKindUnset = kStyleKindNone;  // 621: the entry named no kind

// Style flags (GroupStateRec::styleFlags).
constexpr uint32_t kStyleAdditive = 0x1;

// StyleEntryRec::flags, taken from the paragraph's numbering flags at the end of the entry.
constexpr uint32_t kStyleUsesList = 0x1;       // "ls"
constexpr uint32_t kStyleOldNumbering = 0x4;   // "pn"

// The nine character properties of a style: all of them.
constexpr uint32_t kStyleAllProperties = 0x1FF;

// Limits. Host ids and the style count are 16-bit: past the last id the remaining styles are
// ignored. A name is cut to what its 16-bit byte count can hold. The block's byte count travels
// in 32 bits with the rest of the document information: styles past a generous bound are ignored
// too (the names, which only the input can make large, are what it bounds).
constexpr uint32_t kMaxHostStyles = 0xFFFF;
constexpr uint32_t kMaxStyleNameChars = (0xFFFF - 2) / 2;
constexpr uint64_t kMaxStyleBlockBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxStyleNamesChars = uint64_t(1) << 29;  // the names buffer, all names together
// The strings that list styles use are copies of document strings, one for every use: past this
// many characters (or past 65535 strings) a further use refers to no string.
constexpr uint64_t kMaxStyleStringChars = uint64_t(1) << 24;
constexpr uint32_t kMaxStyleStrings = 0xFFFF;

// One entry of the style sheet as it stood at the end of its group.
struct StyleEntryRec {
  GroupStateRec state;   // kind, number, based-on, next, flags and property mask among its members
  PnLevelRec pnLevel;    // old-style numbering of the style
  uint32_t flags;        // kStyleUsesList, kStyleOldNumbering
  uint32_t nameLength;   // characters; 0: no name (yet)
  uint32_t nameOffset;   // into the names buffer
};

// A cleared entry whose numbering level is as InitPnLevel leaves it.
void InitStyleEntry(StyleEntryRec& entry);

// The host id and kind of one RTF style number. Only the styles that got a host id are kept,
// sorted by number: every other number in 0..highest stands for {paragraph style, 1}.
struct StyleMapEntry {
  int32_t number;
  uint32_t kind;
  uint16_t hostId;
};

using StyleNumberSet = std::set<int32_t, std::less<int32_t>, FilterAllocator<int32_t>>;
using StyleNameSet = std::set<FWString, std::less<FWString>, FilterAllocator<FWString>>;

// HostStyleRec: 274 bytes and the UTF-16 name with its 0. Bytes 10..139 have the layout of the
// CharFormatRec; offsets below are from the record's start.
namespace host_style {
constexpr uint32_t kFixedSize = 274;
constexpr uint32_t kSize = 0;            // u32: 274 + name bytes
constexpr uint32_t kKind = 4;            // u16: 1 paragraph style, 2 character style
constexpr uint32_t kFlags = 6;           // u16: kBuiltin
constexpr uint32_t kBasedOn = 8;         // u16 host id, 0 none
constexpr uint32_t kCharFormat = 10;     // the CharFormatRec's 130 bytes
constexpr uint32_t kBaselineOffset = 140;  // i16 twips, -960..960
constexpr uint32_t kTextColor = 142;     // u32
constexpr uint32_t kBackColor = 146;     // u32
constexpr uint32_t kParaFormat = 150;    // the ParaFormatRec's first 62 bytes
constexpr uint32_t kNumbering = 212;     // its 32-byte numbering part
constexpr uint32_t kNext = 244;          // u16 host id, 0 none
constexpr uint32_t kNameBytes = 246;     // u16: 2 x length + 2
constexpr uint32_t kPropertyMask = 248;  // u32, character styles
constexpr uint32_t kIdentifier = 256;    // u16 built-in identifier (with kBuiltin)
constexpr uint32_t kName = 274;

constexpr uint16_t kKindPara = 1;
constexpr uint16_t kKindChar = 2;
constexpr uint16_t kBuiltin = 2;
constexpr int32_t kMaxBaselineOffset = 960;
}  // namespace host_style

// The built-in styles, sorted by UTF-16 code units (case-sensitive).
struct BuiltinStyleRec {
  const char16_t* name;
  uint16_t length;
  uint16_t kind;        // kStyleKindPara or kStyleKindChar
  uint16_t identifier;  // the style identifier (sti) of the built-in style
};

constexpr int32_t kBuiltinStyleCount = 104;
extern const BuiltinStyleRec BuiltinStyleNames[kBuiltinStyleCount];

// The index of the entry named exactly name (length units), or -1. Units compare as unsigned
// numbers; a name that is a prefix of another sorts before it.
int32_t FindBuiltinStyle(const char16_t* name, uint32_t length);
