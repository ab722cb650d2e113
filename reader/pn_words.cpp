// The words of old-style paragraph numbering: they describe the level under construction
// (PnLevelRec) inside "pn" and "pnseclvl" groups, and "ilvl" selects the list level anywhere.
#include <algorithm>
#include <cstdint>

#include "common/control_word_ids.h"
#include "reader/import.h"
#include "reader/pn_word_table.h"

namespace {

constexpr uint32_t kNumberingListPending = 0x1;

// Binary search, so kPnWords must stay sorted by ascending word id; an entry out of order could be
// missed. Returns null for a word not in the table.
const PnWordRec* FindPnWord(int32_t id) {
  const PnWordRec* end = kPnWords + sizeof(kPnWords) / sizeof(kPnWords[0]);
  const PnWordRec* found =
      std::lower_bound(kPnWords, end, id, [](const PnWordRec& rec, int32_t key) { return rec.word < key; });
  return found != end && found->word == id ? found : nullptr;
}

// Copies at most 31 units of text into a zero-padded field; returns the length kept.
uint32_t StoreText(char16_t (&field)[PnLevelRec::kTextUnits], const FWString& text) {
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), PnLevelRec::kMaxTextLength));
  // The whole field is written, so nothing of an earlier, longer text remains. With at most 31
  // units kept, the last of the 32 is always 0.
  for (uint32_t i = 0; i < PnLevelRec::kTextUnits; ++i) field[i] = i < length ? text[i] : 0;
  return length;
}

}  // namespace

void CFImport::HandlePnWord() {
  GroupStateRec& s = curState_;
  PnLevelRec& pn = pnLevel_;
  const int32_t word = tokenId_;
  const int32_t n = parameter_;

  // Words that act anywhere.
  if (word == kCwPn) {
    pn = InitPnLevel(0);
    s.destination = kCwPn;
    s.destinationToFinish = kCwPn;
    // Text directly inside the group is dropped; "pntxtb" and "pntxta" switch collecting on for
    // their own text.
    s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
    s.textSlot = kSlotDropped;
    return;
  }
  if (word == kCwIlvl) {
    // A negative level would index no list level: it is ignored.
    if (n < 0 || static_cast<uint32_t>(n) == s.listLevel) return;
    s.listLevel = static_cast<uint32_t>(n);
    // Only levels 0 to 8 outside a "pn" group mark list numbering as pending; repeating the
    // current level has already returned above.
    if (n <= 8 && s.destination != kCwPn) listNumberingState_ |= kNumberingListPending;
    return;
  }

  const bool inPn = s.destination == kCwPn;
  // While "pntxtb" or "pntxta" text is being read the destination is that word, so numbering words
  // there are ignored too.
  if (!inPn && s.destination != kCwPnseclvl) return;
  const bool on = ToggleIsOn();
  switch (word) {
    case kCwPnlvl:
      // Replaces the whole level, so anything set earlier in the group is lost and only words
      // after "pnlvl" refine the defaults.
      if (inPn && n >= 1 && n <= 9) pn = pnDefaultLevels_[n];
      return;
    case kCwPnindent:
      pn.indent = n < 0 ? 0 : n;
      return;
    case kCwPnsp:
      pn.spacing = n < 0 ? 0 : n;
      return;
    case kCwPnstart:
      pn.start = n < 1 ? 1 : n;
      return;
    case kCwPnf:
      pn.fontNumber = n;
      pn.flags |= kPnFontGiven;
      return;
    case kCwPnfs:
      // Half-points become twips: 24 gives 240. The largest accepted value, 3275, gives 32750,
      // which fits a signed 16-bit field; others leave the size unchanged.
      if (n >= 1 && n < 3276) pn.fontSize = 10 * n;
      return;
    case kCwPncf:
      pn.color = GetColor(n);
      return;
    case kCwPncb:
      pn.backColor = GetColor(n);
      return;
    case kCwPnulnone:
      // The given bit with underline 0 records an explicit "none", as distinct from no underline
      // word at all.
      pn.flags |= kPnUnderlineGiven;
      pn.underline = 0;
      return;
    case kCwPntxtb:
    case kCwPntxta:
      s.destination = static_cast<uint32_t>(word);
      s.destinationToFinish = static_cast<uint32_t>(word);
      s.textSlot = word == kCwPntxtb ? kSlotPnTextBefore : kSlotPnTextAfter;
      s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
      return;
    default:
      break;
  }

  const PnWordRec* rec = FindPnWord(word);
  if (rec == nullptr) return;
  switch (rec->kind) {
    case kPnWordFormat:
      pn.numberFormat = static_cast<int32_t>(rec->value);
      break;
    case kPnWordLevel:
      // Sets just the level number and keeps the other fields, unlike "pnlvl".
      if (inPn) pn.level = static_cast<int32_t>(rec->value);
      break;
    case kPnWordUnderline:
      pn.flags |= kPnUnderlineGiven;
      pn.underline = on ? rec->value : 0;
      break;
    case kPnWordToggle:
      // These bits are set even when the toggle is off, recording that the word appeared; rec->bit
      // carries the on or off state.
      pn.flags |= rec->value;
      pn.flags = on ? pn.flags | rec->bit : pn.flags & ~rec->bit;
      break;
    case kPnWordFlag:
      pn.flags |= rec->value;
      break;
    case kPnWordAlign:
      pn.alignment = rec->value;
      break;
    case kPnWordNothing:
      break;
  }
}

void CFImport::EndPnTextBefore() {
  FWString& text = textSlots_[kSlotPnTextBefore];
  pnLevel_.textBeforeLength = StoreText(pnLevel_.textBefore, text);
  // Taken from the stored copy, so for a text cut at 31 units it is the last unit kept; an empty
  // text gives 0.
  pnLevel_.charBefore = pnLevel_.textBeforeLength == 0 ? 0 : pnLevel_.textBefore[pnLevel_.textBeforeLength - 1];
  text.clear();
}

void CFImport::EndPnTextAfter() {
  FWString& text = textSlots_[kSlotPnTextAfter];
  pnLevel_.textAfterLength = StoreText(pnLevel_.textAfter, text);
  // Emptied so that the next group's text does not begin with this one.
  text.clear();
}
