/*
 * Plays RTF fragments into an import context one character at a time, standing in for the token
 * loop. Control words run their handlers, braces push and pop curState_ on stateStack_, and other
 * characters are read as colour entries or text. A Run call replaces only the input, so
 * formatting, open groups and body_ carry over into the next fragment.
 */
#include "tests/support/format_driver.h"

#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "platform/types.h"
#include "reader/keyword_handlers.h"
#include "reader/lexer.h"
#include "reader/token_ids.h"

namespace {

CFImport* NewMainContext() {
  return FilterNew<CFImport>(nullptr, plat::InvalidFileHandle(), nullptr, nullptr, nullptr, 0u);
}

void EnterBody(CFImport& im) {
  im.ResetFormattingDefaults(im.defaultState_);
  // Set before the copy below, because an unmatched closing brace falls back to defaultState_ and
  // must still land in the body.
  im.defaultState_.destination = kCwRtf;
  im.curState_ = im.defaultState_;
  im.stateStack_.clear();
  // The document's outer group is open, as after "{\rtf1".
  im.stateStack_.push_back(im.curState_);
}

}  // namespace

FormatDriver::FormatDriver() : context_(NewMainContext()) {
  EnterBody(*context_);
  context_->OpenTextForTests(nullptr, 0);
  context_->StartTextBlock();
}

FormatDriver::FormatDriver(int nestedKind) : parent_(NewMainContext()) {
  EnterBody(*parent_);
  // The nested context is created from the parent, and parent_ is declared first so that it is
  // destroyed last.
  context_.reset(FilterNew<CFImport>(parent_.get(), nestedKind));
  EnterBody(*context_);
  context_->OpenTextForTests(nullptr, 0);
}

void FormatDriver::Run(const std::string& rtf) {
  CFImport& im = *context_;
  input_ = rtf;
  im.OpenTextForTests(reinterpret_cast<const uint8_t*>(input_.data()), input_.size());
  for (;;) {
    const uint32_t c = im.GetChar();
    if (c == kCharEnd) return;
    if (c == kCharControl) {
      im.tokenSubId_ = 0;
      im.ReadControlWord();
      im.ReadParameter();
      // Ids outside the table and words with a null entry are skipped without an error.
      if (im.tokenId_ >= 0 && im.tokenId_ < kTokenIdCount) {
        KeywordHandler handler = KeywordHandlerTable[static_cast<size_t>(im.tokenId_)];
        if (handler != nullptr) (im.*handler)();
      }
      const std::u16string u = UnicodeToken();
      if (!u.empty()) body_ += u;
      continue;
    }
    if (c == '{') {
      im.stateStack_.push_back(im.curState_);
      // The saved outer state keeps its value. In "{\pntxtb a{b}c}" the inner brace thus finishes
      // nothing and the outer one runs EndPnTextBefore.
      im.curState_.destinationToFinish = 0;
      continue;
    }
    if (c == '}') {
      // Finishing runs before the pop, while curState_ is still that of the closing group.
      switch (im.curState_.destinationToFinish) {
        case kDestFontEntry:
          im.FinishFontEntry();
          break;
        case kCwPntxtb:
          im.EndPnTextBefore();
          break;
        case kCwPntxta:
          im.EndPnTextAfter();
          break;
        default:
          break;
      }
      if (im.stateStack_.empty()) {
        im.curState_ = im.defaultState_;
      } else {
        im.curState_ = im.stateStack_.back();
        im.stateStack_.pop_back();
      }
      continue;
    }
    // The character just taken belongs to the entry or text, so the reader below has to see it
    // again.
    im.PushBackChar();
    if (im.curState_.destination == kCwColortbl) {
      im.AddColorTableEntry();
      continue;
    }
    im.ReadText();
    if (im.tokenId_ != kTokenText) continue;
    // 8-bit text as Latin-1: enough for the fragments of the tests.
    FWString* slot = im.curState_.textSlot != 0 ? &im.textSlots_[im.curState_.textSlot] : nullptr;
    const char* text = reinterpret_cast<const char*>(im.tokenBuffer_.Data());
    for (uint32_t i = 0; i < im.textLength_; ++i) {
      // Going through unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
      const char16_t ch = static_cast<unsigned char>(text[i]);
      if (slot != nullptr)
        slot->push_back(ch);
      else
        body_.push_back(ch);
    }
  }
}

std::u16string FormatDriver::UnicodeToken() const {
  const CFImport& im = *context_;
  std::u16string out;
  if (im.tokenId_ != kCwU) return out;
  const uint8_t* text = im.tokenBuffer_.Data();
  // Only whole byte pairs are read: a length of 5 gives at most two units.
  for (uint32_t i = 0; 2 * i + 1 < im.tokenBuffer_.Length(); ++i) {
    const char16_t unit = LoadU16(text + 2 * i);
    if (unit == 0) break;
    out.push_back(unit);
  }
  return out;
}

std::string DescribeTabs(const ParaFormatRec& format) {
  std::string out;
  uint32_t n = 0;
  // The index is tested first, so a full table ends the loop without reading a stop past it.
  while (n < ParaFormatRec::kTabStops && format.TabPosition(n) != ParaFormatRec::kNoTabPosition) {
    if (n != 0) out += ' ';
    out += std::to_string(format.TabKind(n)) + "@" + std::to_string(format.TabPosition(n));
    ++n;
  }
  // Everything after the end marker must be end markers of kind 1.
  for (uint32_t i = n; i < ParaFormatRec::kTabStops; ++i)
    if (format.TabKind(i) != 1 || format.TabPosition(i) != ParaFormatRec::kNoTabPosition) out += " !";
  return out + "|" + std::to_string(n);
}
