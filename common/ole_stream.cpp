// The OLE 1.0 stream adapter and the byte source behind it.
#include "common/ole_stream.h"

#include <cstddef>

#include "common/error.h"

namespace {
const plat::Ole1StreamTable kOleStreamTable = {&CFOleStream::Get, &CFOleStream::Put};

CFOleStream* Adapter(plat::Ole1Stream* stream) {
  // The callbacks receive only the address of the inner stream member; the cast back to the
  // adapter holds because that member lies at offset 0.
  static_assert(offsetof(CFOleStream, stream) == 0, "the OLE 1.0 stream layout comes first");
  return reinterpret_cast<CFOleStream*>(stream);
}
}  // namespace

// Takes a reference of its own, so the caller keeps and must still release the one it came with.
CFStreamSource::CFStreamSource(plat::ByteStream* stream) : stream_(stream) {
  if (stream_ != nullptr) plat::StreamAddRef(stream_);
}

CFStreamSource::~CFStreamSource() { Drop(); }

void CFStreamSource::Drop() {
  if (stream_ != nullptr) plat::StreamRelease(stream_);
  stream_ = nullptr;
}

void CFStreamSource::SetStream(plat::ByteStream* stream) {
  Drop();
  stream_ = stream;
  if (stream_ != nullptr) plat::StreamAddRef(stream_);
}

uint32_t CFStreamSource::Read(void* buffer, uint32_t count) {
  if (count == 0 || stream_ == nullptr) return 0;
  uint32_t read = 0;
  const int32_t result = plat::StreamRead(stream_, buffer, count, &read);
  if (result != plat::kOleOk) ThrowHResultError(result, FilterErrorCode::ReadFailure);
  return read;
}

void CFStreamSource::Write(const void* buffer, uint32_t count) {
  if (count == 0) return;
  if (stream_ == nullptr) ThrowFilterError(FilterErrorCode::WriteFailure);
  uint32_t written = 0;
  const int32_t result = plat::StreamWrite(stream_, buffer, count, &written);
  if (result != plat::kOleOk) ThrowHResultError(result, FilterErrorCode::WriteFailure);
  // A write that reports success but stores fewer bytes also throws, so a normal return means that
  // all count bytes were taken.
  if (written < count) ThrowFilterError(FilterErrorCode::WriteFailure);
}

uint64_t CFStreamSource::GetSize() {
  if (stream_ == nullptr) return 0;
  uint64_t size = 0;
  const int32_t result = plat::StreamSize(stream_, &size);
  if (result != plat::kOleOk) ThrowHResultError(result, FilterErrorCode::Internal);
  return size;
}

void CFStreamSource::Commit() {
  if (stream_ == nullptr) return;
  // The result is kept until the stream has been released, so a failing commit throws from an
  // already empty holder and a second Commit returns at once.
  const int32_t result = plat::StreamCommit(stream_);
  Drop();
  if (result != plat::kOleOk) ThrowHResultError(result, FilterErrorCode::WriteFailure);
}

// The source is borrowed: the adapter never deletes it, and it must outlive the callbacks made
// through this stream.
CFOleStream::CFOleStream(CFStreamSource* s) : stream{&kOleStreamTable}, source(s) {}

uint32_t PLAT_OLE_CALLBACK CFOleStream::Get(plat::Ole1Stream* stream, void* buffer, uint32_t count) {
  if (count == 0) return 0;
  return Adapter(stream)->source->Read(buffer, count);
}

uint32_t PLAT_OLE_CALLBACK CFOleStream::Put(plat::Ole1Stream* stream, const void* buffer, uint32_t count) {
  if (count == 0) return 0;
  // No exception leaves this callback. Write either takes everything or throws, so the answer is
  // count or 0, never a partial number.
  try {
    Adapter(stream)->source->Write(buffer, count);
    return count;
  } catch (...) {
    return 0;
  }
}
