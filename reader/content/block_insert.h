// In-place edits of a packed text block: room for a floating record in its 0x40 part, and an
// inline object inserted as an object character with its item (and extension record), every
// position behind it moving up by one.
#pragma once
#include <cstdint>

#include "common/buffer.h"

class CFTextBlock;

// n zero bytes for a new floating record (HostFrameRec) at the end of the block's 0x40 part, which
// is created when the block has none; null when n is 60 or less. The pointer is valid until the
// buffer changes again.
uint8_t* ReserveHostParagraphSpace(CFBuffer& record, uint32_t n);

// Inserts an object character at the 1-based position (beyond the text: at its end) and a zeroed
// n-byte inline item (20-byte head and data) in its place among the block's items; value and the
// transparency from opacity (16.16, 0x10000 opaque) go into its extension record when it needs
// one. The anchors of block behind the position move along. Returns the new item, whose head and
// data the caller fills; null when n is below the 20-byte head.
uint8_t* InsertObjectIntoHostParagraph(CFBuffer& record, uint32_t n, uint32_t position, CFTextBlock& block,
                                       uint16_t value, uint32_t opacity);

// Moves the cells of count tables (HostTableRec, back to back in length bytes at list) for a
// character inserted at the position.
void ShiftHostTableCells(uint8_t* list, uint32_t count, uint32_t position, uint64_t length);
