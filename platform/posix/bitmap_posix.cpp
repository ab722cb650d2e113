// Device-dependent bitmaps on POSIX: there is no display device, so the bitmap is taken as the
// device-independent layout of its bits: pixel values of up to 8 bits are colour indexes into the
// standard palette of the depth (black and white; the sixteen colours of the standard 16-colour
// palette; those sixteen, a 6 x 6 x 6 colour cube and 24 greys), wider ones are colours: 9 to 16
// bits 5-5-5 (blue in the lowest bits), 17 to 32 bits blue, green, red in the low three bytes.
#include <cstring>

#include "platform/bitmap.h"

namespace plat {

namespace {

constexpr uint64_t kInfoHeaderSize = 40;

// The standard sixteen colours as 0xRRGGBB.
constexpr uint32_t kSixteenColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

uint32_t PaletteColor(uint32_t depth, uint32_t index) {
  if (depth == 1) return index == 0 ? 0x000000 : 0xFFFFFF;
  if (index < 16) return kSixteenColors[index];
  if (index < 16 + 216) {
    const uint32_t i = index - 16;
    const uint32_t r = (i / 36) * 51, g = (i / 6 % 6) * 51, b = (i % 6) * 51;
    return (r << 16) | (g << 8) | b;
  }
  const uint32_t grey = 8 + (index - 232) * 10;  // 8 to 238
  return (grey << 16) | (grey << 8) | grey;
}

uint64_t PlaneRowBytes(const DeviceBitmapRec& b) { return ((uint64_t(uint32_t(b.width)) * b.bitsPerPixel + 15) / 16) * 2; }

// The value of one plane's pixel: whole bytes little-endian, narrower pixels from the high bits.
uint32_t PlanePixel(const uint8_t* row, uint32_t x, uint32_t bits) {
  if (bits % 8 == 0) {
    const uint8_t* p = row + uint64_t(x) * (bits / 8);
    uint32_t v = 0;
    for (uint32_t i = 0; i < bits / 8; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
  }
  uint32_t v = 0;
  const uint64_t first = uint64_t(x) * bits;
  for (uint32_t i = 0; i < bits; ++i) {
    const uint64_t bit = first + i;
    v = (v << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return v;
}

uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

}  // namespace

uint64_t DeviceBitmapBytes(const DeviceBitmapRec& b) {
  if (b.width < 1 || b.height < 1) return 0;
  return PlaneRowBytes(b) * b.planes * uint32_t(b.height);
}

uint32_t ConvertDeviceBitmap(const DeviceBitmapRec& b, uint8_t* dib, uint64_t dibLength) {
  if (b.width < 1 || b.height < 1 || b.planes == 0 || b.bitsPerPixel == 0 || uint64_t(b.planes) * b.bitsPerPixel > 32)
    return 0;
  if (b.bits == nullptr || DeviceBitmapBytes(b) > b.length || dib == nullptr || dibLength < kInfoHeaderSize) return 0;
  const uint32_t depth = uint32_t(dib[14]) | (uint32_t(dib[15]) << 8);
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return 0;
  const uint32_t total = b.planes * b.bitsPerPixel;
  if (depth < 24 && total > depth) return 0;
  const uint64_t tableEntries = depth == 24 ? 0 : (1ull << depth);
  const uint64_t width = uint32_t(b.width), height = uint32_t(b.height);
  const uint64_t outRow = ((depth * width + 31) / 32) * 4;
  if (kInfoHeaderSize + 4 * tableEntries + outRow * height > dibLength) return 0;

  uint8_t* table = dib + kInfoHeaderSize;
  for (uint64_t i = 0; i < tableEntries; ++i) {
    const uint32_t c = PaletteColor(depth, static_cast<uint32_t>(i));
    table[4 * i + 0] = static_cast<uint8_t>(c);
    table[4 * i + 1] = static_cast<uint8_t>(c >> 8);
    table[4 * i + 2] = static_cast<uint8_t>(c >> 16);
    table[4 * i + 3] = 0;
  }
  uint8_t* rows = table + 4 * tableEntries;
  const uint64_t planeRow = PlaneRowBytes(b);
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* in = b.bits + y * planeRow * b.planes;
    uint8_t* out = rows + (height - 1 - y) * outRow;  // bottom row first
    std::memset(out, 0, static_cast<size_t>(outRow));
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t value = 0;
      for (uint32_t k = 0; k < b.planes; ++k) value |= PlanePixel(in + k * planeRow, x, b.bitsPerPixel) << (k * b.bitsPerPixel);
      if (depth == 24) {
        uint8_t blue, green, red;
        if (total <= 16) {
          blue = static_cast<uint8_t>(Expand5(value & 31));
          green = static_cast<uint8_t>(Expand5((value >> 5) & 31));
          red = static_cast<uint8_t>(Expand5((value >> 10) & 31));
        } else {
          blue = static_cast<uint8_t>(value);
          green = static_cast<uint8_t>(value >> 8);
          red = static_cast<uint8_t>(value >> 16);
        }
        out[3 * x + 0] = blue;
        out[3 * x + 1] = green;
        out[3 * x + 2] = red;
      } else if (depth == 8) {
        out[x] = static_cast<uint8_t>(value);
      } else {
        const uint64_t bit = uint64_t(x) * depth;
        out[bit / 8] |= static_cast<uint8_t>(value << (8 - depth - bit % 8));
      }
    }
  }
  return static_cast<uint32_t>(height);
}

}  // namespace plat
