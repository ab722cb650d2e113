// The encoding words: the document's character set and code page, the default font, Unicode
// characters and their skip count, and the "upr"/"ud" pair that carries Unicode alternatives.
#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "reader/import.h"
#include "reader/token_ids.h"

namespace {
constexpr uint32_t kTokenBufferSize = 20000;
}  // namespace

void CFImport::SetUnicodeToken(char16_t ch, int32_t subId) {
  // A buffer that is long enough is still resized while others share it, before the character is
  // written into it.
  if (tokenBuffer_.Length() < kTokenBufferSize || tokenBuffer_.GetRefCount() > 1)
    tokenBuffer_.Resize(kTokenBufferSize, CFBuffer::kZeroFill);
  uint8_t* text = tokenBuffer_.Data();
  StoreU16(text, ch);
  StoreU16(text + 2, 0);
  tokenId_ = kCwU;
  tokenSubId_ = subId;
}

void CFImport::HandleEncodingWord() {
  GroupStateRec& s = curState_;
  // The three move together: the document's code page is what FinishFontEntry falls back on for
  // fonts that tell nothing of their own.
  auto setCodePages = [this](uint32_t codePage) {
    curState_.codePage = codePage;
    defaultState_.codePage = codePage;
    documentCodePage_ = codePage;
  };
  switch (tokenId_) {
    case kCwRtf:
    case kCwPwd:
      if (parent_ != nullptr) {
        SkipGroup();
        return;
      }
      if (!stateStack_.empty()) {
        s.destination = kCwRtf;
        s.stateFlags &= ~(kStateDropText | kStateCollectText);
        s.textSlot = kSlotBody;
        if (bodyBlocksWritten_ != 0 || GetBlockTextPos() != 0) ResetNumbering(1);
      }
      setCodePages(ansiCodePage_);
      return;
    case kCwAnsicpg: {
      int64_t n = parameter_;
      // Code pages above 32767 can arrive as negative 16-bit numbers: -535 becomes 65001, which
      // must still pass IsSupportedCodePage.
      if (n < 0 && n >= -32768) n += 65536;
      if (n >= 0 && IsSupportedCodePage(static_cast<uint32_t>(n))) setCodePages(static_cast<uint32_t>(n));
      return;
    }
    case kCwMac:
      if (IsSupportedCodePage(kCodePageMac)) setCodePages(kCodePageMac);
      return;
    case kCwPc:
      setCodePages(437);
      return;
    case kCwPca:
      setCodePages(850);
      return;
    case kCwDeff:
      // The first "deff" wins. The flag also tells FinishFontEntry that defaultFontNumber_ was
      // really given.
      if ((contextFlags_ & kContextDefaultFont) != 0) return;
      defaultFontNumber_ = static_cast<uint32_t>(parameter_);
      contextFlags_ |= kContextDefaultFont;
      return;
    case kCwU:
      // The mask undoes a negative parameter: -3913 becomes 61623. A token with sub-id 1 is left
      // as it stands.
      if (tokenSubId_ != 1) SetUnicodeToken(static_cast<char16_t>(static_cast<uint32_t>(parameter_) & 0xFFFF), 0);
      return;
    case kCwUc:
      s.unicodeSkip = parameter_ >= 1 ? static_cast<uint32_t>(parameter_) : 0;
      return;
    case kCwUpr:
      // Remembers where the text was going so that "ud" can resume there, and clears kOnceUd so
      // that this "upr" may have one "ud" of its own.
      s.savedDestination = s.destination;
      s.destination = kCwUpr;
      s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
      onceOnlyFlags_ &= ~kOnceUd;
      return;
    case kCwUd:
      if (s.destination != kCwUpr || (onceOnlyFlags_ & kOnceUd) != 0) {
        SkipGroup();
        return;
      }
      onceOnlyFlags_ |= kOnceUd;
      // The Unicode text of "ud" takes the place of the 8-bit text of "upr".
      s.destination = s.savedDestination;
      s.stateFlags &= ~kStateDropText;
      // "upr" cleared the collect flag, so text bound for a slot other than the body needs it set
      // again.
      if (s.textSlot != kSlotBody) s.stateFlags |= kStateCollectText;
      return;
    default:
      return;
  }
}
