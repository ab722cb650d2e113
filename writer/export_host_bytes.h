// A bounded view of the host document for the writer's readers: offsets are 64-bit and every read is
// checked against the bytes really there. A read past them is malformed input, CFError 1.
#pragma once
#include <cstdint>

#include "common/error.h"
#include "common/little_endian.h"

class HostBytes {
 public:
  HostBytes(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

  const uint8_t* Data() const { return data_; }
  uint64_t Size() const { return size_; }
  const uint8_t* End() const { return data_ + size_; }

  bool Has(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  void Require(uint64_t offset, uint64_t bytes) const {
    if (!Has(offset, bytes)) ThrowFilterError(FilterErrorCode::BadInput);
  }
  const uint8_t* At(uint64_t offset) const {
    Require(offset, 0);
    return data_ + offset;
  }
  uint16_t U16(uint64_t offset) const {
    Require(offset, 2);
    return LoadU16(data_ + offset);
  }
  uint32_t U32(uint64_t offset) const {
    Require(offset, 4);
    return LoadU32(data_ + offset);
  }
  // The offset of a pointer into the view (which must lie inside it or at its end).
  uint64_t OffsetOf(const uint8_t* p) const {
    auto at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(data_);
    if (at < base || at - base > size_) ThrowFilterError(FilterErrorCode::BadInput);
    return at - base;
  }

 private:
  const uint8_t* data_;
  uint64_t size_;
};
