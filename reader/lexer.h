// Character codes of the lexer (CFImport::GetChar) and the hexadecimal digit helper.
#pragma once
#include <cstdint>

// GetChar returns 0 at the end of the input, 1 to 255 for a byte, and these codes for the rest.
// A text run keeps the low 8 bits of every code.
constexpr uint32_t kCharEnd = 0;
constexpr uint32_t kCharControl = 92;            // a backslash that begins a control word or symbol
constexpr uint32_t kCharEscapedByte = 256;       // "\'hh": 256 + the byte
constexpr uint32_t kCharParagraphMark = 522;     // a backslash before a line break
constexpr uint32_t kCharOptionalHyphen = 543;    // "\-": 0x1F in text
constexpr uint32_t kCharNonBreakingHyphen = 557; // "\_": "-" in text
constexpr uint32_t kCharEscapedBackslash = 604;  // "\\"
constexpr uint32_t kCharEscapedOpenBrace = 635;  // "\{"
constexpr uint32_t kCharEscapedCloseBrace = 637; // "\}"

// 0 to 15 for "0" to "9", "A" to "F" and "a" to "f"; -1 for any other byte.
int32_t GetHexDigitValue(uint32_t byte);
