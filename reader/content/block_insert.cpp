// In-place edits of a packed text block. Every edit re-reads the block through the bounded read
// view, so that a position is always taken from the block as it stands, and works on offsets into
// the record buffer (growing the buffer may move it).
#include "reader/content/block_insert.h"

#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/doc_stream.h"
#include "hostdoc/host_format.h"
#include "platform/system_info.h"
#include "reader/text_block.h"

namespace {

// Makes room in a packed text block for a frame record or for an object with its character, and
// updates the counts, lengths and positions that depend on it. OpenLayout turns the parsed
// directory into offsets, the Shift functions move the stored positions, and InsertBytes opens the
// gaps. Within one layout, gaps are opened from the higher offset to the lower, so the offsets
// still to be used stay valid. The callers get a pointer to zeroed space to fill in, and it holds
// only until the buffer next grows.
constexpr uint32_t kMinFrameRecord = 60;
constexpr char16_t kObjectCharacter = 1;
constexpr uint32_t kMaxPosition = 0xFFFE;  // positions and counts are 16 bits; N + 1 stays below

// The parts an edit touches, as offsets from the block's first byte.
struct BlockLayout {
  BlockDirectoryRec dir;
  uint64_t header, runs, runStyles, paraRuns, objects, objectExts, frames, marks;
  uint64_t tables[3];
  uint32_t tableCounts[3];
  uint64_t tableLengths[3];
};

// Offsets are kept instead of the view's pointers, which would dangle once the buffer moves. Parts
// the block lacks are given a place too, because the insert functions use that offset to create
// them.
BlockLayout OpenLayout(const CFBuffer& record) {
  if (record.Data() == nullptr) ThrowFilterError(FilterErrorCode::Internal);
  CFDocStream view;
  const uint8_t* base = record.Data();
  view.Open(base, base + record.Length(), kDocStreamPlaceAbsentParts);
  BlockLayout l;
  l.dir = view.Directory();
  if (l.dir.charWidth != 2) ThrowFilterError(FilterErrorCode::Internal);  // the import writes UTF-16 only
  auto off = [&](const uint8_t* p) -> uint64_t { return static_cast<uint64_t>(p - base); };
  l.header = off(l.dir.header);
  l.runs = off(l.dir.runs);
  l.runStyles = off(l.dir.runStyles);
  l.paraRuns = off(l.dir.paraRuns);
  l.objects = off(l.dir.objects);
  l.objectExts = off(l.dir.objectExts);
  l.frames = off(l.dir.frames);
  l.marks = off(l.dir.sectionMarks);
  l.tables[0] = off(l.dir.tables);
  l.tables[1] = off(l.dir.tables2);
  l.tables[2] = off(l.dir.tables3);
  l.tableCounts[0] = l.dir.tableCount;
  l.tableCounts[1] = l.dir.table2Count;
  l.tableCounts[2] = l.dir.table3Count;
  l.tableLengths[0] = l.dir.tablesLength;
  l.tableLengths[1] = l.dir.table2Length;
  l.tableLengths[2] = l.dir.table3Length;
  return l;
}

// count zero bytes at offset at; the bytes from there on move up.
uint8_t* InsertBytes(CFBuffer& record, uint64_t at, uint64_t count) {
  const uint64_t length = record.Length();
  if (at > length || length + count > UINT32_MAX) ThrowFilterError(FilterErrorCode::Internal);
  uint8_t* d = record.Resize(static_cast<uint32_t>(length + count));
  std::memmove(d + at + count, d + at, static_cast<size_t>(length - at));
  std::memset(d + at, 0, static_cast<size_t>(count));
  return d;
}

// Every insertion behind the header has to be added here. The object character is not, as the text
// is counted by the word at the block's start.
void AddToRestLength(uint8_t* d, const BlockLayout& l, uint64_t bytes) {
  const uint64_t rest = uint64_t(LoadU32(d + l.header + kBlockRestLengthOffset)) + bytes;
  if (rest > UINT32_MAX) ThrowFilterError(FilterErrorCode::Internal);
  StoreU32(d + l.header + kBlockRestLengthOffset, static_cast<uint32_t>(rest));
}

void AddToCount(uint8_t* d, const BlockLayout& l, uint32_t countOffset) {
  const uint32_t count = LoadU16(d + l.header + countOffset) + 1u;
  if (count > 0xFFFF) ThrowFilterError(FilterErrorCode::Internal);
  StoreU16(d + l.header + countOffset, static_cast<uint16_t>(count));
}

// Wraps silently at 0xFFFF; the limit on the character count keeps positions up to N + 1 below
// that.
void Increment16(uint8_t* p) { StoreU16(p, static_cast<uint16_t>(LoadU16(p) + 1)); }

// Character runs: the run that holds the position takes the new character, or a new run does
// when the text ends in a field's run.
void ShiftRuns(CFBuffer& record, const BlockLayout& l, uint32_t position) {
  uint8_t* d = record.Data();
  const uint32_t count = l.dir.runCount;
  uint32_t i = 0;
  for (; i < count; ++i) {
    const uint8_t* run = d + l.runs + uint64_t(kRunPartSize) * i;
    const uint32_t length = LoadU16(run + 4);
    if (length != 0 && uint32_t(LoadU16(run + 2)) + length - 1 >= position) break;
  }
  if (i < count) {
    uint8_t* run = d + l.runs + uint64_t(kRunPartSize) * i;
    Increment16(run + 4);
    for (uint32_t j = i + 1; j < count; ++j) Increment16(d + l.runs + uint64_t(kRunPartSize) * j + 2);
    return;
  }
  const uint64_t lastRun = l.runs + uint64_t(kRunPartSize) * (count - 1);
  // No run reaches the position, so the character is appended. A last run without a field simply
  // grows.
  if (LoadU16(d + lastRun + 12) == 0) {
    Increment16(d + lastRun + 4);
    return;
  }
  // The object character is no part of the field: a copy of the last run without its field.
  uint8_t run[kRunPartSize];
  // Copied to the stack because the insertions below may move the buffer.
  std::memcpy(run, d + lastRun, kRunPartSize);
  StoreU16(run + 2, static_cast<uint16_t>(position));
  StoreU16(run + 4, 1);
  std::memset(run + 12, 0, 4);
  const bool styles = (l.dir.flags & kBlockFlagRunStyles) != 0;
  uint64_t added = kRunPartSize;
  // The styles run parallel to the runs, so the new run needs one at the same index. They are
  // inserted first because they lie behind the runs, whose offset would otherwise be out of date.
  if (styles) {
    uint8_t style[kRunStylePartSize];
    std::memcpy(style, d + l.runStyles + uint64_t(kRunStylePartSize) * (count - 1), kRunStylePartSize);
    d = InsertBytes(record, l.runStyles + uint64_t(kRunStylePartSize) * count, kRunStylePartSize);
    std::memcpy(d + l.runStyles + uint64_t(kRunStylePartSize) * count, style, kRunStylePartSize);
    added += kRunStylePartSize;
  }
  d = InsertBytes(record, l.runs + uint64_t(kRunPartSize) * count, kRunPartSize);
  std::memcpy(d + l.runs + uint64_t(kRunPartSize) * count, run, kRunPartSize);
  AddToRestLength(d, l, added);
  AddToCount(d, l, kBlockRunCountOffset);
}

// Paragraph runs store first and last position. The first run ending at or after the position
// grows and those behind it move: 1..4 and 5..9 with position 4 become 1..5 and 6..10. When
// appending, the last run grows.
void ShiftParaRuns(uint8_t* d, const BlockLayout& l, uint32_t position) {
  const uint32_t count = l.dir.paraRunCount;
  uint32_t i = 0;
  while (i < count && LoadU16(d + l.paraRuns + uint64_t(kParaRunPartSize) * i + 4) < position) ++i;
  if (i == count) {
    Increment16(d + l.paraRuns + uint64_t(kParaRunPartSize) * (count - 1) + 4);
    return;
  }
  Increment16(d + l.paraRuns + uint64_t(kParaRunPartSize) * i + 4);
  for (uint32_t j = i + 1; j < count; ++j) {
    uint8_t* run = d + l.paraRuns + uint64_t(kParaRunPartSize) * j;
    Increment16(run + 2);
    Increment16(run + 4);
  }
}

void ShiftSectionMarks(uint8_t* d, const BlockLayout& l, uint32_t position) {
  if (!(l.dir.flags & kBlockFlagSectionMarks)) return;
  bool found = false;
  for (uint32_t i = 0; i < l.dir.sectionMarkCount; ++i) {
    uint8_t* mark = d + l.marks + uint64_t(kSectionBreakRecSize) * i;
    if (found) {
      Increment16(mark + 2);
      Increment16(mark + 4);
    } else if (LoadU16(mark + 4) >= position) {
      Increment16(mark + 4);
      found = true;
    }
  }
}

// The shapes anchored behind the position move with the text.
void MoveAnchors(CFTextBlock& block, uint32_t position) {
  // Shape numbers count from 1, and 0 means no shape. An anchor exactly at the position can stay
  // in front of the new character; it moves if the shape's layout anchor lies further on or the
  // shape is a pending inline frame. Both positions move together.
  for (ShapeAnchorRec& anchor : block.shapeAnchors_) {
    if ((anchor.flags & 0x1) || anchor.position < position) continue;
    if (anchor.shapeNumber == 0 || anchor.shapeNumber > block.shapes_.size()) continue;
    CFShape& shape = block.shapes_[anchor.shapeNumber - 1];
    const bool pendingInlineFrame = (shape.flags & CFShape::kFlagPseudoInline) && shape.textBlockCount != 0 &&
                                    shape.level == 1 && !(shape.flags & CFShape::kFlagInline);
    if (shape.layoutAnchor > position || pendingInlineFrame) {
      ++anchor.position;
      ++shape.layoutAnchor;
    }
  }
}

}  // namespace

