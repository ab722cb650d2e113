// CFImport::CurrentBlock and GetBlockTextPos inline, for the token loop, which asks for the
// position in the block several times a token.
#pragma once
#include <cstdint>

#include "common/error.h"
#include "reader/import.h"

namespace block_access {

// What CFImport::CurrentBlock answers, with the same check.
inline CFTextBlock& CurrentBlock(CFImport& im) {
  if (im.blockList_ == nullptr || im.blockIndex_ >= im.blockList_->size()) ThrowFilterError(FilterErrorCode::Internal);
  return (*im.blockList_)[im.blockIndex_];
}

// What CFImport::GetBlockTextPos answers.
inline uint32_t TextPos(CFImport& im) { return CurrentBlock(im).TextLength(); }

}  // namespace block_access
