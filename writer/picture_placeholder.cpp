// Placeholder pictures: the small metafiles that stand in for a picture the document does not have
// (a control object without a preview, an OLE object whose presentation cannot be read), packaged as
// a position record and picture data so that the picture writer takes them like stored pictures; and
// the metafile that draws an OLE object's cached bitmap when its cache holds no metafile.
#include <cstring>

#include "common/little_endian.h"
#include "platform/system_info.h"
#include "writer/picture_records.h"

namespace {

constexpr uint32_t kPlaceableSize = 22;
constexpr uint32_t kPlaceholderMetafileSize = 76;
constexpr uint32_t kTwipsPerInch = 1440;
constexpr uint32_t kHundredthMmPerInch = 2540;

// METAHEADER: a memory metafile of the given size in words and largest record.
void PutMetaHeader(uint8_t* p, uint32_t sizeWords, uint32_t largestRecord) {
  StoreU16(p + 0, 1);
  StoreU16(p + 2, 9);
  StoreU16(p + 4, 0x0300);
  StoreU32(p + 6, sizeWords);
  StoreU16(p + 10, 0);
  StoreU32(p + 12, largestRecord);
  StoreU16(p + 16, 0);
}

// A record of three u16 parameters or fewer: size in words, function, parameters.
void PutRecord(uint8_t* p, uint32_t sizeWords, uint16_t function) {
  StoreU32(p, sizeWords);
  StoreU16(p + 4, function);
}

// The window origin (0, 0) and extent (width, height).
void PutWindow(uint8_t* p, uint16_t width, uint16_t height) {
  PutRecord(p, 5, 0x020B);
  StoreU16(p + 6, 0);
  StoreU16(p + 8, 0);
  PutRecord(p + 10, 5, 0x020C);
  StoreU16(p + 16, height);
  StoreU16(p + 18, width);
}

// A position record with the picture data's PictureInfoRec; the placeable header in front of the
// metafile at 108 keeps its key and checksum 0, which the picture writer never reads.
void PutPictureHead(uint8_t* p, int32_t width, int32_t height, uint16_t scaleX, uint16_t scaleY, uint32_t dataBytes) {
  StoreU16(p + kPosKind, 0x8000);
  StoreI32(p + kPosWidth, width);
  StoreI32(p + kPosHeight, height);
  StoreU16(p + kPosScaleX, scaleX);
  StoreU16(p + kPosScaleY, scaleY);
  StoreU32(p + kPosDataLength, dataBytes);
  uint8_t* pic = p + kPlaceholderPictureOffset;
  StoreU16(pic + kPicRecordType, kPicTypeCurrent);
  StoreU32(pic + kPicDataBytes, dataBytes);
  StoreU16(pic + kPicScaleX, scaleX);
  StoreU16(pic + kPicScaleY, scaleY);
  std::memcpy(pic + kPicExtension, "wmf", 3);
}

}  // namespace

namespace fltexp {

void MakeRectangleMetafile(CFBuffer& buffer, uint16_t width, uint16_t height) {
  uint8_t* p = buffer.Resize(58);
  std::memset(p, 0, 58);
  PutMetaHeader(p, 29, 7);
  PutWindow(p + 18, width, height);
  PutRecord(p + 38, 7, 0x041B);
  StoreU16(p + 44, height);
  StoreU16(p + 46, width);
  PutRecord(p + 52, 3, 0);
}

void MakeFilledMetafile(CFBuffer& buffer, uint16_t width, uint16_t height, uint32_t color) {
  uint8_t* p = buffer.Resize(kPlaceholderMetafileSize);
  std::memset(p, 0, kPlaceholderMetafileSize);
  PutMetaHeader(p, 38, 11);
  PutWindow(p + 18, width, height);
  PutRecord(p + 38, 5, 0x0201);
  StoreU32(p + 44, color);
  PutRecord(p + 48, 11, 0x0A32);
  StoreU16(p + 58, 2);  // opaque; the string is empty
  StoreU16(p + 64, width);
  StoreU16(p + 66, height);
  PutRecord(p + 70, 3, 0);
}

}  // namespace fltexp

namespace {

constexpr uint32_t kDibInfoHeaderSize = 40;
constexpr uint32_t kDibRgb = 0;
constexpr uint32_t kDibRle8 = 1;
constexpr uint32_t kDibRle4 = 2;
constexpr uint32_t kDibBitFields = 3;
constexpr int64_t kMetaCoordinateMax = 32767;  // the records hold 16-bit coordinates
constexpr uint32_t kStretchDibFixed = 28;      // META_STRETCHDIB before its DIB
constexpr uint32_t kColorOnColor = 3;
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint16_t kDibRgbColors = 0;

// The bytes of a packed DIB that a drawing of it reads (header, colour entries or masks, bits), or
// 0 when the DIB is not one we can draw or claims more than size bytes.
uint64_t DibDrawnBytes(const uint8_t* dib, uint64_t size, int32_t& width, int32_t& rows) {
  if (dib == nullptr || size < kDibInfoHeaderSize) return 0;
  const uint32_t biSize = LoadU32(dib);
  const int32_t biWidth = LoadI32(dib + 4);
  const int32_t biHeight = LoadI32(dib + 8);
  const uint16_t bitCount = LoadU16(dib + 14);
  const uint32_t compression = LoadU32(dib + 16);
  const uint32_t sizeImage = LoadU32(dib + 20);
  const uint32_t colorsUsed = LoadU32(dib + 32);
  if (biSize < kDibInfoHeaderSize || biSize > size || biWidth <= 0 || biHeight == 0) return 0;
  const int64_t height = biHeight < 0 ? -int64_t(biHeight) : int64_t(biHeight);
  if (biWidth > kMetaCoordinateMax || height > kMetaCoordinateMax) return 0;

  bool known = false;
  switch (compression) {
    case kDibRgb:
      known = bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
              bitCount == 32;
      break;
    case kDibBitFields:
      known = bitCount == 16 || bitCount == 32;
      break;
    case kDibRle8:
      known = bitCount == 8;
      break;
    case kDibRle4:
      known = bitCount == 4;
      break;
  }
  if (!known) return 0;

  // The bits follow the entries the header announces: biClrUsed of them when it is set (up to the
  // full palette of 1 to 8 bits), the three masks of a bit-field DIB with the plain header.
  uint64_t colorBytes = 0;
  if (bitCount <= 8) {
    const uint64_t full = uint64_t(1) << bitCount;
    colorBytes = 4 * (colorsUsed >= 1 && colorsUsed <= full ? colorsUsed : full);
  } else if (compression == kDibRgb) {
    colorBytes = 4 * uint64_t(colorsUsed);
  } else if (biSize == kDibInfoHeaderSize) {
    colorBytes = 12;
  }
  uint64_t bits = 0;
  if (compression == kDibRle8 || compression == kDibRle4) {
    bits = sizeImage;
    if (bits == 0) return 0;
  } else {
    bits = (uint64_t(biWidth) * bitCount + 31) / 32 * 4 * uint64_t(height);
  }
  if (colorBytes > size - biSize || bits > size - biSize - colorBytes) return 0;
  width = biWidth;
  rows = static_cast<int32_t>(height);
  return biSize + colorBytes + bits;
}

}  // namespace

