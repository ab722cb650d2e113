// Flag words of the import context that the reader core keeps: the context flags, the once-only
// groups and the block flags that a text block takes when it is finished.
#pragma once
#include <cstdint>

// Context flags (CFImport::contextFlags_).
constexpr uint32_t kContextStyleSheet = 0x1;       // the style sheet is being read
constexpr uint32_t kContextReentered = 0x4;        // the body was entered again after the outer group closed
constexpr uint32_t kContextLineBreakEnd = 0x8;     // the paragraph was ended by a line break at the size limit
constexpr uint32_t kContextFontCharset = 0x20;     // "fcharset" was given in the current font entry
constexpr uint32_t kContextDefaultFont = 0x400;    // a default font ("deff") was given

// Once-only groups (CFImport::onceOnlyFlags_): a second group of the kind is skipped.
constexpr uint32_t kOnceColorTable = 0x2;
constexpr uint32_t kOnceFontTable = 0x8;
constexpr uint32_t kOnceGenerator = 0x10;
constexpr uint32_t kOnceInfo = 0x20;
constexpr uint32_t kOnceShapeName = 0x800;
constexpr uint32_t kOnceStyleSheet = 0x1000;
constexpr uint32_t kOnceShapeValueOpen = 0x2000;
constexpr uint32_t kOnceUd = 0x4000;

// Block flags (CFImport::blockFlags_, stored into each finished block).
constexpr uint32_t kBlockWideFaces = 0x1;       // the formats' second parts
constexpr uint32_t kBlockCodePage = 0x2;        // the BlockCodePageRec
constexpr uint32_t kBlockNumbering = 0x4;       // the formats' numbering parts
constexpr uint32_t kBlockRunStyles = 0x8;       // the runs' second parts
constexpr uint32_t kBlockParaStyles = 0x10;     // the paragraph runs' second parts
constexpr uint32_t kBlockSectionBreaks = 0x80;  // section-break marks
constexpr uint32_t kBlockNames = 0x100;         // the block's names
constexpr uint32_t kBlockTables = 0xC00;        // cell formats' second parts and table list 3
constexpr uint32_t kBlockNewMask = 0xF07B;      // what a new block keeps of the flags

// Option bits of the options record that the reader core reads.
constexpr uint32_t kOptionBackColorFields = 0x800;
