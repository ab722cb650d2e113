// The symbol words: each stands for one character, handed to the token loop as a "u" token that
// the "uc" skip count leaves alone.
#include "common/control_word_ids.h"
#include "reader/import.h"
#include "reader/symbol_word_chars.h"
#include "reader/token_ids.h"

namespace {

// The control symbols end with their character; words end with a blank that belongs to them.
bool IsControlSymbol(int32_t id) {
  return id == kCwSymHyphen || id == kCwSymBackslash || id == kCwSymUnderscore || id == kCwSymOpenBrace ||
         id == kCwSymCloseBrace || id == kCwSymTilde;
}

}  // namespace

void CFImport::HandleSymbolWord() {
  const int32_t word = tokenId_;
  if (!IsControlSymbol(word)) {
    // The lexer leaves the delimiter of these words to their handler: a blank read without a line
    // break before it is theirs; anything else goes back to the input.
    const uint32_t c = GetChar();
    if (c != ' ' || lineBreak_) {
      PushBackChar();
      lineBreak_ = 0;
    }
  }

  if (word == kCwChpgn) {
    InsertPageNumberField(CurrentPageNumberFormat());
    tokenId_ = kTokenNothing;
    return;
  }
  if (word == kCwPage && (parent_ != nullptr || (curState_.InTable() && !ownWriter_))) {
    // No page breaks inside stories or (from other writers) inside tables.
    tokenId_ = kTokenNothing;
    return;
  }
  for (const SymbolWordCharRec& rec : kSymbolWordChars) {
    if (rec.word == word) {
      SetUnicodeToken(rec.ch, 1);
      return;
    }
  }
  tokenId_ = kTokenNothing;
}
