// Token ids above the control-word ids: what the lexer and the token loop deliver besides words,
// and the destinations that are no control word.
#pragma once
#include <cstdint>

constexpr int32_t kTokenWordCount = 609;       // the control words have the ids below this
constexpr int32_t kTokenOpenBrace = 610;       // "{" (delivered only inside the style sheet)
constexpr int32_t kTokenCloseBrace = 611;      // "}"
constexpr int32_t kDestFontEntry = 612;        // destination of a font-table entry
constexpr int32_t kDestStyleEntry = 613;       // destination of a style-sheet entry
constexpr int32_t kTokenEndOfInput = 614;      // also set by an end action to end a nested story
constexpr int32_t kTokenText = 616;            // a run of 8-bit text in the token text
constexpr int32_t kTokenPictureAnchor = 617;
constexpr int32_t kTokenPlaceholderPicture = 618;  // picture type of a placeholder metafile
constexpr int32_t kTokenSymbol = 619;          // one symbol character prepared by a handler
constexpr int32_t kTokenNothing = 620;         // an unrecognised word, dropped text, no destination
constexpr int32_t kStyleKindNone = 621;        // style kind of a group that defines no style
constexpr int32_t kTokenUnknownSymbol = 622;   // an unrecognised control symbol
constexpr int32_t kTokenIdCount = 624;         // entries of the keyword handler table
