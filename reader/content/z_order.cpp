// Z-order: the shapes anchored in a run of blocks and the fixed-position objects get new z values.
// Objects behind the text without wrapping get negative values, all others positive ones, and the
// order inside each class stays as the values gave it (ties in the order they were met).
#include "reader/content/z_order.h"

#include <algorithm>

#include "common/buffer.h"
#include "common/little_endian.h"
#include "reader/content/fixed_objects.h"
#include "reader/import.h"
#include "reader/text_block.h"

namespace {

// Renumbers the z values of shapes and fixed objects. PrepareZOrder gathers the places of the
// fixed objects' values and hands them to NormalizeZOrder, which splits all entries into a front
// and a back list, sorts each by old value and numbers it without gaps. Entries point straight
// into the shapes and the record bytes, so neither may be moved or resized until the last value is
// written. Unmarked back entries end up below zero, marked ones take the lowest positive numbers,
// and the front list follows them.
struct ZEntry {
  int32_t* shapeZ = nullptr;    // a shape's value, or ...
  uint8_t* recordZ = nullptr;   // ... a fixed object's, in its record
  uint32_t key = 0;             // compared as unsigned
  bool marked = false;          // a back entry numbered from 1 upwards (it wraps)

  void Set(int32_t value) const {
    if (shapeZ != nullptr) *shapeZ = value;
    else StoreI32(recordZ, value);
  }
};

// Stability matters because a group's children share one key and must keep their order. Fixed
// objects are listed before shapes, so in the front list they get the lower value on a tie.
void StableSortByKey(FVector<ZEntry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const ZEntry& a, const ZEntry& b) { return a.key < b.key; });
}

int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

}  // namespace

// The pointers reach into the buffers of records and hold only while those are not resized. A
// record is left out when it is no longer than the fixed head, or when its offset is 0 or the
// value would run past the end.
FVector<uint8_t*> z_order::CollectFixedZValues(FVector<CFBuffer>& records) {
  FVector<uint8_t*> places;
  for (CFBuffer& record : records) {
    if (record.Length() <= kFixedHeadSize) continue;
    const FixedObjectView view{record.Data(), record.Length()};
    const uint64_t at = view.ZValueOffset();
    if (at != 0 && at + 4 <= record.Length()) places.push_back(record.Data() + at);
  }
  return places;
}

void CFImport::PrepareZOrder(CFTextBlock* first, CFTextBlock* end) {
  // The body's fixed objects share the body's order; a story's blocks have no part in them.
  const bool body = !bodyBlocks_.empty() && first >= bodyBlocks_.data() && end <= bodyBlocks_.data() + bodyBlocks_.size();
  // Outside the body this stays empty and only shapes are numbered.
  FVector<uint8_t*> fixedZ;
  if (body) fixedZ = z_order::CollectFixedZValues(fixedObjects_);
  NormalizeZOrder(first, end, fixedZ);
}

void CFImport::PrepareZOrder(CFTextBlock* first, CFTextBlock* end, FVector<CFBuffer>& fixedRecords) {
  FVector<uint8_t*> fixedZ = z_order::CollectFixedZValues(fixedRecords);
  NormalizeZOrder(first, end, fixedZ);
}

void CFImport::NormalizeZOrder(CFTextBlock* first, CFTextBlock* end, const FVector<uint8_t*>& fixedZ) {
  FVector<ZEntry> front, back;
  for (uint8_t* place : fixedZ) {
    ZEntry e;
    e.recordZ = place;
    int32_t z = LoadI32(place);
    if (z < 0) {
      // -1 becomes 0 and -5 becomes 4, so of two negative values the one nearer zero sorts first.
      // The complement also works for INT32_MIN, where negation would overflow.
      z = ~z;  // -z - 1
      StoreI32(place, z);
      e.key = static_cast<uint32_t>(z);
      back.push_back(e);
    } else {
      e.key = static_cast<uint32_t>(z);
      front.push_back(e);
    }
  }

  for (CFTextBlock* block = first; block != end; ++block) {
    FVector<CFShape>& shapes = block->shapes_;
    for (ShapeAnchorRec& anchor : block->shapeAnchors_) {
      // Bit 0x1 takes an anchor out of the ordering. It is set below for a number that is 0 or
      // past the list and for a kept shape, so a later pass skips that anchor at once.
      if (anchor.flags & 0x1) continue;
      if (anchor.shapeNumber == 0 || anchor.shapeNumber > shapes.size() ||
          (shapes[anchor.shapeNumber - 1].flags & CFShape::kFlagKept)) {
        anchor.flags |= 0x1;
        continue;
      }
      const size_t index = anchor.shapeNumber - 1;
      CFShape& shape = shapes[index];
      const bool inlineMarked = (shape.flags & CFShape::kFlagPseudoInline) != 0;
      const bool behind = (shape.flags & CFShape::kFlagBehindDocument) != 0;
      // Descendants directly follow their shape with a higher level: for levels 1, 2, 3, 1 and
      // index 0 the range ends at 3.
      size_t descendantsEnd = index + 1;
      while (descendantsEnd < shapes.size() && shapes[descendantsEnd].level > shape.level) ++descendantsEnd;

      // A group gets no entry and keeps its own z. Its descendants that are neither groups nor
      // kept enter with the group's z as their key, so they stay together in the order.
      if (shape.IsGroup()) {
        bool changedTo2 = false, kept3 = false;
        if (shape.wrapMode == 3) {
          if (inlineMarked) {
            shape.wrapMode = 2;
            changedTo2 = true;
          } else {
            kept3 = true;
          }
          if (!behind)
            for (size_t j = index + 1; j < descendantsEnd; ++j) shapes[j].wrapMode = shape.wrapMode;
        }
        for (size_t j = index + 1; j < descendantsEnd; ++j) {
          CFShape& child = shapes[j];
          if (child.IsGroup() || (child.flags & CFShape::kFlagKept)) continue;
          ZEntry e;
          e.shapeZ = &child.z;
          e.key = static_cast<uint32_t>(shape.z);
          if (behind) {
            if (kept3) {
              child.wrapMode = 3;
            } else {
              e.marked = true;
              if (changedTo2) child.wrapMode = 2;
            }
            back.push_back(e);
          } else {
            front.push_back(e);
          }
        }
        continue;
      }
      // An inline-marked text box takes no number and keeps the z it has.
      if (inlineMarked && shape.firstTextBlock != 0) continue;
      ZEntry e;
      e.shapeZ = &shape.z;
      // As an unsigned key a negative z sorts after all others: -1 becomes 0xFFFFFFFF.
      e.key = static_cast<uint32_t>(shape.z);
      if (behind) {
        e.marked = shape.wrapMode != 3;
        back.push_back(e);
      } else {
        front.push_back(e);
      }
    }
  }
  if (front.empty() && back.empty()) return;

  // The counts fix where each numbering starts. Three unmarked and two marked back entries with
  // two front ones give -3, -2, -1, then 1, 2, then 3, 4.
  int64_t marked = 0, unmarked = 0;
  for (const ZEntry& e : back) (e.marked ? marked : unmarked) += 1;
  StableSortByKey(front);
  int64_t next = marked + 1;
  for (const ZEntry& e : front) e.Set(Clamp32(next++));
  StableSortByKey(back);
  int64_t nextMarked = 1, nextUnmarked = -unmarked;
  for (const ZEntry& e : back) e.Set(Clamp32(e.marked ? nextMarked++ : nextUnmarked++));
}