uint32_t MakeMetafileFromObjectDib(const uint8_t* dib, uint64_t size, CFBuffer& buffer) {
  buffer.Resize(0);
  int32_t width = 0, height = 0;
  const uint64_t dibBytes = DibDrawnBytes(dib, size, width, height);
  if (dibBytes == 0) return 0;
  // Header, window origin and extent, stretch mode, the bitmap record (its DIB padded to a word),
  // the end record.
  const uint64_t stretchBytes = kStretchDibFixed + dibBytes + (dibBytes & 1);
  const uint64_t total = 18 + 20 + 8 + stretchBytes + 6;
  if (total > UINT32_MAX) return 0;
  const uint32_t stretchWords = static_cast<uint32_t>(stretchBytes / 2);

  uint8_t* p = buffer.Resize(static_cast<uint32_t>(total));
  std::memset(p, 0, static_cast<size_t>(total));
  PutMetaHeader(p, static_cast<uint32_t>(total / 2), stretchWords);
  PutWindow(p + 18, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
  PutRecord(p + 38, 4, 0x0107);
  StoreU16(p + 44, kColorOnColor);
  // META_STRETCHDIB keeps the call's arguments last to first: raster operation, colour usage, the
  // source rectangle (height, width, y, x), the destination rectangle, then the DIB.
  uint8_t* r = p + 46;
  PutRecord(r, stretchWords, 0x0F43);
  StoreU32(r + 6, kSrcCopy);
  StoreU16(r + 10, kDibRgbColors);
  StoreU16(r + 12, static_cast<uint16_t>(height));
  StoreU16(r + 14, static_cast<uint16_t>(width));
  StoreU16(r + 20, static_cast<uint16_t>(height));
  StoreU16(r + 22, static_cast<uint16_t>(width));
  std::memcpy(r + kStretchDibFixed, dib, static_cast<size_t>(dibBytes));
  PutRecord(r + stretchBytes, 3, 0);
  return static_cast<uint32_t>(total);
}

void MakePlaceholderPicture(CFBuffer& buffer, uint32_t color, int32_t width, int32_t height, uint16_t scaleX,
                            uint16_t scaleY) {
  CFBuffer metafile;
  fltexp::MakeFilledMetafile(metafile, static_cast<uint16_t>(width), static_cast<uint16_t>(height), color);
  uint8_t* p = buffer.Resize(kPlaceholderSize);
  std::memset(p, 0, kPlaceholderSize);
  PutPictureHead(p, width, height, scaleX, scaleY, kPicBytes + kPlaceableSize + kPlaceholderMetafileSize);
  uint8_t* header = p + kPlaceholderPictureOffset + kPicBytes;
  StoreI16(header + 10, static_cast<int16_t>(width));
  StoreI16(header + 12, static_cast<int16_t>(height));
  StoreU16(header + 14, kTwipsPerInch);
  std::memcpy(p + 108, metafile.Data(), kPlaceholderMetafileSize);
}

void MakePresentationPicture(CFBuffer& buffer, const uint8_t* positionRecord, const uint8_t* metafile, uint32_t m) {
  const uint64_t total = 108 + uint64_t(m);
  uint8_t* p = buffer.Resize(static_cast<uint32_t>(total));
  std::memset(p, 0, static_cast<size_t>(total));
  const int32_t width = LoadI32(positionRecord + kPosWidth);
  const int32_t height = LoadI32(positionRecord + kPosHeight);
  PutPictureHead(p, width, height, LoadU16(positionRecord + kPosScaleX), LoadU16(positionRecord + kPosScaleY),
                 m + kPicBytes + kPlaceableSize);
  StoreU16(p + kPosName, LoadU16(positionRecord + kPosName));
  StoreI16(p + 96, static_cast<int16_t>(plat::MulDiv(width, kHundredthMmPerInch, kTwipsPerInch)));
  StoreI16(p + 98, static_cast<int16_t>(plat::MulDiv(height, kHundredthMmPerInch, kTwipsPerInch)));
  StoreU16(p + 100, kHundredthMmPerInch);
  if (m != 0) std::memcpy(p + 108, metafile, m);
}
