// An independent walker of whole host documents for the tests. It knows the layout of the format
// (document header, packed text blocks part by part, fixed-position objects, the reserved word, the
// document information, the section records) and nothing else, shares no code or constants with
// the system, and is strict: every block must end exactly where its length field says, the blocks
// exactly at the fixed-object offset, and the last section record exactly at the end of the bytes.
// A walk that cannot go on says where and why.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostdoc {

// Pictures and host object items: one inline object of part E as its head gives it; a picture's
// information record must agree with the head on the data length.
struct WalkedObject {
  size_t offset = 0;        // of the 20-byte head, from the block's start
  uint16_t kind = 0;        // 0x8000 a picture (a first u32 of 0 counts as one), 0x8001 OLE, ...
  uint32_t dataLength = 0;  // the head's N
  uint16_t recordType = 0;  // pictures: 220 (or 120)
  std::string extension;    // pictures: "png", "wmf", ...; empty in the linked and empty forms
};

// Fields reader: a character run's range and field marks (part A), and a field record (part H).
struct WalkedRun {
  uint16_t start = 0, length = 0, fieldId = 0;
  uint8_t fieldFlags = 0, fieldType = 0;
};
struct WalkedField {
  uint16_t id = 0;
  uint8_t type = 0;
  uint32_t value = 0;
  std::vector<uint8_t> data;
};

// Text frames: the TextFrameDocument carried by an inline object (part E, leading u32 0x8007) or a
// floating object (part 0x40, kind 0x8007): its head, its blocks, its document information and its
// closing u16, which must end exactly at the end of the object's data. A frame document that does
// not walk leaves ok false and says why; the block that carries it still walks.
struct WalkedBlock;
struct WalkedTextFrame {
  bool inlineObject = false;  // part E; otherwise part 0x40
  size_t index = 0;           // 0-based, within its part
  size_t offset = 0;          // of the frame document, from the start of the block that carries it
  bool ok = false;
  std::string failure;
  uint16_t blockCount = 0;
  uint32_t firstBlockOffset = 0;
  std::vector<WalkedBlock> blocks;  // offsets from the start of the frame document
};

struct WalkedBlock {
  size_t offset = 0;  // from the start of the bytes the walk was given
  size_t size = 0;    // bytes of the whole block
  uint16_t charCount = 0;
  bool wide = true;        // UTF-16 text; otherwise 8-bit text
  std::u16string text;     // without the final 0; 8-bit text widened byte by byte (no code page)
  std::string text8;       // the bytes of 8-bit text
  uint16_t counts[8] = {};  // A to H
  uint16_t flags = 0;
  uint32_t codePage = 0;  // from the code-page record, when there is one
  // Counts of the counted optional parts (0x20, 0x40, 0x80, 0x100, 0x800); 0 when absent.
  uint16_t table2Count = 0, frameCount = 0, markCount = 0, nameCount = 0, table3Count = 0;
  std::vector<std::u16string> names;
  // Fields reader: the runs of part A and the field records of part H, in order.
  std::vector<WalkedRun> runs;
  std::vector<WalkedField> fields;
  std::vector<WalkedObject> objects;  // pictures and host object items: part E in order
  std::vector<WalkedTextFrame> textFrames;  // text frames: those of part E, then those of part 0x40
  // Drawing-object pictures: the kind of every frame of part 0x40, in order.
  std::vector<uint16_t> frameKinds;
  // Offset and byte length of each part from the block's start: A..H for the main parts
  // (SIZE_MAX for an empty one), flag bit index 0..11 for the optional parts (SIZE_MAX when
  // absent; a counted part starts at its u16 count, which its length includes).
  size_t mainPart[8] = {};
  size_t mainLength[8] = {};
  size_t optionalPart[12] = {};
  size_t optionalLength[12] = {};

  uint16_t runCount() const { return counts[0]; }
  uint16_t charFormatCount() const { return counts[1]; }
  uint16_t paraRunCount() const { return counts[2]; }
  uint16_t paraFormatCount() const { return counts[3]; }
};

struct WalkedSection {
  size_t offset = 0;
  size_t size = 0;
  uint16_t recordFlags = 0;
  // The stories in the order they stand in the record, each with the record flag that selects it.
  std::vector<std::pair<uint16_t, WalkedBlock>> stories;
  uint32_t fixedObjectCount = 0;
};

struct WalkedDocument {
  bool ok = false;
  std::string failure;  // where and why the walk stopped; empty when ok
  uint16_t version = 0;
  uint16_t blockCount = 0;
  uint32_t firstBlockOffset = 0;
  uint16_t fixedObjectCount = 0;
  uint32_t fixedObjectOffset = 0;
  std::vector<WalkedBlock> blocks;
  size_t reservedOffset = 0;  // where the reserved u32 stands
  std::vector<uint8_t> docInfo;
  uint16_t sectionCount = 0;
  std::vector<WalkedSection> sections;
};

// Walks one packed text block at data, which must fit in size bytes. On failure returns false and
// says why in failure; the block's size is then 0.
bool WalkTextBlock(const uint8_t* data, size_t size, WalkedBlock& out, std::string& failure);
// Walks a whole host document of exactly size bytes.
WalkedDocument WalkHostDocument(const uint8_t* data, size_t size);
inline WalkedDocument WalkHostDocument(const std::vector<uint8_t>& bytes) {
  return WalkHostDocument(bytes.data(), bytes.size());
}

}  // namespace hostdoc
