// The read view of one packed text block of the host document: a directory of where each part
// of the block stands, its counts and lengths, and the block that follows it in the same list.
//
// The view never copies the block: every pointer of the directory points into the caller's bytes,
// which must stay in place while the view is used. Only 8-bit text is copied, converted to UTF-16.
// The view is told where the caller's bytes end and never reads past that end; a block that does
// not fit, or whose parts run past the block's own length, is malformed input (CFError 1).
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"

// Open options.
constexpr uint32_t kDocStreamCopyNames = 0x1;         // fill the name vector with the block's names
constexpr uint32_t kDocStreamPlaceAbsentParts = 0x2;  // give every absent part the position where it would go

struct BlockDirectoryRec {
  const uint8_t* nextBlock;  // the byte after this block: where the next block of the same list begins
  uint32_t charCount;        // N, text characters without the final 0
  uint32_t restLength;       // the header's length field
  // Counts A to H of the header.
  uint32_t runCount;
  uint32_t charFormatCount;
  uint32_t paraRunCount;
  uint32_t paraFormatCount;
  uint32_t objectCount;
  uint32_t tableCount;  // table list 1
  uint32_t cellFormatCount;
  uint32_t fieldCount;
  uint16_t flags;
  uint32_t codePage;  // code page of 8-bit text; 0 for UTF-16 text and for the system ANSI code page
  // Element counts of the counted optional parts; 0 for an absent part.
  uint32_t table2Count;
  uint32_t frameCount;
  uint32_t sectionMarkCount;
  uint32_t nameCount;
  uint32_t table3Count;
  uint32_t charWidth;    // bytes per character of the block's own text: 2 (UTF-16) or 1 (8-bit)
  uint32_t totalLength;  // bytes from the block's first byte to the end of its last part
  // Byte lengths of the variable parts, each without its u16 count.
  uint32_t objectsLength;  // part E
  uint32_t fieldsLength;   // part H
  uint32_t tablesLength;   // part F
  uint32_t table2Length;
  uint32_t framesLength;
  uint32_t namesLength;
  uint32_t table3Length;
  // Where the parts begin (a counted part: its first element, after the count); null when absent.
  const uint8_t* block;
  const uint8_t* text;  // UTF-16 little-endian units, unaligned; for 8-bit text the converted copy
  const uint8_t* header;
  const uint8_t* runs;         // A
  const uint8_t* charFormats;  // B
  const uint8_t* paraRuns;     // C
  const uint8_t* paraFormats;  // D
  const uint8_t* objects;      // E
  const uint8_t* tables;       // F
  const uint8_t* cellFormats;  // G
  const uint8_t* fields;       // H
  const uint8_t* charFormatFaces;  // 0x1
  const uint8_t* codePageRec;      // 0x2
  const uint8_t* numbering;        // 0x4
  const uint8_t* runStyles;        // 0x8
  const uint8_t* paraRunStyles;    // 0x10
  const uint8_t* tables2;          // 0x20
  const uint8_t* frames;           // 0x40
  const uint8_t* sectionMarks;     // 0x80
  const uint8_t* names;            // 0x100
  const uint8_t* objectExts;       // 0x200
  const uint8_t* cellFormatExts;   // 0x400
  const uint8_t* tables3;          // 0x800
  const uint8_t* text8;            // 8-bit text: the block's own bytes; null for UTF-16 text
};

class CFDocStream {
 public:
  CFDocStream();
  ~CFDocStream();
  CFDocStream(const CFDocStream&) = delete;
  CFDocStream& operator=(const CFDocStream&) = delete;

  // Zeroes the directory (and forgets the end of the caller's bytes).
  void Reset();

  // Opens the block at block, or, when block is null, the block that follows the one opened last.
  // end is the end of the bytes the view may read, for this block and for the blocks that follow
  // it; null keeps the end given before. Throws CFError 1 for a block that is malformed or does
  // not fit, 8-bit text that does not convert to as many characters as its paragraphs cover
  // included. The directory of a failed open is zeroed.
  void Open(const uint8_t* block, const uint8_t* end, uint32_t options = 0);

  const BlockDirectoryRec& Directory() const { return dir_; }
  // The block's names, filled only when the block was opened with kDocStreamCopyNames.
  const FVector<FWString>& Names() const { return names_; }

  // The i-th character of the text (0-based; the final 0 is at index charCount).
  char16_t TextUnit(uint32_t index) const;
  // The text without its final 0.
  FWString Text() const;

 private:
  void OpenChecked(const uint8_t* block, uint32_t options);
  void ConvertText8();

  BlockDirectoryRec dir_;
  CFBuffer text_;
  FVector<FWString> names_;
  const uint8_t* end_ = nullptr;
};