// Returns null for n up to 60 and otherwise n zeroed bytes. An existing frame list is extended at
// its end, and its count sits just before the first record.
uint8_t* ReserveHostParagraphSpace(CFBuffer& record, uint32_t n) {
  if (n <= kMinFrameRecord) return nullptr;
  const BlockLayout l = OpenLayout(record);
  if (l.dir.flags & kBlockFlagFrames) {
    const uint64_t at = l.frames + l.dir.framesLength;
    uint8_t* d = InsertBytes(record, at, n);
    const uint32_t count = LoadU16(d + l.frames - kCountedPartCountSize) + 1u;
    if (count > 0xFFFF) ThrowFilterError(FilterErrorCode::Internal);
    StoreU16(d + l.frames - kCountedPartCountSize, static_cast<uint16_t>(count));
    AddToRestLength(d, l, n);
    return d + at;
  }
  // The first frame also brings the list's count word, so the gap is larger than n and the result
  // points past that word.
  uint8_t* d = InsertBytes(record, l.frames, uint64_t(n) + kCountedPartCountSize);
  AddToRestLength(d, l, uint64_t(n) + kCountedPartCountSize);
  StoreU16(d + l.header + kBlockFlagsOffset, static_cast<uint16_t>(l.dir.flags | kBlockFlagFrames));
  StoreU16(d + l.frames, 1);
  return d + l.frames + kCountedPartCountSize;
}

