// The final renumbering of field ids in packed text blocks: ids become dense in order of first use,
// and every text frame (a TextFrameDocument carried by an inline object or a floating object of the
// text-frame kind) numbers its own fields from 1, its own frames again from 1 within it.
#pragma once
#include <cstdint>

namespace field_renumbering {

// Text frames nested deeper than this keep the ids they were read with.
constexpr uint32_t kMaxFrameDepth = 64;

// Renumbers count packed blocks that follow one another from first; nothing is read at or past end.
// A block that does not fit or does not parse throws CFError 1 (the document view's verdict).
void RenumberBlocks(uint8_t* first, const uint8_t* end, uint32_t count);

}  // namespace field_renumbering
