// The writer's formatting state: the entries of its font table, the paragraph it is writing (kept
// beside the one written before, so that only differences are written), and the list references that
// numbered paragraphs take in order. A run is held as a TextRunRec whose style id is the character
// style's RTF number.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/little_endian.h"
#include "hostdoc/char_format.h"
#include "hostdoc/para_format.h"

// One font of the font table; its "f" number is its position. Two entries are the same font only
// when every field is equal, the face over all 32 units (so faces differing in case are two fonts).
struct ExportFontRec {
  static constexpr uint32_t kFaceUnits = 32;

  char16_t face[kFaceUnits];  // zero-terminated, at most 31 characters, the rest zero
  uint8_t pitchAndFamily;
  uint8_t charset;
  uint32_t codePage;  // of the charset

  bool operator==(const ExportFontRec& o) const {
    return std::memcmp(face, o.face, sizeof face) == 0 && pitchAndFamily == o.pitchAndFamily &&
           charset == o.charset && codePage == o.codePage;
  }
  uint32_t FaceLength() const {
    uint32_t n = 0;
    while (n < kFaceUnits - 1 && face[n] != 0) ++n;
    return n;
  }
};

// A font entry for a face of length units (cut to 31); the code page is set when it is added.
inline ExportFontRec MakeExportFont(const char16_t* face, uint32_t length, uint8_t pitchAndFamily, uint8_t charset) {
  ExportFontRec font;
  std::memset(&font, 0, sizeof font);
  if (length > ExportFontRec::kFaceUnits - 1) length = ExportFontRec::kFaceUnits - 1;
  for (uint32_t i = 0; i < length && face[i] != 0; ++i) font.face[i] = face[i];
  font.pitchAndFamily = pitchAndFamily;
  font.charset = charset;
  return font;
}

// The font of a character format: its UTF-16 face, pitch and family and charset.
ExportFontRec FontOfFormat(const CharFormatRec& format);

// The paragraph being written. The body writer compares it with the previous paragraph's, every
// field, and writes the format only when they differ.
struct ExportParaState {
  // Marks that make a paragraph differ from its predecessor whatever its format; cleared once the
  // format is written.
  static constexpr uint32_t kMarkNewStream = 0x1;  // the first paragraph of a stream
  static constexpr uint32_t kMarkBorder = 0x2;     // every bordered paragraph writes its format
  static constexpr uint32_t kMarkTable = 0x4;      // set by the table writer at cells and rows
  static constexpr uint32_t kMarkRightEdge = 0x8;  // its right-edge stop goes elsewhere than the last one

  ParaFormatRec format;   // both parts; the numbering part only for a numbered paragraph
  uint32_t listOverride;  // "ls"; 0 = not numbered
  uint32_t listLevel;     // "ilvl"
  uint32_t styleNumber;   // "s"; 0 = none
  uint32_t marks;

  bool operator==(const ExportParaState& o) const {
    return format == o.format && listOverride == o.listOverride && listLevel == o.listLevel &&
           styleNumber == o.styleNumber && marks == o.marks;
  }
  // Numbering kind 1 (none) and nothing else in the numbering part.
  void ClearNumbering() {
    std::memset(format.Numbering(), 0, ParaFormatRec::kNumberingSize);
    format.SetNumberingKind(1);
  }
  // The state before any paragraph: single spacing, not numbered.
  static ExportParaState Initial() {
    ExportParaState s;
    std::memset(&s, 0, sizeof s);
    s.format.SetLineSpacing(100);
    s.format.SetNumberingKind(1);
    return s;
  }
};

// The list reference of one numbered paragraph: its override ("ls") and level ("ilvl").
struct ListRefRec {
  uint32_t listOverride;
  uint32_t level;
};