uint8_t* InsertObjectIntoHostParagraph(CFBuffer& record, uint32_t n, uint32_t position, CFTextBlock& block,
                                       uint16_t value, uint32_t opacity) {
  if (n < kObjectHeadSize) return nullptr;
  // Turns opacity into transparency: 0 gives 255, and 0x10000 or more gives 0.
  const uint32_t t = opacity < 0x10000 ? static_cast<uint32_t>(plat::MulDiv(static_cast<int32_t>(0x10000 - opacity), 255, 0x10000)) : 0;

  BlockLayout l = OpenLayout(record);
  const uint32_t charCount = l.dir.charCount;
  if (charCount >= kMaxPosition) ThrowFilterError(FilterErrorCode::Internal);
  // Positions count from 1. In a text of 10 characters, 50 becomes 11, which appends, and 0
  // becomes 1.
  if (position > charCount) position = charCount + 1;
  if (position == 0) position = 1;
  // The object's item follows the items of the object characters before it.
  uint32_t before = 0;
  // Looks at the characters strictly before the position: for position 4, the indexes 0 to 2.
  for (uint32_t i = 0; i + 1 < position; ++i)
    if (LoadU16(record.Data() + kBlockCountWordSize + 2 * uint64_t(i)) == kObjectCharacter) ++before;
  if (before > l.dir.objectCount) ThrowFilterError(FilterErrorCode::Internal);

  // Positions behind the new character move up by one.
  ShiftRuns(record, l, position);
  // ShiftRuns may have added a run and its style, which moves the later parts, so the earlier
  // offsets cannot be used any more.
  l = OpenLayout(record);
  uint8_t* d = record.Data();
  ShiftParaRuns(d, l, position);
  for (int list = 0; list < 3; ++list)
    if (l.tableCounts[list] != 0) ShiftHostTableCells(d + l.tables[list], l.tableCounts[list], position, l.tableLengths[list]);
  ShiftSectionMarks(d, l, position);

  // The extension record, at the same index as the item.
  if ((l.dir.flags & kBlockFlagObjectExt) || value != 0 || t != 0) {
    uint64_t at = l.objectExts + uint64_t(kObjectExtRecSize) * before;
    if ((l.dir.flags & kBlockFlagObjectExt) && l.dir.objectCount != 0) {
      d = InsertBytes(record, at, kObjectExtRecSize);
      AddToRestLength(d, l, kObjectExtRecSize);
    } else {
      // Without usable records, one is made for every object, old and new, so that indexes match.
      // With two objects and the new one second, three zeroed records arise and only the middle
      // one is filled.
      const uint64_t bytes = uint64_t(kObjectExtRecSize) * (l.dir.objectCount + 1);
      d = InsertBytes(record, l.objectExts, bytes);
      AddToRestLength(d, l, bytes);
      StoreU16(d + l.header + kBlockFlagsOffset, static_cast<uint16_t>(l.dir.flags | kBlockFlagObjectExt));
    }
    StoreU16(d + at + 8, value);
    StoreU16(d + at + 10, static_cast<uint16_t>(t));
  }

  // The item.
  uint64_t at = l.objects;
  // Items vary in size, so the place is found by stepping over each head and its stored length.
  for (uint32_t i = 0; i < before; ++i) at += kObjectHeadSize + uint64_t(LoadU32(d + at + kObjectLengthOffset));
  d = InsertBytes(record, at, n);
  // The stored length leaves out the head, matching the step above.
  StoreU32(d + at + kObjectLengthOffset, n - kObjectHeadSize);
  AddToRestLength(d, l, n);
  AddToCount(d, l, kBlockObjectCountOffset);

  // The character itself.
  const uint64_t charAt = kBlockCountWordSize + 2 * uint64_t(position - 1);
  // Comes last because it shifts everything behind the text, the header included, by two bytes.
  d = InsertBytes(record, charAt, 2);
  StoreU16(d + charAt, kObjectCharacter);
  // The low half holds the new count, which the limit above keeps within 16 bits; the high half is
  // the UTF-16 marker.
  StoreU32(d, (charCount + 1) | (kUtf16TextMarker << 16));

  MoveAnchors(block, position);
  // The item was placed before the character went in, hence the extra 2.
  return d + at + 2;
}

