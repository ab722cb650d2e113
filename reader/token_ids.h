// Token ids above the control-word ids: what the lexer and the token loop deliver besides words.
#pragma once
#include <cstdint>

constexpr int32_t kTokenOpenBrace = 610;      // "{"
constexpr int32_t kTokenCloseBrace = 611;     // "}"
constexpr int32_t kTokenEndOfInput = 614;
constexpr int32_t kTokenText = 616;           // a run of 8-bit text in the token text
constexpr int32_t kTokenNothing = 620;        // an unrecognised word, dropped text, no destination
constexpr int32_t kTokenUnknownSymbol = 622;  // an unrecognised control symbol
