// The sinks of the output layer: the file, the growing output block and the capture buffers, and
// the flush that chooses between them.
#include "writer/output_sinks.h"

#include <cstdint>
#include <cstring>

#include "common/error.h"
#include "common/heap.h"
#include "platform/files.h"
#include "platform/global_memory.h"
#include "writer/output.h"

namespace {
constexpr uint32_t kBlockFlags = plat::kGmemMoveable | plat::kGmemZeroInit;
// The output block grows without zeros: every byte up to the one behind the text is written.
constexpr uint32_t kGrowthFlags = plat::kGmemMoveable;
// Spare room a growing capture reserves beyond what it needs, so long captures are not copied over
// and over: half of what it holds, within these bounds.
constexpr uint64_t kMinCaptureGrowth = 4096;
constexpr uint64_t kMaxCaptureGrowth = 16u << 20;
}  // namespace

// --- CFCaptureBuffer ---------------------------------------------------------------------------

void CFCaptureBuffer::Append(const uint8_t* data, uint32_t n) {
  if (n == 0) return;
  uint64_t need = uint64_t(length_) + n + 1;
  if (need > UINT32_MAX) throw FilterBadAlloc();
  // A shared block may still be read by whoever shares it (a replay of this very buffer), so it is
  // never written in place.
  if (buffer_.Length() < need || buffer_.GetRefCount() > 1) {
    uint64_t growth = need / 2;
    if (growth < kMinCaptureGrowth) growth = kMinCaptureGrowth;
    if (growth > kMaxCaptureGrowth) growth = kMaxCaptureGrowth;
    if (need + growth > UINT32_MAX) growth = UINT32_MAX - need;
    buffer_.SetGrowth(static_cast<uint32_t>(growth));
    uint64_t size = need > buffer_.Length() ? need : buffer_.Length();
    buffer_.Resize(static_cast<uint32_t>(size), CFBuffer::kZeroFill);
  }
  uint8_t* text = buffer_.Data();
  std::memcpy(text + length_, data, n);
  length_ += n;
  text[length_] = 0;
}

void CFCaptureBuffer::Clear() {
  length_ = 0;
  if (buffer_.GetRefCount() > 1) {
    buffer_.Release();
  } else if (buffer_.Data() != nullptr) {
    buffer_.Data()[0] = 0;
  }
}

void CFCaptureBuffer::Reset(uint32_t size) {
  buffer_.Release();
  length_ = 0;
  if (size != 0) buffer_.Resize(size, CFBuffer::kZeroFill);
}

bool CFCaptureBuffer::Holds(const uint8_t* p) const {
  const uint8_t* data = buffer_.Data();
  if (data == nullptr || p == nullptr) return false;
  auto at = reinterpret_cast<uintptr_t>(p);
  auto first = reinterpret_cast<uintptr_t>(data);
  return at >= first && at - first < buffer_.Capacity();
}

// --- CFOutput: set-up and end -------------------------------------------------------------------

void CFOutput::BeginFileOutput(plat::FileHandle file) {
  file_ = file;
  flags_ |= kFlagFileOutput;
  fieldText_.Reset(kFieldTextFirstSize);
  OpenStaging();
}

void CFOutput::BeginMemoryOutput() {
  outBlock_.Alloc(kBlockStep, kBlockFlags);
  outData_ = outBlock_.Lock();
  capacity_ = kBlockStep;
  delivered_ = 0;
  OpenStaging();
}

plat::GlobalHandle CFOutput::TakeOutputBlock() {
  if (outBlock_.Handle() == nullptr) return nullptr;
  outBlock_.Unlock();
  outData_ = nullptr;
  uint64_t exact = uint64_t(delivered_) + 1;
  if (capacity_ > exact) {
    outBlock_.ReAlloc(exact, kBlockFlags);
    capacity_ = static_cast<uint32_t>(exact);
  }
  return outBlock_.Detach();
}

// --- CFOutput: flushing -------------------------------------------------------------------------

void CFOutput::Flush() {
  if (start_ == nullptr) return;
  uint32_t n = StagedBytes() - pendingSpace_;
  // The last double-byte group can be continued only while its brace is still staged.
  doubleByteGroupEnd_ = 0;
  if (n > 0) {
    if (flags_ & kFlagFieldTextCopy) fieldText_.Append(start_, n);
    if (flags_ & kFlagShapeText) {
      if (shapeText_ == nullptr) ThrowFilterError(FilterErrorCode::Internal);
      shapeText_->Append(start_, n);
    } else if (flags_ & kFlagHeaderFooterCapture) {
      capture_.Append(start_, n);
    } else if (flags_ & kFlagFileOutput) {
      WriteOutFile(start_, n);
    } else {
      AppendOutMem(start_, n);
    }
  }
  write_ = start_;
  if (pendingSpace_) *write_++ = ' ';
}

uint32_t CFOutput::FlushAndTell() {
  KeepSpace();
  Flush();
  if (flags_ & kFlagShapeText) return shapeText_ != nullptr ? shapeText_->Length() : 0;
  return delivered_;
}

// --- CFOutput: the file and the output block ----------------------------------------------------

void CFOutput::WriteOutFile(const uint8_t* data, uint32_t n) {
  // The byte count reported to the caller is 32-bit; output past it cannot be reported truthfully.
  if (uint64_t(delivered_) + n > UINT32_MAX) ThrowFilterError(FilterErrorCode::WriteFailure);
  uint32_t written = 0;
  if (!plat::FileWrite(file_, data, n, written) || written != n) ThrowFilterError(FilterErrorCode::WriteFailure);
  delivered_ += n;
}

void CFOutput::AppendOutMem(const uint8_t* data, uint32_t n) {
  GrowOutMem(uint64_t(n) + 1);  // one zero byte always stays behind the text
  std::memcpy(outData_ + delivered_, data, n);
  delivered_ += n;
  outData_[delivered_] = 0;
}

void CFOutput::GrowOutMem(uint64_t n) {
  uint64_t need = uint64_t(delivered_) + n;
  if (need <= capacity_ && outData_ != nullptr) return;
  uint64_t size = (need + kBlockStep - 1) / kBlockStep * kBlockStep;
  if (size < capacity_) size = capacity_;
  if (size > UINT32_MAX) throw FilterBadAlloc();
  // Until the block is locked again the old address is not to be used, also when the growth fails.
  outData_ = nullptr;
  outBlock_.ReAlloc(size, kGrowthFlags);
  outData_ = outBlock_.Lock();
  capacity_ = static_cast<uint32_t>(size);
}
