// Device-dependent bitmaps: turning the rows of a bitmap as the display device keeps them into a
// device-independent bitmap (DIB) of a given depth.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// A device-dependent bitmap as CreateBitmap takes it: height rows, top row first, each row of each
// plane padded to 16 bits, the planes of a row one after the other; within a byte the leftmost
// pixel is in the highest bits.
struct DeviceBitmapRec {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t planes = 1;
  uint32_t bitsPerPixel = 1;
  const uint8_t* bits = nullptr;
  size_t length = 0;  // bytes at bits
};

// The bytes the rows of the bitmap take (64-bit: a width and height from input may be absurd).
uint64_t DeviceBitmapBytes(const DeviceBitmapRec& bitmap);

// Fills dib, dibLength bytes that begin with a BITMAPINFOHEADER the caller wrote (size 40, width,
// height, planes 1, its bit count 1, 4, 8 or 24, compression 0), with the colour table (none for 24
// bits) and the rows, bottom row first, each padded to 32 bits: GetDIBits with DIB_RGB_COLORS over
// the bitmap CreateBitmap makes of the bits. Returns the number of rows written, 0 when the bitmap
// cannot be made or read back (the caller then drops the picture). Never reads beyond bitmap.length
// bytes of bits or writes beyond dibLength bytes of dib.
uint32_t ConvertDeviceBitmap(const DeviceBitmapRec& bitmap, uint8_t* dib, uint64_t dibLength);

}  // namespace plat
