// The colour table: its words, the reading of its entries and the lookup of a colour by index.
#include "common/control_word_ids.h"
#include "reader/import.h"
#include "reader/lexer.h"

namespace {
constexpr uint32_t kAutoColor = 0xFF000000u;
}  // namespace

void CFImport::HandleColorTableWord() {
  GroupStateRec& s = curState_;
  if (tokenId_ == kCwColortbl) {
    if (s.destination != kCwRtf || (onceOnlyFlags_ & kOnceColorTable) != 0) {
      SkipGroup();
      return;
    }
    onceOnlyFlags_ |= kOnceColorTable;
    colorUnderConstruction_ = kAutoColor;
    s.destination = kCwColortbl;
    s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
    s.textSlot = kSlotDropped;
    return;
  }
  if (s.destination != kCwColortbl) return;
  const uint32_t shift = tokenId_ == kCwRed ? 0 : tokenId_ == kCwGreen ? 8 : 16;
  const uint32_t value = static_cast<uint32_t>(parameter_) & 0xFF;
  // A component makes the entry a real colour: the automatic marker in the top byte goes.
  colorUnderConstruction_ = (colorUnderConstruction_ & 0x00FFFFFFu & ~(0xFFu << shift)) | (value << shift);
}

void CFImport::AddColorTableEntry() {
  for (;;) {
    const uint32_t c = GetChar();
    if (c == ';') {
      colorTable_.push_back(colorUnderConstruction_);
      colorUnderConstruction_ = kAutoColor;
      return;
    }
    if (c == kCharControl || c == '{' || c == '}' || c == kCharEnd) {
      PushBackChar();
      return;
    }
  }
}

uint32_t CFImport::GetColor(int32_t n) const {
  const uint32_t index = static_cast<uint32_t>(n);
  return index < colorTable_.size() ? colorTable_[index] : kAutoColor;
}
