// The records the picture and object writers read: the 60-byte position record every writer of a
// picture or object is given (the layout of a floating frame's head), the picture data behind an item
// head (PictureInfoRec and what follows), the control-object data and the fixed-object record, and the
// placeholder pictures that stand in for a missing preview.
#pragma once
#include <cstdint>

#include "common/buffer.h"

// FramePosRec.
constexpr uint32_t kPosKind = 4;          // u16
constexpr uint32_t kPosWrapKind = 6;      // u16
constexpr uint32_t kPosAnchor = 8;        // u16
constexpr uint32_t kPosX = 10;            // i32
constexpr uint32_t kPosY = 14;            // i32
constexpr uint32_t kPosWidth = 18;        // i32
constexpr uint32_t kPosHeight = 22;       // i32
constexpr uint32_t kPosScaleX = 26;       // u16
constexpr uint32_t kPosScaleY = 28;       // u16
constexpr uint32_t kPosFlags = 30;        // u16
constexpr uint32_t kPosWrapLeft = 32;     // i16, then top, right, bottom
constexpr uint32_t kPosName = 44;         // u16
constexpr uint32_t kPosZ = 46;            // i32
constexpr uint32_t kPosTransparency = 50;  // u16
constexpr uint32_t kPosDataLength = 56;   // u32

// PictureInfoRec and the picture data behind it.
constexpr uint32_t kPicInfoSize = 24;
constexpr uint32_t kPicRecordType = 2;    // u16: 220 (120 accepted)
constexpr uint32_t kPicDataBytes = 4;     // u32, the record included
constexpr uint32_t kPicScaleX = 8;        // u16
constexpr uint32_t kPicScaleY = 10;       // u16
constexpr uint32_t kPicNameLength = 16;   // u16: a linked picture's ANSI name length
constexpr uint32_t kPicNameExtra = 18;    // i16: bytes after the name and its two zero bytes
constexpr uint32_t kPicExtension = 20;    // 3 ASCII characters
constexpr uint32_t kPicBytes = 26;        // where the embedded picture begins
constexpr uint16_t kPicTypeCurrent = 220;
constexpr uint16_t kPicTypeOlder = 120;

// ControlObjectDataRec.
constexpr uint32_t kControlVersion = 0;     // u32
constexpr uint32_t kControlHeaderSize = 4;  // u32 h
constexpr uint32_t kControlXmlSize = 8;     // u32 x
constexpr uint32_t kControlMinSize = 16;
// A preview that would end within this many bytes of the data's end is no preview.
constexpr uint32_t kControlPreviewTail = 24;

// HostObjectKind values of control objects.
constexpr uint32_t kObjectKindChart = 0x8009;
constexpr uint32_t kObjectKindNetControl = 0x8010;
constexpr uint32_t kObjectKindPageTextFrame = 0x8008;

// The placeholder picture: a position record and picture data in one buffer.
constexpr uint32_t kPlaceholderSize = 108 + 76;
constexpr uint32_t kPlaceholderPictureOffset = 60;
constexpr uint32_t kWhite = 0xFFFFFF;

namespace fltexp {

// Windows metafiles of a rectangle (58 bytes) and of a rectangle filled with a colour (76 bytes).
void MakeRectangleMetafile(CFBuffer& buffer, uint16_t width, uint16_t height);
void MakeFilledMetafile(CFBuffer& buffer, uint16_t width, uint16_t height, uint32_t color);

}  // namespace fltexp

// A position record followed by the picture data of a metafile filled with the colour; the picture
// data begin at kPlaceholderPictureOffset.
void MakePlaceholderPicture(CFBuffer& buffer, uint32_t color, int32_t width, int32_t height, uint16_t scaleX,
                            uint16_t scaleY);
// A presentation metafile of m bytes as a position record and picture data (the layout of the
// placeholder), the size, scales and name number taken from the object's position record.
void MakePresentationPicture(CFBuffer& buffer, const uint8_t* positionRecord, const uint8_t* metafile, uint32_t m);

// A metafile that draws the packed DIB of size bytes (as the clipboard holds one) at its own size:
// window origin and extent, stretch mode COLORONCOLOR and one META_STRETCHDIB record. Returns the
// metafile's byte count, 0 (buffer empty) when the DIB cannot be drawn or claims more than size bytes.
uint32_t MakeMetafileFromObjectDib(const uint8_t* dib, uint64_t size, CFBuffer& buffer);

// A 32-bit DIB as a 24-bit one: a new BITMAPINFOHEADER, the colour entries of an uncompressed DIB,
// then the rows. size bounds what header and pixels may read; false (out empty) for anything else.
bool ConvertDib32To24(CFBuffer& out, const uint8_t* header, uint64_t size);
