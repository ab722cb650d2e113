// CFRecordWriter: the cursor through which a record buffer sized in advance is filled. Sizing and
// writing are separate walks over the same block; should they ever disagree, the write that would
// pass the sized end is refused as an internal error instead of landing beyond the buffer.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"

class CFRecordWriter {
 public:
  CFRecordWriter(uint8_t* begin, uint64_t size) : begin_(begin), pos_(begin), left_(size) {}

  // Room for the next bytes, which the caller fills; the cursor moves past them.
  uint8_t* Take(uint64_t bytes) {
    if (bytes > left_) ThrowFilterError(FilterErrorCode::Internal);
    uint8_t* at = pos_;
    pos_ += bytes;
    left_ -= bytes;
    return at;
  }
  void Put(const void* bytes, uint64_t count) {
    uint8_t* at = Take(count);
    if (count != 0) std::memcpy(at, bytes, static_cast<size_t>(count));
  }
  void Zeros(uint64_t count) {
    uint8_t* at = Take(count);
    if (count != 0) std::memset(at, 0, static_cast<size_t>(count));
  }
  void U16(uint16_t v) { StoreU16(Take(2), v); }
  void U32(uint32_t v) { StoreU32(Take(4), v); }

  uint64_t Written() const { return static_cast<uint64_t>(pos_ - begin_); }
  uint64_t Left() const { return left_; }
  // The record must be filled exactly: fewer bytes than sized is the same disagreement.
  void Finish() const {
    if (left_ != 0) ThrowFilterError(FilterErrorCode::Internal);
  }

 private:
  uint8_t* begin_;
  uint8_t* pos_;
  uint64_t left_;
};
