// The stream walk: every pass of the writer reads the text of the document in one fixed order, the
// blocks of each text frame first, then the header and footer stories of every section, then the body
// blocks; and the anchored objects of the block being read.
#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "writer/export.h"

namespace {

// The containers' range error: an index that the host document should have kept in range.
[[noreturn]] void OutOfRange() { ThrowFilterError(FilterErrorCode::Internal); }

}  // namespace

uint32_t CFExport::BodyBlockCount() const { return LoadU16(docHeader_ + kDocBlockCountOffset); }

void CFExport::BeginStreamWalk() {
  framesToWalk_ = textFrameCount_;
  currentFrame_ = 0;
  frameBlock_ = 0;
  frameLastBlock_ = false;
  nextBodyBlock_ = nullptr;
}

void CFExport::BeginBodyWalk() {
  framesToWalk_ = 0;
  currentFrame_ = 0;
  nextBodyBlock_ = inputData_ + LoadU32(docHeader_ + kDocFirstBlockOffset);
}

void CFExport::NextStream(uint32_t* blockCounter, uint32_t* slot, uint32_t* section, uint32_t flags) {
  const uint32_t options = (flags & 0x2) ? kDocStreamCopyNames : 0;

  // 1. The text frames, each block of each frame.
  if (framesToWalk_ != 0) {
    if (currentFrame_ != 0 && !frameLastBlock_) {
      const CFExpObject& frame = anchoredObjects_[currentFrame_ - 1];
      ++frameBlock_;
      stream_.Open(nullptr, nullptr, options);
      frameLastBlock_ = frameBlock_ + 1 >= frame.blockCount;
      return;
    }
    size_t next = 0;
    if (currentFrame_ != 0) {
      next = currentFrame_;  // past the frame whose last block was read
      --framesToWalk_;
    }
    while (framesToWalk_ != 0 && next < anchoredObjects_.size() &&
           anchoredObjects_[next].kind != kObjectKindTextFrame)
      ++next;
    if (framesToWalk_ != 0 && next < anchoredObjects_.size()) {
      const CFExpObject& frame = anchoredObjects_[next];
      currentFrame_ = static_cast<uint32_t>(next + 1);
      currentObject_ = currentFrame_;
      frameBlock_ = 0;
      frameLastBlock_ = frame.blockCount <= 1;
      stream_.Open(frame.firstBlock, InputEnd(), options);
      return;
    }
    // No frame is left (or fewer frames were found than counted): the frames are done.
    framesToWalk_ = 0;
    currentFrame_ = 0;
  }

  // 2. The headers and footers of every section, slots 1 to 6.
  if (*slot != 0) {
    if (*section == 0) ThrowFilterError(FilterErrorCode::Internal);
    for (uint32_t s = *section; s <= sectionCount_; ++s) {
      if (s > sectionTable_.size()) OutOfRange();
      for (uint32_t k = *slot; k <= kSectionSlots; ++k) {
        const ExportSlotRec& entry = sectionTable_[s - 1].slots[k - 1];
        *slot = k + 1;
        if (entry.block != nullptr) {
          *section = s;
          // The program's own empty story lies outside the host document.
          const uint8_t* end = entry.block == EmptyPackedBlock.data() ? entry.block + kEmptyPackedBlockSize : InputEnd();
          stream_.Open(entry.block, end, options);
          return;
        }
      }
      *slot = 1;
    }
    *slot = 0;
    *section = 0;
    *blockCounter = 1;
    stream_.Open(inputData_ + LoadU32(docHeader_ + kDocFirstBlockOffset), InputEnd(), options);
    nextBodyBlock_ = stream_.Directory().nextBlock;
    return;
  }

  // 3. The body, block after block. The walk keeps its own place: whoever reads another block in the
  // stream view between two body blocks does not move it.
  ++*blockCounter;
  stream_.Open(nextBodyBlock_, InputEnd(), options);
  nextBodyBlock_ = stream_.Directory().nextBlock;
}

uint32_t CFExport::FirstAnchoredObject() {
  const uint8_t* block = stream_.Directory().block;
  for (size_t i = 0; i < anchoredObjects_.size(); ++i) {
    if (anchoredObjects_[i].block == block) {
      currentObject_ = static_cast<uint32_t>(i + 1);
      return anchoredObjects_[i].textPos;
    }
  }
  currentObject_ = 0;
  return 0;
}

uint32_t CFExport::NextAnchoredObject() {
  if (currentObject_ == 0 || currentObject_ > anchoredObjects_.size()) return 0;
  const uint8_t* block = anchoredObjects_[currentObject_ - 1].block;
  for (size_t i = currentObject_; i < anchoredObjects_.size(); ++i) {
    if (anchoredObjects_[i].block == block) {
      currentObject_ = static_cast<uint32_t>(i + 1);
      return anchoredObjects_[i].textPos;
    }
  }
  return 0;
}