// Walks the tables one after another, each a head with two counts whose product is the number of
// cells, then the cells with first and last position. It stops early if a head or its cells would
// run past length.
void ShiftHostTableCells(uint8_t* list, uint32_t count, uint32_t position, uint64_t length) {
  uint64_t pos = 0;
  for (uint32_t t = 0; t < count; ++t) {
    if (length - pos < kTableHeadSize) return;
    const uint64_t cells = uint64_t(LoadU16(list + pos)) * LoadU16(list + pos + 2);
    uint8_t* cell = list + pos + kTableHeadSize;
    pos += kTableHeadSize;
    if (cells == 0 || (length - pos) / kTableCellSize < cells) return;
    pos += cells * kTableCellSize;
    auto start = [&](uint64_t i) { return cell + i * kTableCellSize; };
    // A table starting behind the position moves as a whole. At equality the character belongs to
    // the first cell, which grows instead.
    if (LoadU16(start(0)) > position) {
      for (uint64_t i = 0; i < cells; ++i) {
        Increment16(start(i));
        Increment16(start(i) + 2);
      }
    } else if (LoadU16(start(cells - 1) + 2) >= position) {
      // The last cell reaches the position, so the search is sure to end. Cells 3..5 and 6..8 with
      // position 5 become 3..6 and 7..9; with position 9 the table stays unchanged.
      uint64_t i = 0;
      while (LoadU16(start(i) + 2) < position) ++i;
      Increment16(start(i) + 2);
      for (++i; i < cells; ++i) {
        Increment16(start(i));
        Increment16(start(i) + 2);
      }
    }
  }
}
