// GroupStateRec: the formatting and destination state of one RTF group, copied by value when a
// group opens and given back when it closes.
#pragma once
#include <cstdint>

#include "common/control_word_ids.h"
#include "hostdoc/char_format.h"
#include "hostdoc/para_format.h"

// State flags (GroupStateRec::stateFlags).
constexpr uint32_t kStateCaps = 0x1;          // text is shown in capitals ("caps")
constexpr uint32_t kStateHidden = 0x4;        // hidden text ("v")
constexpr uint32_t kStateDeleted = 0x8;       // deleted text ("deleted")
constexpr uint32_t kStateDropText = 0x10;     // the group's text is read and thrown away
constexpr uint32_t kStateCollectText = 0x20;  // the group's text is collected into its text slot
constexpr uint32_t kStatePicture = 0x40;      // picture state
constexpr uint32_t kStateInTable = 0x80;      // the paragraph is in a table ("intbl")
constexpr uint32_t kStateDepthOnly = 0x100;   // a table depth of 2 or more without "intbl"
constexpr uint32_t kStateTableMode = kStateInTable | kStateDepthOnly;
constexpr uint32_t kStateHiddenOrDeleted = kStateHidden | kStateDeleted;

// Second flags (GroupStateRec::secondFlags).
constexpr uint32_t kSecondInfoOpen = 0x20;  // an "info" group is open
// Pictures.
constexpr uint32_t kSecondShapePicture = 0x40000000;  // the "pict" group is the picture of a shape
constexpr uint32_t kSecondPicprop = 0x80000000;       // a "picprop" group

// Text slots: where the text of a destination is collected (0 is the body).
constexpr uint32_t kSlotBody = 0;
constexpr uint32_t kSlotFontName = 1;
constexpr uint32_t kSlotStyleName = 2;
constexpr uint32_t kSlotBookmarkName = 3;
constexpr uint32_t kSlotGenerator = 4;  // "generator", "comment"
constexpr uint32_t kSlotLinkBase = 5;   // "hlinkbase"
constexpr uint32_t kSlotLevelText = 6;
constexpr uint32_t kSlotPnTextAfter = 7;   // "pntxta"
constexpr uint32_t kSlotPnTextBefore = 8;  // "pntxtb"
constexpr uint32_t kSlotShapePropName = 9;
constexpr uint32_t kSlotShapePropValue = 10;
constexpr uint32_t kSlotTitle = 11;
constexpr uint32_t kSlotFirstEntry = 12;  // index entry ("xe") ...
constexpr uint32_t kSlotIndexEntry = 12;
constexpr uint32_t kSlotTxe = 15;
constexpr uint32_t kSlotXef = 16;
constexpr uint32_t kSlotTocEntry = 17;
constexpr uint32_t kSlotLastEntry = 18;  // ... through "tcf": index and contents entry texts
constexpr uint32_t kSlotLink = 19;       // "qvlink"
constexpr uint32_t kSlotDropped = 20;    // text of no destination
constexpr uint32_t kTextSlotCount = 31;

// A shading: a pattern over a background.
struct ShadingRec {
  uint32_t pattern = 0;       // 0 none, else the control-word id of the pattern word
  uint32_t percentage = 0;    // hundredths of a percent, 0..10000
  uint32_t patternColor = 0;  // COLORREF, 0xFF000000 automatic
  uint32_t backColor = 0;     // COLORREF, 0xFF000000 automatic

  bool operator==(const ShadingRec&) const = default;
};

// Every member follows its group: "{" saves the whole record, "}" gives it back. The members are
// in the order of their concerns; each concern gives its own members their meaning and defaults.
struct GroupStateRec {
  // Destination and text routing.
  uint32_t destination = 0;          // control-word id of the destination word, 612, 613, or 620 (none)
  uint32_t destinationToFinish = 0;  // whose end action runs when this group closes; 0 none
  uint32_t savedDestination = 0;     // the destination before an "upr" group
  uint32_t textSlot = 0;             // 0 to 30

  // Character and paragraph formats.
  CharFormatRec charFormat{};
  ParaFormatRec paraFormat{};  // the 62 bytes of layout and tabs, then the numbering part

  // Objects and pictures.
  uint32_t objectFields[6] = {};
  uint8_t pictureFields[64] = {};

  // Shadings.
  ShadingRec paraShading;
  ShadingRec charShading;

  // Colours and offsets of the run.
  uint32_t textColor = 0;       // COLORREF, 0x40000000 when not set
  uint32_t runBackColor = 0;    // 0x50000000 when none
  uint32_t highlightColor = 0;  // 0xFF000000 when none
  int32_t baselineOffset = 0;   // twips, positive raises
  uint32_t subSuperKind = 0;    // 0, or the control-word id of "sub" or "super"

  uint32_t stateFlags = 0;   // kState* bits
  uint32_t secondFlags = 0;  // kSecond* bits and bits of lists, pictures, objects and shapes

  uint32_t fieldLevel = 0;  // field nesting level

  // Tab stops of the paragraph.
  uint8_t pendingTabKind = 0;
  uint16_t pendingTabPosition = 0;
  int32_t tabCount = 0;

  // Encoding.
  uint32_t unicodeSkip = 0;  // "uc"
  uint32_t codePage = 0;     // of the group's 8-bit text

  // Lists.
  uint32_t listOverride = 0;  // "ls"
  uint32_t listLevel = 0;     // "ilvl"

  // Styles.
  uint32_t styleKind = 0;  // control-word id of "s", "cs" or "ds"; 621 none
  int32_t styleNumber = 0;
  int32_t basedOn = 0;
  int32_t nextStyle = 0;
  uint32_t styleFlags = 0;

  uint32_t propertyMask = 0;  // the character properties set since the last "plain"

  // Host style ids.
  uint32_t paraStyleId = 0;
  uint32_t charStyleId = 0;

  bool InTable() const { return (stateFlags & kStateTableMode) != 0; }
  // Whether the group's tokens take the body's way through the token loop: its text is body text,
  // and its destination is none of those that take every token themselves.
  bool RoutesAsBody() const {
    return textSlot == kSlotBody && destination != kCwColortbl && destination != kCwField && destination != kCwPict &&
           destination != kCwStylesheet && destination != kCwFldinst;
  }
};
