// The positioned objects of the writer: the position records built from the host's records, and the
// layout a floating object is aligned against.
#pragma once
#include <cstdint>

// What the text offers a floating object at its anchor: the paragraph's indents and the content's
// left and right edges (the cell's, inside a table), in twips.
struct FrameLayoutRec {
  uint32_t position = 0;  // 1-based position in the block open in the stream
  int32_t leftIndent = 0;
  int32_t rightIndent = 0;
  int32_t contentLeft = 0;
  int32_t contentRight = 0;
};

// The position record of a fixed-position object (its 36-byte head r, of which the bytes up to end
// may be read for the extension) and of an inline object (its 20-byte head o and extension record e,
// null when none).
void FillFramePosFromTextFrame(uint8_t* p, const uint8_t* r, const uint8_t* end);
void FillFramePosFromObject(uint8_t* p, const uint8_t* o, const uint8_t* e);
// The rectangle of an object from its position record: left and top move by the wrap distances,
// right and bottom follow from the size (scaled for anything but a text frame).
void GetObjectRect(const uint8_t* framePos, int32_t rect[4]);
