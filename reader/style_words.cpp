// The style words: "stylesheet" opens the style sheet; inside an entry "s", "cs", "ds",
// "additive", "sbasedon" and "snext" describe the style; in the body "s", "cs" and "ds" select the
// host style ids that paragraph runs and character runs carry.
#include <algorithm>

#include "common/control_word_ids.h"
#include "reader/import.h"

namespace {

// "sbasedon" with this number names no style.
constexpr int32_t kBasedOnNothing = 222;

}  // namespace

StyleMapEntry CFImport::LookupStyleMap(int64_t number) const {
  auto it = std::lower_bound(styleMap_.begin(), styleMap_.end(), number,
                             [](const StyleMapEntry& e, int64_t n) { return e.number < n; });
  if (it != styleMap_.end() && it->number == number) return *it;
  return StyleMapEntry{static_cast<int32_t>(number), kStyleKindPara, 1};
}

void CFImport::HandleStyleWord() {
  GroupStateRec& s = curState_;
  const bool inEntry = s.destination == static_cast<uint32_t>(kDestStyleEntry);
  // Only once a style sheet has given the numbers their ids, and never while it is read.
  const bool selectsIds = styleSheetRead_ && (contextFlags_ & kContextStyleSheet) == 0;
  const int64_t n = parameter_;
  const bool inMap = n >= 0 && n <= highestStyle_;

  switch (tokenId_) {
    case kCwStylesheet:
      if (s.destination != kCwRtf || (onceOnlyFlags_ & kOnceStyleSheet) != 0) {
        SkipGroup();
        return;
      }
      onceOnlyFlags_ |= kOnceStyleSheet;
      contextFlags_ |= kContextStyleSheet;
      s.destination = kCwStylesheet;
      s.destinationToFinish = kCwStylesheet;
      s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
      s.textSlot = kSlotDropped;
      return;
    case kCwS:
      s.styleKind = kStyleKindPara;
      s.styleNumber = parameter_;
      if (selectsIds) {
        const StyleMapEntry e = LookupStyleMap(n);
        const uint32_t id = inMap && e.kind == kStyleKindPara ? e.hostId : 1;
        s.paraStyleId = id;
        s.charStyleId = id;
      }
      return;
    case kCwCs:
      s.styleKind = kStyleKindChar;
      s.styleNumber = parameter_;
      if (selectsIds) {
        const StyleMapEntry e = LookupStyleMap(n);
        // "Default Paragraph Font" is no style of its own: the text takes its paragraph's style.
        if (inMap && n != defaultParaFontStyle_ && e.kind == kStyleKindChar)
          s.charStyleId = e.hostId;
        else
          s.charStyleId = s.paraStyleId;
      }
      return;
    case kCwDs:
      s.styleKind = kStyleKindSection;
      s.styleNumber = parameter_;
      if (selectsIds) {
        s.paraStyleId = 1;
        s.charStyleId = 1;
      }
      return;
    case kCwAdditive:
      if (inEntry) s.styleFlags |= kStyleAdditive;
      return;
    case kCwSbasedon:
      if (inEntry && parameter_ != kBasedOnNothing) s.basedOn = parameter_;
      return;
    case kCwSnext:
      if (inEntry) s.nextStyle = parameter_;
      return;
    default:
      return;
  }
}
