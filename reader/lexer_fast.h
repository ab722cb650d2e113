// The common case of CFImport::GetChar inline, for the lexer and the token loop, which ask for a
// character several times a token: a pushed-back character, one plain byte that is neither the
// end, a backslash nor a line break, or the backslash that starts a control word. Everything else
// takes GetChar itself.
#pragma once
#include <array>
#include <cstdint>

#include "reader/import.h"
#include "reader/lexer.h"

namespace lexer_fast {

// The bytes that GetChar has no work for: they are characters of their own.
constexpr std::array<bool, 256> MakePlainBytes() {
  std::array<bool, 256> plain{};
  for (uint32_t b = 0; b < 256; ++b) plain[b] = b != 0 && b != '\\' && b != '\n' && b != '\r';
  return plain;
}
inline constexpr std::array<bool, 256> kPlainByte = MakePlainBytes();

// The bytes after a backslash that make it the start of a control word or symbol: GetChar answers
// kCharControl, which is the backslash's own value, and leaves the byte unread.
constexpr std::array<bool, 256> MakeControlStarts() {
  std::array<bool, 256> starts{};
  for (uint32_t b = 0; b < 256; ++b)
    starts[b] = b != 0 && b != '\n' && b != '\r' && b != '\'' && b != '-' && b != '_' && b != '\\' && b != '{' &&
                b != '}';
  return starts;
}
inline constexpr std::array<bool, 256> kControlStart = MakeControlStarts();

// Whether the byte at in[n] (n < left, the bytes there) reads with GetChar as the one character of
// its own value that takes one byte: a plain byte, or a backslash that starts a control word.
static_assert(kCharControl == '\\', "a backslash that starts a control word reads as its own value");
inline bool IsOneByteChar(const uint8_t* in, uint64_t n, uint64_t left) {
  return kPlainByte[in[n]] || (in[n] == '\\' && n + 1 < left && kControlStart[in[n + 1]]);
}

// What GetChar answers, with the lexer left as GetChar leaves it.
inline uint32_t GetChar(CFImport& im) {
  if (im.pushedBack_) {
    // The end of the input stays pushed back: every later call sees it again.
    if (im.lastChar_ != kCharEnd) im.pushedBack_ = 0;
    return im.lastChar_;
  }
  if (im.readPos_ < im.inputLength_) {
    const uint8_t b = im.inputStart_[im.readPos_];
    if (IsOneByteChar(im.inputStart_ + im.readPos_, 0, im.inputLength_ - im.readPos_)) {
      im.lineBreak_ = 0;
      im.lastCharStart_ = im.readPos_;
      ++im.readPos_;
      im.lastChar_ = b;
      return b;
    }
  }
  return im.GetChar();
}

// What CFImport::SaveLexerMark answers.
inline CFImport::LexerMark SaveLexerMark(const CFImport& im) {
  return CFImport::LexerMark{im.readPos_, im.lastCharStart_, im.lastChar_, im.lineBreak_, im.pushedBack_, im.rawMode_};
}

}  // namespace lexer_fast
