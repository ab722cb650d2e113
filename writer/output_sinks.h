// The byte buffers that flushed RTF can go to besides the file and the output block: the header and
// footer capture, the text of a shape, and the field-text copy.
#pragma once
#include <cstdint>

#include "common/buffer.h"

// A growing byte buffer on the private heap that always keeps one zero byte after its text, so the
// text can be read as a NUL-terminated string at any time.
class CFCaptureBuffer {
 public:
  // Appends n bytes, growing the storage (zero-filled) to at least Length() + n + 1 bytes.
  void Append(const uint8_t* data, uint32_t n);
  // Forgets the text; the storage stays.
  void Clear();
  // Replaces the storage with size zero bytes and forgets the text (size 0 releases the storage).
  void Reset(uint32_t size);

  // Null until something was stored.
  const uint8_t* Data() const { return buffer_.Data(); }
  uint32_t Length() const { return length_; }
  // The bytes the storage holds (at least Length() + 1 once anything was appended).
  uint32_t Size() const { return buffer_.Length(); }
  // True when p points into the storage.
  bool Holds(const uint8_t* p) const;
  // The storage itself; a copy shares the block, so it stays readable while this buffer grows.
  const CFBuffer& Storage() const { return buffer_; }

 private:
  CFBuffer buffer_;
  uint32_t length_ = 0;
};
