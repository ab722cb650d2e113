// CFPicture's own members and the placeholder metafiles.
#include "reader/content/picture.h"

#include <cstring>

#include "common/little_endian.h"

namespace {

constexpr uint32_t kMetaHeaderSize = 18;
constexpr uint32_t kPlaceableHeaderSize = 22;
constexpr uint16_t kMetaSetWindowOrg = 0x020B;
constexpr uint16_t kMetaSetWindowExt = 0x020C;
constexpr uint16_t kMetaRectangle = 0x041B;
constexpr uint16_t kMetaSetBkColor = 0x0201;
constexpr uint16_t kMetaExtTextOut = 0x0A32;

// A metafile of the given size in words, its records written by the caller after the header.
uint8_t* StartMetafile(CFBuffer& buffer, uint32_t bytes, uint32_t largestRecordWords) {
  uint8_t* p = buffer.Resize(bytes, CFBuffer::kClear);
  StoreU16(p + 0, 1);       // in memory
  StoreU16(p + 2, 9);       // header words
  StoreU16(p + 4, 0x0300);  // version
  StoreU32(p + 6, bytes / 2);
  StoreU16(p + 10, 0);  // objects
  StoreU32(p + 12, largestRecordWords);
  StoreU16(p + 16, 0);  // parameters
  return p;
}

// One record: its size in words, its function and its u16 parameters; returns the next record.
uint8_t* PutRecord(uint8_t* p, uint16_t function, std::initializer_list<uint16_t> params) {
  StoreU32(p, 3 + static_cast<uint32_t>(params.size()));
  StoreU16(p + 4, function);
  uint8_t* at = p + 6;
  for (uint16_t v : params) {
    StoreU16(at, v);
    at += 2;
  }
  return at;
}

}  // namespace

void CFPicture::Init() {
  static_cast<PictureFieldsRec&>(*this) = PictureFieldsRec();
  std::memset(extension, 0, sizeof extension);
  nameRef = 0;
  hostSize = 0;
  textPosition = 0;
  flags = 0;
  packedForm = 0;
}

void CFPicture::Reset() {
  name.clear();
  data.Resize(0);
  Init();
}

void CFPicture::SetExtension(const char* three) { std::memcpy(extension, three, 3); }

bool CFPicture::HasExtension(const char* three) const { return std::memcmp(extension, three, 3) == 0; }

void CFPicture::EnsureMetafile() {
  if (type != kPictureWmetafile) return;
  const uint32_t h = (flags & kPicturePlaceableHeader) ? kPlaceableHeaderSize + kMetaHeaderSize : kMetaHeaderSize;
  // The function of the first record after the metafile header.
  if (data.Length() > h + 6 && LoadU16(data.Data() + h + 4) != 0) return;
  flags &= ~kPicturePlaceableHeader;
  typeParam = 8;
  unitsPerInch = 1440;
  MakeRectangleMetafile(data, static_cast<uint16_t>(goalWidth), static_cast<uint16_t>(goalHeight));
}

void MakeRectangleMetafile(CFBuffer& buffer, uint16_t width, uint16_t height) {
  uint8_t* p = StartMetafile(buffer, 58, 7) + kMetaHeaderSize;
  p = PutRecord(p, kMetaSetWindowOrg, {0, 0});
  p = PutRecord(p, kMetaSetWindowExt, {height, width});
  p = PutRecord(p, kMetaRectangle, {height, width, 0, 0});
  PutRecord(p, 0, {});
}

void MakeFilledMetafile(CFBuffer& buffer, uint16_t width, uint16_t height, uint32_t color) {
  uint8_t* p = StartMetafile(buffer, 76, 11) + kMetaHeaderSize;
  p = PutRecord(p, kMetaSetWindowOrg, {0, 0});
  p = PutRecord(p, kMetaSetWindowExt, {height, width});
  p = PutRecord(p, kMetaSetBkColor, {static_cast<uint16_t>(color & 0xFFFF), static_cast<uint16_t>(color >> 16)});
  // Text out at 0, 0 of no characters, opaque, over the whole extent.
  p = PutRecord(p, kMetaExtTextOut, {0, 0, 0, 2, 0, 0, width, height});
  PutRecord(p, 0, {});
}
