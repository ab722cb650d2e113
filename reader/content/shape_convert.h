// HostFrameRec: a floating object of a packed text block (a picture, an OLE object or a text
// frame), as the 0x40 part of the block holds it behind its u16 count: a 60-byte head, then the
// object's data. The offsets of the head and the values its fields take.
#pragma once
#include <cstdint>

namespace host_frame {

constexpr uint32_t kHeadSize = 60;

constexpr uint32_t kKindOffset = 4;
constexpr uint32_t kWrapOffset = 6;
constexpr uint32_t kAnchorOffset = 8;
constexpr uint32_t kXOffset = 10;
constexpr uint32_t kYOffset = 14;
constexpr uint32_t kWidthOffset = 18;
constexpr uint32_t kHeightOffset = 22;
constexpr uint32_t kScaleXOffset = 26;
constexpr uint32_t kScaleYOffset = 28;
constexpr uint32_t kFlagsOffset = 30;
constexpr uint32_t kWrapDistOffset = 32;  // left, top, right, bottom: four u16
constexpr uint32_t kValueOffset = 44;
constexpr uint32_t kZOffset = 46;
constexpr uint32_t kTransparencyOffset = 50;
constexpr uint32_t kDataLengthOffset = 56;

constexpr uint16_t kKindPicture = 0x8000;
constexpr uint16_t kKindOle = 0x8001;
constexpr uint16_t kKindTextFrame = 0x8007;

// Wrap kinds.
constexpr uint16_t kWrapNone = 1;         // in front of or behind the text
constexpr uint16_t kWrapTopBottom = 2;    // text above and below only
constexpr uint16_t kWrapAround = 3;

// Alignment flags, relative to the column.
constexpr uint32_t kAlignLeft = 0x2;
constexpr uint32_t kAlignRight = 0x4;
constexpr uint32_t kAlignCentre = 0x8;

// The wrap kind of an RTF wrap mode ("shpwr").
inline uint16_t WrapKindOf(uint32_t wrapMode) {
  return wrapMode == 3 ? kWrapNone : wrapMode == 1 ? kWrapTopBottom : kWrapAround;
}

}  // namespace host_frame

class CFShape;

// The head fields that every floating record takes from its shape's layout: wrap kind, anchor,
// the wrap area's place and size, unit scales, alignment, wrap distances, object value and z.
// Values that do not fit their fields are held at the field's bounds.
void FillFrameHead(uint8_t* head, const CFShape& shape, uint16_t value);
