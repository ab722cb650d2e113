// The final renumbering of field ids in the packed output. Runs carry 16-bit field ids and the
// field records of the same block name them; the reader gave ids from one counter over the whole
// document, and here they become dense, numbered in order of first use by the runs. The map from
// old to new ids is shared by everything walked, while the counter that gives out new ids starts
// again at 0 for each text frame and returns to the outer value after it.
#include "reader/content/field_renumbering.h"

#include "common/heap.h"
#include "common/little_endian.h"
#include "hostdoc/doc_stream.h"
#include "reader/import.h"

namespace {

constexpr uint16_t kTextFrameKind = 0x8007;
constexpr uint64_t kRunSize = 20;
constexpr uint64_t kRunFieldIdOffset = 12;
constexpr uint64_t kFieldHead = 14;
constexpr uint64_t kFieldLengthOffset = 10;
constexpr uint64_t kInlineHead = 20;
constexpr uint64_t kInlineLengthOffset = 16;
constexpr uint64_t kFloatingHead = 60;
constexpr uint64_t kFloatingKindOffset = 4;
constexpr uint64_t kFloatingLengthOffset = 56;
// TextFrameDocument head: u16 version, u16 block count, u32 offset of the first block, ...
constexpr uint64_t kFrameDocHead = 14;

// Size of the record at offset at of a part of length bytes whose records have a head and a u32
// data length inside it; 0 when the record does not fit.
uint64_t SizedRecordAt(const uint8_t* part, uint64_t length, uint64_t at, uint64_t head, uint64_t lengthOffset) {
  if (at > length || length - at < head) return 0;
  const uint64_t size = head + uint64_t(LoadU32(part + at + lengthOffset));
  return size > length - at ? 0 : size;
}

class FieldIdRenumbering {
 public:
  // One u16 per old id (ids are 16-bit in the packed output), and two spare entries.
  FieldIdRenumbering() : map_(size_t(0x10000) + 2, 0) {}

  void Blocks(uint8_t* first, const uint8_t* end, uint32_t count, uint32_t depth) {
    CFDocStream stream;
    const uint8_t* at = first;
    for (uint32_t b = 0; b < count; ++b) {
      stream.Open(at, end);
      const BlockDirectoryRec& d = stream.Directory();
      Runs(const_cast<uint8_t*>(d.runs), d.runCount);
      Records(const_cast<uint8_t*>(d.fields), d.fieldsLength, d.fieldCount);
      InlineFrames(const_cast<uint8_t*>(d.objects), d.objectsLength, d.objectCount, depth);
      FloatingFrames(const_cast<uint8_t*>(d.frames), d.framesLength, d.frameCount, depth);
      at = d.nextBlock;
    }
  }

 private:
  void Runs(uint8_t* runs, uint32_t count) {
    for (uint32_t i = 0; runs != nullptr && i < count; ++i) {
      uint8_t* id = runs + i * kRunSize + kRunFieldIdOffset;
      const uint16_t old = LoadU16(id);
      if (old == 0) continue;
      if (map_[old] == 0 && next_ < 0xFFFF) map_[old] = ++next_;
      StoreU16(id, map_[old]);
    }
  }

  // A record whose id no run carries gets 0.
  void Records(uint8_t* fields, uint64_t length, uint32_t count) {
    uint64_t at = 0;
    for (uint32_t i = 0; fields != nullptr && i < count; ++i) {
      const uint64_t size = SizedRecordAt(fields, length, at, kFieldHead, kFieldLengthOffset);
      if (size == 0) break;
      StoreU16(fields + at, map_[LoadU16(fields + at)]);
      at += size;
    }
  }

  // Objects of a part whose records have a head with a u32 data length; those that isFrame picks
  // hold a text frame's document in their data.
  template <class IsFrame>
  void Frames(uint8_t* part, uint64_t length, uint32_t count, uint64_t head, uint64_t lengthOffset, uint32_t depth,
              IsFrame isFrame) {
    uint64_t at = 0;
    for (uint32_t i = 0; part != nullptr && i < count; ++i) {
      const uint64_t size = SizedRecordAt(part, length, at, head, lengthOffset);
      if (size == 0) break;
      if (isFrame(part + at)) FrameDocument(part + at + head, size - head, depth);
      at += size;
    }
  }

  void InlineFrames(uint8_t* objects, uint64_t length, uint32_t count, uint32_t depth) {
    // The whole leading u32: an object's high kind bits stand in the u16 after its kind.
    Frames(objects, length, count, kInlineHead, kInlineLengthOffset, depth,
           [](const uint8_t* object) { return LoadU32(object) == kTextFrameKind; });
  }

  void FloatingFrames(uint8_t* frames, uint64_t length, uint32_t count, uint32_t depth) {
    Frames(frames, length, count, kFloatingHead, kFloatingLengthOffset, depth,
           [](const uint8_t* frame) { return LoadU16(frame + kFloatingKindOffset) == kTextFrameKind; });
  }

  // The frame's blocks lie inside its data; a head that points outside them is left alone.
  void FrameDocument(uint8_t* doc, uint64_t length, uint32_t depth) {
    if (depth >= field_renumbering::kMaxFrameDepth || length < kFrameDocHead) return;
    const uint16_t count = LoadU16(doc + 2);
    const uint64_t first = LoadU32(doc + 4);
    if (count == 0 || first < kFrameDocHead || first >= length) return;
    const uint16_t outer = next_;
    next_ = 0;
    Blocks(doc + first, doc + length, count, depth + 1);
    next_ = outer;
  }

  FVector<uint16_t> map_;
  uint16_t next_ = 0;
};

}  // namespace

void field_renumbering::RenumberBlocks(uint8_t* first, const uint8_t* end, uint32_t count) {
  if (first == nullptr || count == 0 || first >= end) return;
  FieldIdRenumbering renumbering;
  renumbering.Blocks(first, end, count, 0);
}

// The packed output is edited in place after it is complete; the views are bounded by it.
void CFImport::RenumberFieldIds(uint32_t firstOffset, uint32_t blockCount) {
  if (fieldIdCounter_ == 0 || blockCount == 0) return;
  const bool wasLocked = output_.Locked() != nullptr;
  uint8_t* base = wasLocked ? output_.Locked() : output_.Lock();
  const uint64_t size = output_.Size();
  struct Unlock {
    CFGlobalMem& memory;
    bool keep;
    ~Unlock() {
      if (!keep) memory.Unlock();
    }
  } unlock{output_, wasLocked};
  if (base != nullptr && firstOffset < size)
    field_renumbering::RenumberBlocks(base + firstOffset, base + size, blockCount);
}
