// Device-dependent bitmaps on Windows: the display driver makes and reads back the bitmap.
#include <windows.h>

#include "platform/bitmap.h"

namespace plat {

// Copies a device-dependent bitmap into a DIB through a temporary GDI bitmap and the screen's
// device context. ConvertDeviceBitmap first checks the source length with DeviceBitmapBytes, then
// reads the target depth from the header the caller has filled in. It returns the lines converted,
// 0 on failure.
uint64_t DeviceBitmapBytes(const DeviceBitmapRec& b) {
  if (b.width < 1 || b.height < 1) return 0;
  return ((uint64_t(uint32_t(b.width)) * b.bitsPerPixel + 15) / 16) * 2 * b.planes * uint32_t(b.height);
}

uint32_t ConvertDeviceBitmap(const DeviceBitmapRec& b, uint8_t* dib, uint64_t dibLength) {
  if (b.width < 1 || b.height < 1 || b.bits == nullptr || DeviceBitmapBytes(b) > b.length || dib == nullptr ||
      dibLength < sizeof(BITMAPINFOHEADER))
    return 0;
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(dib);
  const uint32_t depth = info->bmiHeader.biBitCount;
  const uint64_t table = depth == 24 ? 0 : 4ull << depth;
  // DIB rows are padded to four bytes: 10 pixels at 24 bits make 240 bits, so 8 units or 32 bytes
  // a row.
  const uint64_t rows = ((uint64_t(depth) * uint32_t(b.width) + 31) / 32) * 4 * uint32_t(b.height);
  if (depth > 24 || sizeof(BITMAPINFOHEADER) + table + rows > dibLength) return 0;
  HBITMAP bitmap = ::CreateBitmap(b.width, b.height, b.planes, b.bitsPerPixel, b.bits);
  if (bitmap == nullptr) return 0;
  uint32_t lines = 0;
  if (HDC screen = ::GetDC(nullptr)) {
    const int got = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(b.height), dib + sizeof(BITMAPINFOHEADER) + table,
                                info, DIB_RGB_COLORS);
    lines = got > 0 ? static_cast<uint32_t>(got) : 0;
    ::ReleaseDC(nullptr, screen);
  }
  ::DeleteObject(bitmap);
  return lines;
}

}  // namespace plat
