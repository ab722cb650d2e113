// The body of the host document: every body text block packed and appended to the output block,
// right after its 14-byte header, in the order of the document. Blocks are appended as soon as
// nothing can change them any more, so that a long document is not held whole beside its output;
// the rest (the last blocks, and every block from the first one with shapes on, which must wait for
// the z-order of the whole body) follow at the end.
#include <cstring>

#include "common/error.h"
#include "hostdoc/host_format.h"
#include "platform/global_memory.h"
#include "reader/import.h"

namespace {

// The header counts body blocks in 16 bits, and every offset in the document is a u32.
constexpr uint64_t kMaxBodyBlocks = 0xFFFF;
constexpr uint64_t kMaxDocumentSize = UINT32_MAX;
// The output grows by half of itself at least, so that appending block by block moves it a few
// times only.
constexpr uint64_t kMinOutputGrowth = uint64_t(1) << 20;

// Only a block whose packed form is its final form may go out before the z-order: its shapes and
// frames are placed into its record after packing.
bool PacksAsIs(const CFTextBlock& block) {
  return block.shapeAnchors_.empty() && block.shapes_.empty() && block.shapePictures_.empty() &&
         block.recordSize_ == block.packedSize_;
}

}  // namespace

uint8_t* CFImport::LockOutputRoom(uint64_t size) {
  const uint64_t end = outputSize_ + size;
  if (end > kMaxDocumentSize) ThrowFilterError(FilterErrorCode::Internal);
  if (end > outputRoom_) {
    uint64_t room = outputRoom_ + (outputRoom_ / 2 > kMinOutputGrowth ? outputRoom_ / 2 : kMinOutputGrowth);
    if (room < end) room = end;
    if (room > kMaxDocumentSize) room = kMaxDocumentSize;
    output_.ReAlloc(room, plat::kGmemMoveable);
    outputRoom_ = room;
  }
  return output_.Lock() + outputSize_;
}

void CFImport::AppendPackedBlock(CFTextBlock& block) {
  const bool throughRecord = block.emptyMark_ || !block.shapeAnchors_.empty() || block.recordSize_ != block.packedSize_;
  // Through the block's own record when converting its shapes may change it.
  if (throughRecord) PackTextBlock(block, true);
  const uint64_t size = throughRecord ? block.record_.Length() : block.packedSize_;
  uint8_t* at = LockOutputRoom(size);
  if (throughRecord) {
    if (size != 0) std::memcpy(at, block.record_.Data(), static_cast<size_t>(size));
  } else {
    // Straight into the output. Picture items leave parts of their heads to the zeros they are
    // written over; every other part writes each of its bytes.
    if (!block.pictures_.empty()) std::memset(at, 0, static_cast<size_t>(size));
    WritePackedBlock(block, at);
  }
  outputSize_ += size;
  output_.Unlock();
}

void CFImport::EmitFinishedBodyBlocks(size_t end) {
  while (!bodyStreamStopped_ && bodyBlocksEmitted_ < end) {
    CFTextBlock& block = bodyBlocks_[bodyBlocksEmitted_];
    if (!PacksAsIs(block)) {
      bodyStreamStopped_ = true;
      return;
    }
    AppendPackedBlock(block);
    // The block's memory goes back for the blocks still to come, its text room to the newest.
    FWString& room = bodyBlocks_.back().text_;
    if (room.capacity() < CFTextBlock::kReservedChars && block.text_.capacity() >= CFTextBlock::kReservedChars) {
      room.swap(block.text_);
      room.clear();
    }
    block = CFTextBlock();
    ++bodyBlocksEmitted_;
  }
}

void CFImport::EmitTextBlocks() {
  const size_t count = bodyBlocks_.size();
  if (count > kMaxBodyBlocks) ThrowFilterError(FilterErrorCode::Internal);
  // The blocks already appended hold no shapes: the z-order is the same without them.
  if (count != 0) PrepareZOrder(bodyBlocks_.data() + bodyBlocksEmitted_, bodyBlocks_.data() + count);

  // Room for every block left as sizing saw it, so that the output grows once for the rest of the
  // body and not once per block; a block that came out larger (shapes converted in place) grows it
  // further, and the output is cut to what was written at the end.
  uint64_t room = outputSize_;
  for (size_t i = bodyBlocksEmitted_; i < count; ++i) {
    const CFTextBlock& block = bodyBlocks_[i];
    room += block.recordSize_ > block.packedSize_ ? block.recordSize_ : block.packedSize_;
  }
  if (room > kMaxDocumentSize) ThrowFilterError(FilterErrorCode::Internal);
  // The room is not zero-filled: every byte of it up to the end of the last block is written by the
  // blocks below, and the rest is cut off after them.
  if (room > outputRoom_) {
    output_.ReAlloc(room, plat::kGmemMoveable);
    outputRoom_ = room;
  }

  for (size_t i = bodyBlocksEmitted_; i < count; ++i) {
    CFTextBlock& block = bodyBlocks_[i];
    AppendPackedBlock(block);
    // At most one packed body block exists beside the output.
    block.Clear(false);
  }
  bodyBlocksEmitted_ = count;
  if (outputRoom_ > outputSize_) {
    output_.ReAlloc(outputSize_, plat::kGmemMoveable | plat::kGmemZeroInit);
    outputRoom_ = outputSize_;
  }
  bodyBlocksWritten_ = static_cast<uint32_t>(count);
}
