// Fixed-position objects: the records of "qvfixedobj" groups, kept in the list of the story that
// reads them and appended after the body blocks (or written with the section of a header or footer).
#include "reader/content/fixed_objects.h"

#include <cstring>

#include "common/error.h"
#include "platform/global_memory.h"
#include "reader/import.h"

namespace {
// The header counts fixed objects in 16 bits.
constexpr uint64_t kMaxFixedObjects = 0xFFFF;
}  // namespace

bool FixedObjectView::AcceptsKind(uint16_t kind) {
  if (kind < kFixedHostKindLimit) return true;
  for (uint16_t k : kFixedSharedKinds)
    if (kind == k) return true;
  return false;
}

uint64_t FixedObjectView::ZValueOffset() const {
  const uint64_t e = ExtensionSize(), d = DataSize();
  if (e < kFixedMinExtension || e > d || kFixedHeadSize + d > size) return 0;
  return kFixedHeadSize + d - e + kFixedZOffset;
}

void CFImport::ReadFixedObject() {
  PushBackChar();
  ReadFixedObjectData(0);
}

void CFImport::ReadFixedObjectData(uint32_t rawLength) {
  FVector<CFBuffer>& list = storyKind_ == kStoryHeaderFooter && currentHeaderSlot_ >= 0 &&
                                    currentHeaderSlot_ < CFSection::kSlotCount
                                ? CurrentSection().objects[currentHeaderSlot_]
                                : fixedObjects_;
  list.emplace_back();
  const uint32_t length = ReadHexData(list.back(), rawLength);
  if (rawLength != 0) {
    // Raw data are read at their "bin" word; data cut off by the end of the input are skipped.
    if (length == 0) SkipBytes(rawLength);
    SkipGroup();
  }
  tokenId_ = kTokenNothing;

  CFBuffer& record = list.back();
  bool keep = length > kFixedHeadSize;
  if (keep) {
    FixedObjectView view{record.Data(), length};
    // The host walks the records by their data size: a record must hold the bytes it announces,
    // and bytes past them would shift every record after it.
    const uint64_t announced = kFixedHeadSize + uint64_t(view.DataSize());
    keep = FixedObjectView::AcceptsKind(view.Kind()) && announced <= length;
    if (keep && announced < length) record.Resize(static_cast<uint32_t>(announced));
  }
  if (!keep) list.pop_back();
}

uint32_t CFImport::AppendFixedObjects() {
  if (fixedObjects_.empty()) return 0;
  const uint64_t count = fixedObjects_.size() < kMaxFixedObjects ? fixedObjects_.size() : kMaxFixedObjects;
  uint64_t bytes = 0;
  for (uint64_t i = 0; i < count; ++i) bytes += fixedObjects_[i].Length();
  output_.ReAlloc(outputSize_ + bytes, plat::kGmemMoveable | plat::kGmemZeroInit);
  uint8_t* at = output_.Lock() + outputSize_;
  for (uint64_t i = 0; i < count; ++i) {
    const CFBuffer& record = fixedObjects_[i];
    if (record.Length() != 0) std::memcpy(at, record.Data(), record.Length());
    at += record.Length();
  }
  output_.Unlock();
  outputSize_ += bytes;
  fixedObjects_.clear();
  return static_cast<uint32_t>(count);
}
