#include "writer/text_escaping.h"

#include <array>

#include "common/control_word_ids.h"

namespace {

constexpr uint32_t kCodePageTextFlag = 0x8000;
constexpr uint32_t kPlainTextFlag = 0x10000;
constexpr uint32_t kEscapeAsciiFlag = 0x2000000;

using EscapeTable = std::array<ByteEscape, 256>;

// In rich text the layout characters become their control words; in plain text there are no control
// words, so they are dropped and the characters special to RTF are written as hexadecimal escapes.
constexpr EscapeTable MakeTable(bool plain) {
  EscapeTable table{};
  for (uint32_t c = 0; c < 256; ++c) {
    ByteEscape e{ByteEscapeKind::Hex, 0};
    if (c < 32) {
      e = {ByteEscapeKind::Drop, 0};
    } else if (c < 128) {
      e = {ByteEscapeKind::Literal, 0};
    }
    table[c] = e;
  }
  if (!plain) {
    table[9] = {ByteEscapeKind::Keyword, kCwTab};
    table[11] = {ByteEscapeKind::Keyword, kCwLine};
    table[12] = {ByteEscapeKind::Keyword, kCwPage};
    table[14] = {ByteEscapeKind::Keyword, kCwColumn};
    table[31] = {ByteEscapeKind::Symbol, kCwSymHyphen};
    table['\\'] = {ByteEscapeKind::Symbol, kCwSymBackslash};
    table['{'] = {ByteEscapeKind::Symbol, kCwSymOpenBrace};
    table['}'] = {ByteEscapeKind::Symbol, kCwSymCloseBrace};
    table[160] = {ByteEscapeKind::Symbol, kCwSymTilde};
  } else {
    table['\\'] = {ByteEscapeKind::Hex, 0};
    table['{'] = {ByteEscapeKind::Hex, 0};
    table['}'] = {ByteEscapeKind::Hex, 0};
  }
  return table;
}

constexpr EscapeTable kRichText = MakeTable(false);
constexpr EscapeTable kPlainText = MakeTable(true);

}  // namespace

ByteEscape EscapeByte(uint8_t c, uint32_t exportFlags) {
  const EscapeTable& table = (exportFlags & (kCodePageTextFlag | kPlainTextFlag)) ? kPlainText : kRichText;
  ByteEscape e = table[c];
  if (e.kind == ByteEscapeKind::Literal && (exportFlags & kEscapeAsciiFlag)) e = {ByteEscapeKind::Hex, 0};
  return e;
}
