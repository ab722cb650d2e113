// A reference-counted, copy-on-write byte buffer on the private heap.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class CFBuffer {
 public:
  // SetSize modes.
  static constexpr uint32_t kZeroFill = 1;  // bytes cut off or newly available read as zero
  static constexpr uint32_t kClear = 2;     // the content is zeroed
  static constexpr uint32_t kShrink = 4;    // a smaller length reallocates to exactly that length
  static constexpr uint32_t kDiscard = 8;   // the old content is not kept when the block is replaced

  CFBuffer() = default;
  CFBuffer(const CFBuffer& other);
  CFBuffer& operator=(const CFBuffer& other);
  ~CFBuffer() { Release(); }

  // A new block with size bytes after its 8-byte header and a reference count of 1.
  static uint8_t* NewBlock(size_t size);

  // Inline: the reader asks it before every token it writes into its token buffer.
  uint32_t GetRefCount() const {
    return block_ == nullptr ? 0 : std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(block_)).load();
  }
  void Release();
  // Resizes to newLength under mode (in/out: shrinking with zero-fill and discard adds kClear).
  uint8_t* SetSize(uint32_t newLength, uint32_t& mode);
  uint8_t* Resize(uint32_t newLength, uint32_t mode = kZeroFill) { return SetSize(newLength, mode); }

  uint8_t* Data() const { return data_; }
  uint32_t Length() const { return length_; }
  uint32_t Capacity() const { return capacity_; }
  void SetGrowth(uint32_t growth) { growth_ = growth; }

 private:
  uint32_t& RefCount() const;
  uint32_t& Reserved() const;

  uint8_t* data_ = nullptr;
  uint8_t* block_ = nullptr;
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
  uint32_t growth_ = 0;
};
