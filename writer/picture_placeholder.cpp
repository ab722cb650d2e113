// Placeholder pictures: the small metafiles that stand in for a picture the document does not have
// (a control object without a preview, an OLE object whose presentation cannot be read), packaged as
// a position record and picture data so that the picture writer takes them like stored pictures.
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
