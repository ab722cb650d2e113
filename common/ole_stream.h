// The OLE 1.0 stream adapter: the OLE 1.0 bytes of an embedded object travel between an OLE
// conversion call and a byte stream on global memory through the callbacks of an OLE 1.0 stream.
#pragma once
#include <cstdint>

#include "platform/ole_storage.h"

// Holds one byte stream and one reference on it (null: none).
class CFStreamSource {
 public:
  explicit CFStreamSource(plat::ByteStream* stream = nullptr);
  ~CFStreamSource();
  CFStreamSource(const CFStreamSource&) = delete;
  CFStreamSource& operator=(const CFStreamSource&) = delete;

  void SetStream(plat::ByteStream* stream);
  plat::ByteStream* Stream() const { return stream_; }
  // The bytes read (0 without a stream); a failing read throws CFError 4 (3 or 1 as the result
  // maps), S_FALSE included.
  uint32_t Read(void* buffer, uint32_t count);
  // All count bytes or CFError 5; a stream must be held.
  void Write(const void* buffer, uint32_t count);
  uint64_t GetSize();
  // Commits and releases the stream; the holder is empty afterwards, also when the commit throws.
  void Commit();

 private:
  void Drop();
  plat::ByteStream* stream_ = nullptr;
};

// Laid out as an OLE 1.0 stream (its callback table first), followed by the source it serves.
struct CFOleStream {
  plat::Ole1Stream stream;
  CFStreamSource* source;

  explicit CFOleStream(CFStreamSource* s);
  plat::Ole1Stream* AsOle1Stream() { return &stream; }

  // count 0 gives 0 without touching the source; a failing read is thrown, not returned.
  static uint32_t PLAT_OLE_CALLBACK Get(plat::Ole1Stream* stream, void* buffer, uint32_t count);
  // The bytes written: count, or 0 when the write failed in any way.
  static uint32_t PLAT_OLE_CALLBACK Put(plat::Ole1Stream* stream, const void* buffer, uint32_t count);
};
