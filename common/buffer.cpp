/*
 * Copies of a buffer share one heap block, and a change of size gives a buffer its own block only
 * when it has to. The block starts with the reference count and a reserved word, and data_ points
 * just past them. Copying adds a reference, Release drops one, and SetSize either works in place
 * or moves the buffer to a fresh block from NewBlock. Length, capacity and growth belong to each
 * buffer, not to the block, so sharers can differ in them. Writing through Data() does not
 * separate sharers; SetSize with a nonzero length does.
 */
#include "common/buffer.h"

#include <atomic>
#include <cstring>

#include "common/heap.h"

namespace {
constexpr size_t kHeader = 8;

uint32_t& CountOf(uint8_t* block) { return *reinterpret_cast<uint32_t*>(block); }
uint32_t& ReservedOf(uint8_t* block) { return *reinterpret_cast<uint32_t*>(block + 4); }
void AddRef(uint8_t* block) { std::atomic_ref<uint32_t>(CountOf(block)).fetch_add(1); }
}  // namespace

uint8_t* CFBuffer::NewBlock(size_t size) {
  // Without this check a size within 8 of SIZE_MAX would wrap to a tiny allocation.
  if (size > SIZE_MAX - kHeader) throw FilterBadAlloc();
  auto* block = static_cast<uint8_t*>(FilterTryAlloc(size + kHeader, kHeapZeroMemory));
  if (block == nullptr) throw FilterBadAlloc();
  CountOf(block) = 1;
  return block;
}

uint32_t& CFBuffer::RefCount() const { return CountOf(block_); }
uint32_t& CFBuffer::Reserved() const { return ReservedOf(block_); }

CFBuffer::CFBuffer(const CFBuffer& other)
    : data_(other.data_), block_(other.block_), length_(other.length_), capacity_(other.capacity_), growth_(other.growth_) {
  if (block_ != nullptr) AddRef(block_);
}

CFBuffer& CFBuffer::operator=(const CFBuffer& other) {
  if (this == &other) return *this;
  if (other.block_ != nullptr) AddRef(other.block_);  // before releasing: the two may share a block
  Release();
  data_ = other.data_;
  block_ = other.block_;
  length_ = other.length_;
  capacity_ = other.capacity_;
  growth_ = other.growth_;
  return *this;
}

void CFBuffer::Release() {
  // Once the heap is gone the block is not touched; only the fields are reset. growth_ survives
  // either way.
  if (block_ != nullptr && FilterHeapExists()) {
    uint32_t left = std::atomic_ref<uint32_t>(RefCount()).fetch_sub(1) - 1;
    if (static_cast<int32_t>(left) <= 0) FilterFree(block_);
  }
  data_ = nullptr;
  block_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

uint8_t* CFBuffer::SetSize(uint32_t newLength, uint32_t& mode) {
  bool shared = block_ != nullptr && GetRefCount() > 1;
  // A shared block is replaced even when the length stays the same, since the caller may write
  // through the returned pointer.
  if (newLength <= capacity_ && (!shared || newLength == 0)) {
    if (newLength >= length_) {
      // nothing changes in place
    } else if (newLength == 0) {
      Release();
    } else {
      // Mode 9 (zero-fill and discard) becomes 11, and the caller sees the change. Going from 10
      // bytes to 4 then zeroes bytes 4 to 9 below and bytes 0 to 3 at the end.
      if ((mode & kZeroFill) && (mode & kDiscard) && !(mode & kClear)) mode |= kClear;
      if (mode & kShrink) {
        uint8_t* fresh = NewBlock(newLength);
        if (!(mode & (kClear | kDiscard))) {
          std::memcpy(fresh + kHeader, data_, newLength);
          ReservedOf(fresh) = Reserved();
        }
        uint32_t growth = growth_;
        Release();
        growth_ = growth;
        block_ = fresh;
        data_ = fresh + kHeader;
        capacity_ = newLength;
        length_ = newLength;
      } else if (mode & (kZeroFill | kClear)) {
        std::memset(data_ + newLength, 0, length_ - newLength);
      }
    }
  } else {
    // The sum is taken in 64 bits so that it cannot wrap. With capacity 64, growth 28 and a new
    // length of 100, the new capacity is 128; a shared block that is large enough is copied
    // without growth.
    uint64_t wanted = newLength > capacity_ ? uint64_t(newLength) + growth_ : newLength;
    if (wanted > UINT32_MAX) throw FilterBadAlloc();
    uint32_t newCapacity = static_cast<uint32_t>(wanted);
    uint32_t kept = 0;
    if (mode & (kClear | kDiscard)) {
      Release();
    } else {
      kept = length_ < newCapacity ? length_ : newCapacity;
    }
    // If this throws while content is being kept, the buffer still holds its old block; after a
    // discard it is already empty.
    uint8_t* fresh = NewBlock(newCapacity);
    if (block_ != nullptr) {
      std::memcpy(fresh + kHeader, data_, kept);
      ReservedOf(fresh) = Reserved();
      uint32_t growth = growth_;
      Release();
      growth_ = growth;
    }
    block_ = fresh;
    data_ = fresh + kHeader;
    capacity_ = newCapacity;
    length_ = kept;
    // NewBlock zero-fills, so everything after the kept bytes already reads as zero.
  }
  if ((mode & kClear) && length_ != 0 && newLength != 0) std::memset(data_, 0, length_ < newLength ? length_ : newLength);
  length_ = newLength;
  return data_;
}
