// The body of the host document: every body text block packed and appended to the output block,
// right after its 14-byte header, in the order of the document.
#include <cstring>

#include "common/error.h"
#include "common/host_format.h"
#include "platform/global_memory.h"
#include "reader/import.h"

namespace {

// The header counts body blocks in 16 bits, and every offset in the document is a u32.
constexpr uint64_t kMaxBodyBlocks = 0xFFFF;
constexpr uint64_t kMaxDocumentSize = UINT32_MAX;

}  // namespace

void CFImport::EmitTextBlocks() {
  const size_t count = bodyBlocks_.size();
  if (count > kMaxBodyBlocks) ThrowFilterError(FilterErrorCode::Internal);
  if (count != 0) PrepareZOrder(bodyBlocks_.data(), bodyBlocks_.data() + count);

  // Room for every block as sizing saw it, so that the output grows once for the whole body and
  // not once per block; a block that came out larger (shapes converted in place) grows it further,
  // and the output is cut to what was written at the end.
  uint64_t room = outputSize_;
  for (const CFTextBlock& block : bodyBlocks_) room += block.recordSize_ > block.packedSize_ ? block.recordSize_ : block.packedSize_;
  if (room > kMaxDocumentSize) ThrowFilterError(FilterErrorCode::Internal);
  // The room is not zero-filled: every byte of it up to the end of the last block is written by the
  // copies below, and the rest is cut off after them.
  if (room > outputSize_) output_.ReAlloc(room, plat::kGmemMoveable);

  for (CFTextBlock& block : bodyBlocks_) {
    PackTextBlock(block, true);
    const uint64_t size = block.record_.Length();
    const uint64_t end = outputSize_ + size;
    if (end > kMaxDocumentSize) ThrowFilterError(FilterErrorCode::Internal);
    if (end > room) {
      output_.ReAlloc(end, plat::kGmemMoveable);
      room = end;
    }
    uint8_t* base = output_.Lock();
    if (size != 0) std::memcpy(base + outputSize_, block.record_.Data(), static_cast<size_t>(size));
    outputSize_ = end;
    output_.Unlock();
    // At most one packed body block exists beside the output.
    block.Clear(false);
  }
  if (room > outputSize_) output_.ReAlloc(outputSize_, plat::kGmemMoveable | plat::kGmemZeroInit);
  bodyBlocksWritten_ = static_cast<uint32_t>(count);
}
