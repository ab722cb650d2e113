// The font table of the import: its entries, the constant tables that clean up font names (the
// special faces, the charset suffixes, the charsets an entry keeps) and the Symbol font's codes.
#pragma once
#include <cstdint>

#include "hostdoc/char_format.h"

// One font of the document's font table. Of the format only charset, pitch and family, weight and
// the UTF-16 face are used.
struct FontEntryRec {
  CharFormatRec format;
  uint32_t number;        // the "f" number
  int32_t codePage;       // "cpg", -1 when not given
  uint8_t charsetInUse;   // the charset a run that selects this font takes
  uint8_t suffixRemoved;  // 1 when a charset suffix was cut from the face name

  // Empty, with no code page given.
  void Clear() {
    format.Clear();
    number = 0;
    codePage = -1;
    charsetInUse = 0;
    suffixRemoved = 0;
  }
};

// ---- Special faces ----

// How a special face changes the charset of its entry.
enum FontFaceCharsetRule : uint8_t {
  kFaceCharsetKeep,
  kFaceCharset128To0,           // a charset of 128 becomes 0
  kFaceCharset204WhenNone,      // 204 when no valid charset was given
  kFaceCharset128UnlessSuffix,  // 128 unless a charset suffix was removed
};

// How a special face changes the face name of its entry.
enum FontFaceNameRule : uint8_t {
  kFaceNameKeep,
  kFaceNamePrefix,  // the matched prefix is spelt as newFace
  kFaceNameWhole,   // the face becomes newFace
};

// Match flags.
constexpr uint8_t kFaceMatchPrefix = 0x1;     // any face that begins with the entry matches
constexpr uint8_t kFaceMatchNumbered = 0x4;   // ... only when what follows is empty, 1-9 or a blank and 1-9

struct SpecialFontFaceRec {
  const char16_t* face;
  uint8_t compareLength;     // units compared; an exact entry counts its terminating zero
  uint8_t matchFlags;
  uint8_t symbolPitch;       // 0: not a symbol font; else the pitch it takes when it has none
  uint8_t pitchAndFamily;    // 0: unchanged; else the pitch and family it takes
  FontFaceCharsetRule charsetRule;
  const char16_t* newFace;
  FontFaceNameRule nameRule;
};

constexpr int32_t kSpecialFontFaceCount = 22;
// Sorted by UTF-16 code units with a to z folded to A to Z.
extern const SpecialFontFaceRec SpecialFontFaces[kSpecialFontFaceCount];

// The index of the special face that face (zero-terminated, at most 31 units) matches, or -1.
int32_t FindSpecialFontFace(const char16_t* face);
// Compares face with entry i as the search does: negative, zero (a match) or positive.
int32_t CompareSpecialFontFace(const char16_t* face, int32_t i);

// ---- Charset suffixes and charsets ----

struct FontCharsetSuffixRec {
  const char16_t* suffix;
  uint8_t length;
  uint8_t charset;  // the charset the suffix implies
};

constexpr int32_t kFontCharsetSuffixCount = 10;
// In the order they are tried.
extern const FontCharsetSuffixRec FontCharsetSuffixes[kFontCharsetSuffixCount];

constexpr int32_t kAcceptedFontCharsetCount = 20;
// The charsets an entry keeps (ascending); 78 becomes 128 and every other value 0.
extern const uint8_t AcceptedFontCharsets[kAcceptedFontCharsetCount];

// The charset an entry keeps for charset.
uint8_t ValidateFontCharset(uint8_t charset);

// ---- The Symbol font ----

struct SymbolFontCharRec {
  char16_t ch;
  uint8_t code;
};

constexpr int32_t kSymbolFontCharCount = 200;
// Ascending by code point.
extern const SymbolFontCharRec SymbolFontChars[kSymbolFontCharCount];

// The code of ch in the Symbol font; 0 when the font does not show it.
uint8_t UnicodeToSymbolChar(char16_t ch);
