// Tab stops: the tab words, the stops a paragraph sets, the default stops of "deftab", and the
// completion of a paragraph's list with right-edge and default stops.
#include <cstdint>

#include "common/control_word_ids.h"
#include "reader/import.h"

namespace {

constexpr uint32_t kStops = ParaFormatRec::kTabStops;
constexpr uint16_t kEnd = ParaFormatRec::kNoTabPosition;  // a stop here ends the list

constexpr uint8_t kTabLeft = 1;
constexpr uint8_t kTabRight = 2;
constexpr uint8_t kTabCentre = 3;
constexpr uint8_t kTabDecimal = 4;
constexpr uint8_t kTabRightEdge = 5;
constexpr uint8_t kTabImplicit = 0x10;  // the stop at a hanging indent: it never replaces another

// Fills stops from..13 with left stops at first, first + step, ... up to the end marker.
void FillStops(ParaFormatRec& record, uint32_t from, int64_t first, int64_t step) {
  int64_t position = first;
  for (uint32_t i = from; i < kStops; ++i) {
    if (step <= 0 || position <= 0 || position >= kEnd) {
      record.SetTab(i, kTabLeft, kEnd);
    } else {
      record.SetTab(i, kTabLeft, static_cast<uint16_t>(position));
      position += step;
    }
  }
}

}  // namespace

void CFImport::HandleTabWord() {
  GroupStateRec& s = curState_;
  switch (tokenId_) {
    case kCwTqr:
      s.pendingTabKind = kTabRight;
      return;
    case kCwTqc:
      s.pendingTabKind = kTabCentre;
      return;
    case kCwTqdec:
      s.pendingTabKind = kTabDecimal;
      return;
    default:  // "tx", "tb"
      if (s.destination != kCwListlevel) {
        // A position beyond the 16-bit field, or at the end marker, is no stop: it is not cut down
        // to its low bits.
        const int32_t n = parameter_;
        s.pendingTabPosition = n >= 1 && n < kEnd ? static_cast<uint16_t>(n) : 0;
        AddTabStop();
      }
      s.pendingTabKind = kTabLeft;
      return;
  }
}

bool CFImport::AddTabStop() {
  GroupStateRec& s = curState_;
  ParaFormatRec& pf = s.paraFormat;
  const uint8_t kind = s.pendingTabKind;
  const uint16_t position = s.pendingTabPosition;
  if (static_cast<int16_t>(position) < 1) return false;
  uint32_t n = s.tabCount < 0 ? 0 : s.tabCount > static_cast<int32_t>(kStops) ? kStops : static_cast<uint32_t>(s.tabCount);
  const uint8_t stored = static_cast<uint8_t>(kind & 15);
  if (n == 0 || (n < kStops && pf.TabPosition(n - 1) < position)) {
    pf.SetTab(n, stored, position);
    s.tabCount = static_cast<int32_t>(n + 1);
    return true;
  }
  uint32_t i = 0;
  while (i < n && pf.TabPosition(i) < position) ++i;
  if (i == n) return false;  // a full list whose stops all lie before this one
  if (pf.TabPosition(i) == position) {
    if ((kind & kTabImplicit) == 0) pf.SetTab(i, stored, position);
    return true;
  }
  for (uint32_t j = kStops - 1; j > i; --j) pf.SetTab(j, pf.TabKind(j - 1), pf.TabPosition(j - 1));
  pf.SetTab(i, stored, position);
  s.tabCount = static_cast<int32_t>(n + 1 < kStops ? n + 1 : kStops);
  return true;
}

void CFImport::SetDefaultTabs(int32_t width) {
  defaultTabWidth_ = width < 0 ? 0 : width;
  FillStops(defaultTabStops_, 0, defaultTabWidth_, defaultTabWidth_);
}

void CFImport::CompleteTabStops(ParaFormatRec& record) {
  const GroupStateRec& s = curState_;
  bool converted = false;
  uint32_t i = 0;
  while (i < kStops && record.TabPosition(i) != kEnd) {
    const uint16_t position = record.TabPosition(i);
    if (record.TabKind(i) == kTabRight && !s.InTable() && (contextFlags_ & kContextStyleSheet) == 0) {
      // A right stop at the right edge of the text becomes a stop that follows the edge.
      int32_t width = pageTextWidth_;
      int32_t frameWidth = 0;
      if (TextFrameWidth(frameWidth)) width = frameWidth;
      const int64_t edge = static_cast<int64_t>(width) - record.RightIndent();
      const int64_t distance = edge - position;
      if (edge > 0 && distance <= 4 && distance >= -4) {
        record.SetTab(i, kTabRightEdge, 0);
        converted = true;
        ++i;
        break;
      }
    }
    ++i;
  }
  if (i == kStops) return;
  const int64_t d = defaultTabWidth_;
  if (converted || (s.InTable() && i > 0 && record.TabKind(0) == kTabDecimal) || d <= 0) {
    FillStops(record, i, 0, 0);
    return;
  }
  // Default stops go on from the first multiple of the default width more than 28 twips beyond
  // the last stop; they end at the end marker instead of wrapping past the 16-bit positions.
  const int64_t first = i == 0 ? d : ((record.TabPosition(i - 1) + 28) / d + 1) * d;
  FillStops(record, i, first, d);
}
