// 32-bit device-independent bitmaps written as 24-bit ones: RTF readers do not agree on what a 32-bit
// "dibitmap" means, so the writer drops the fourth byte of every pixel (or, for bit-field masks other
// than the plain ones, scales each channel to eight bits).
#include <cstring>

#include "common/little_endian.h"
#include "writer/picture_records.h"

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

// Channel value of a pixel under a mask, scaled to 0..255 and rounded like MulDiv.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  const uint64_t m = mask == 0 ? 1 : mask;
  return static_cast<uint8_t>((uint64_t(pixel & mask) * 255 + m / 2) / m);
}

}  // namespace

bool ConvertDib32To24(CFBuffer& out, const uint8_t* header, uint64_t size) {
  out.Resize(0);
  if (header == nullptr || size < kInfoHeaderSize) return false;
  const uint32_t biSize = LoadU32(header);
  const int32_t width = LoadI32(header + 4);
  const int32_t height = LoadI32(header + 8);
  const uint32_t compression = LoadU32(header + 16);
  const uint32_t colorsUsed = LoadU32(header + 32);
  if (width < 1 || height == 0 || LoadU16(header + 14) != 32) return false;
  if (compression != kRgb && compression != kBitFields) return false;
  if (biSize < kInfoHeaderSize || biSize > size) return false;

  uint64_t pixels = biSize;
  if (compression == kBitFields && biSize == kInfoHeaderSize) pixels += 12;
  const uint64_t colorBytes = compression == kRgb ? 4 * uint64_t(colorsUsed) : 0;
  pixels += colorBytes;
  const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
  const uint64_t sourceRow = 4 * uint64_t(width);
  // Every byte read lies in the DIB: a header or row count that claims more is not converted.
  if (pixels > size || rows > (size - pixels) / sourceRow) return false;
  const uint64_t rowSize = ((24 * uint64_t(width) + 31) / 8) & ~uint64_t(3);
  const uint64_t total = kInfoHeaderSize + colorBytes + rowSize * rows;
  if (total > UINT32_MAX) return false;

  uint8_t* p = out.Resize(static_cast<uint32_t>(total));
  std::memset(p, 0, static_cast<size_t>(total));
  StoreU32(p, kInfoHeaderSize);
  StoreI32(p + 4, width);
  StoreI32(p + 8, height);
  StoreU16(p + 12, LoadU16(header + 12));
  StoreU16(p + 14, 24);
  StoreU32(p + 20, static_cast<uint32_t>(rowSize * rows));
  StoreU32(p + 24, LoadU32(header + 24));
  StoreU32(p + 28, LoadU32(header + 28));
  StoreU32(p + 32, compression == kRgb ? colorsUsed : 0);
  StoreU32(p + 36, LoadU32(header + 36));
  if (colorBytes != 0) std::memcpy(p + kInfoHeaderSize, header + biSize, static_cast<size_t>(colorBytes));

  uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
  if (compression == kBitFields && size >= 52) {
    red = LoadU32(header + 40);
    green = LoadU32(header + 44);
    blue = LoadU32(header + 48);
  }
  const bool masked = red != 0xFF0000 || green != 0xFF00 || blue != 0xFF;
  const uint8_t* source = header + pixels;
  uint8_t* target = p + kInfoHeaderSize + colorBytes;
  for (uint64_t r = 0; r < rows; ++r) {
    const uint8_t* s = source + r * sourceRow;
    uint8_t* t = target + r * rowSize;
    for (int32_t x = 0; x < width; ++x, s += 4, t += 3) {
      if (masked) {
        const uint32_t pixel = LoadU32(s);
        t[0] = Channel(pixel, blue);
        t[1] = Channel(pixel, green);
        t[2] = Channel(pixel, red);
      } else {
        t[0] = s[0];
        t[1] = s[1];
        t[2] = s[2];
      }
    }
  }
  return true;
}
