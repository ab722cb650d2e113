// How one byte of 8-bit text is written in RTF, in the writer's three text modes: rich text, plain
// text (field instructions, style names, font names: nothing may become a control word there), and
// either of them with printable ASCII escaped too.
#pragma once
#include <cstdint>

enum class ByteEscapeKind : uint8_t {
  Drop,     // nothing is written
  Literal,  // the byte itself
  Hex,      // "\'" and the two lower-case hexadecimal digits of the byte
  Keyword,  // the control word `id` with its pending blank ("\tab ")
  Symbol,   // the control symbol `id`, with no blank after it ("\{")
};

struct ByteEscape {
  ByteEscapeKind kind;
  uint16_t id;  // a control-word id for Keyword and Symbol, else 0
};

// The escape of byte c under the ExportFlags bits: 0x8000 (code-page text) or 0x10000 (plain text)
// select the plain table; 0x2000000 turns printable ASCII into hexadecimal escapes.
ByteEscape EscapeByte(uint8_t c, uint32_t exportFlags);
