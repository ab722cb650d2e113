// Reading the field records of a packed text block, bounded by the block's field part.
#include "writer/field_records.h"

#include "common/little_endian.h"

// A length of 7 gives 3 units; 0 or 1 gives an empty string.
FWString ExportFieldRec::Units() const {
  FWString units;
  const uint32_t n = length / 2;
  units.resize(n);
  for (uint32_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(LoadU16(data + 2 * uint64_t(i)));
  return units;
}

// On false, neither the record nor the walker has changed, so further calls fail too.
bool FieldRecordWalker::Next(ExportFieldRec& record) {
  if (left_ == 0 || at_ == nullptr) return false;
  const uint64_t room = static_cast<uint64_t>(end_ - at_);
  if (room < ExportFieldRec::kHeadSize) return false;
  const uint32_t length = LoadU32(at_ + 10);
  // The head check above keeps this subtraction from wrapping: with 20 bytes of room, up to 6 data
  // bytes pass.
  if (uint64_t(length) > room - ExportFieldRec::kHeadSize) return false;
  record.record = at_;
  record.id = LoadU16(at_);
  record.type = at_[2];
  record.value = LoadU32(at_ + 6);
  record.length = length;
  record.data = at_ + ExportFieldRec::kHeadSize;
  at_ += ExportFieldRec::kHeadSize + uint64_t(length);
  --left_;
  return true;
}
