// Converting the data of a "pict" group into the form the host keeps, by picture type, and
// completing the sizes the group left out.
#include <cstring>

#include "common/heap.h"
#include "common/little_endian.h"
#include "platform/bitmap.h"
#include "platform/system_info.h"
#include "reader/content/picture.h"

namespace {

constexpr uint32_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kBitmapFileHeaderSize = 14;
// Read as a little-endian 32-bit value from the first four bytes of the data.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kPlaceableHeaderSize = 22;
// Counted into hostSize although the data of the group do not contain these bytes.
constexpr uint32_t kMacPictHeaderSize = 512;
constexpr uint32_t kEmfMinimumSize = 108;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint16_t kMetaStretchDib = 0x0F43;
constexpr uint16_t kMetaSetWindowOrg = 0x020B;
constexpr uint16_t kMetaSetWindowExt = 0x020C;
// Data beyond this would not fit the 32-bit lengths of a host item once its heads are added.
constexpr uint64_t kMaxPictureData = 0x7FFF0000u;

// Saturates instead of wrapping: 12 * 200000000 = 2400000000 becomes 2147483647.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// MulDiv over operands that may not fit its 32-bit arguments: 64-bit, rounded half away from
// zero, -1 on a zero denominator or a result beyond 32 bits (as MulDiv answers).
int32_t MulDivWide(int64_t number, int64_t numerator, int64_t denominator) {
  // Operands that fit go to the platform's MulDiv; the code below serves the rest and must round
  // the same way. 254 * xPels, for instance, leaves 32 bits once xPels exceeds 8454660.
  if (number >= INT32_MIN && number <= INT32_MAX && numerator >= INT32_MIN && numerator <= INT32_MAX &&
      denominator >= INT32_MIN && denominator <= INT32_MAX)
    return plat::MulDiv(static_cast<int32_t>(number), static_cast<int32_t>(numerator), static_cast<int32_t>(denominator));
  if (denominator == 0) return -1;
  // The callers' operands come from 32-bit fields times small constants: the product fits 64 bits.
  const int64_t product = number * numerator;
  // The sign is set aside and the division done on unsigned magnitudes, so adding half the divisor
  // rounds away from zero on both sides: 7 / 2 gives (7 + 1) / 2 = 4, and -7 / 2 gives -4.
  const bool negative = (product < 0) != (denominator < 0);
  const uint64_t p = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
  const uint64_t d = denominator < 0 ? uint64_t(0) - uint64_t(denominator) : uint64_t(denominator);
  const uint64_t q = (p + d / 2) / d;
  if (q > INT32_MAX) return -1;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// Replaces both goals as soon as one is missing, so a given width of 3000 without a height is
// dropped as well. The converters that complete each side separately do not use this.
void DefaultGoals(CFPicture& p, const PictureDefaults& defaults) {
  if (p.goalWidth >= 1 && p.goalHeight >= 1) return;
  p.goalWidth = defaults.width;
  p.goalHeight = defaults.height;
}

// A device-independent bitmap (BITMAPINFOHEADER, colour table, rows).
bool ConvertDib(CFPicture& p, const PictureDefaults& defaults) {
  const uint8_t* d = p.data.Data();
  // Only the 40-byte header form is accepted. The length test comes first and also covers the
  // header fields read below.
  if (p.data.Length() <= kBitmapInfoHeaderSize || LoadU32(d) != kBitmapInfoHeaderSize) {
    DefaultGoals(p, defaults);
    return false;
  }
  const int32_t biWidth = LoadI32(d + 4);
  // Held in 64 bits so that the lowest 32-bit value can be negated.
  const int64_t biHeight = LoadI32(d + 8);
  const int64_t xPels = LoadI32(d + 24), yPels = LoadI32(d + 28);
  p.colorsUsed = LoadU32(d + 32);
  // The bitmap file header's pixel offset follows the colour table, whose size the DIB's own bit
  // count decides, not a "wbmbitspixel" that a DIB group need not give.
  if (LoadU16(d + 14) != 0) p.bitsPerPixel = LoadU16(d + 14);
  if (p.width < 1) p.width = biWidth;
  // A negative height marks a DIB stored top row first. The picture takes its magnitude, -480
  // becoming 480, while the data keep the sign.
  if (p.height < 1) p.height = Clamp32(biHeight < 0 ? -biHeight : biHeight);
  // The resolution is in pixels per metre, and 14400000 / 254 is the number of twips in a metre.
  // 100 pixels at 3780 per metre give 1440000000 / 960120, rounded to 1500. With no resolution a
  // pixel counts as 12 twips.
  if (p.goalWidth < 1) {
    if (p.width > 0)
      p.goalWidth = xPels != 0 ? MulDivWide(14400000, p.width, 254 * xPels) : Clamp32(12 * int64_t(p.width));
    else
      p.goalWidth = defaults.width;
  }
  if (p.goalHeight < 1) {
    if (p.height > 0)
      p.goalHeight = yPels != 0 ? MulDivWide(14400000, p.height, 254 * yPels) : Clamp32(12 * int64_t(p.height));
    else
      p.goalHeight = defaults.height;
  }
  // Tested after the goals are set, so a rejected bitmap still has its place on the page.
  if (p.width < 1 || p.height < 1) return false;
  p.SetExtension("bmp");
  // The file header is counted here but is not part of the data.
  p.hostSize = p.data.Length() + kBitmapFileHeaderSize;
  return true;
}

// Rounds up to a depth the converted bitmap can have: 2 becomes 4, 5 becomes 8, and anything above
// 8 becomes 24, which needs no colour table.
uint32_t DibDepth(uint64_t bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

// A device-dependent bitmap becomes a device-independent one of the nearest depth.
bool ConvertDeviceBitmap(CFPicture& p, const PictureDefaults& defaults) {
  // Both goals are completed before the first check that can fail, at 12 twips a pixel or from the
  // defaults.
  if (p.goalWidth < 1) p.goalWidth = p.width >= 1 ? Clamp32(12 * int64_t(p.width)) : defaults.width;
  if (p.goalHeight < 1) p.goalHeight = p.height >= 1 ? Clamp32(12 * int64_t(p.height)) : defaults.height;
  if (p.width < 1 || p.height < 1) return false;

  plat::DeviceBitmapRec source;
  source.width = p.width;
  source.height = p.height;
  source.planes = p.planes;
  source.bitsPerPixel = p.bitsPerPixel;
  source.bits = p.data.Data();
  source.length = p.data.Length();
  // The rows of every plane must be there: the bitmap is made from the data and nothing else.
  if (p.planes == 0 || p.bitsPerPixel == 0 || uint64_t(p.planes) * p.bitsPerPixel > 32 ||
      plat::DeviceBitmapBytes(source) > source.length) {
    // Too few bytes for the stated size, or an impossible depth: the data are emptied here, before
    // anything reads them as rows.
    p.data.Resize(0);
    return false;
  }
  // Planes and bits per pixel multiply: 4 planes of 1 bit make a depth of 4.
  const uint32_t depth = DibDepth(uint64_t(p.planes) * p.bitsPerPixel);
  // Two to the power of depth entries of 4 bytes: 8 bytes at depth 1, 64 at 4, 1024 at 8.
  const uint64_t table = depth == 24 ? 0 : 4ull << depth;
  // Each row is padded to a multiple of 32 bits. A width of 10 at depth 24 is 240 bits, so (240 +
  // 31) / 32 = 8 units, or 32 bytes.
  const uint64_t rows = ((uint64_t(depth) * uint32_t(p.width) + 31) / 32) * 4 * uint32_t(p.height);
  const uint64_t size = kBitmapInfoHeaderSize + table + rows;

  // The bitmap is made from the data as read; the data then become the converted bitmap.
  CFBuffer read = p.data;
  // A new buffer is assigned instead of resizing the old one, as the source bytes are still needed
  // through read.
  p.data = CFBuffer();
  if (size > kMaxPictureData) return false;
  uint8_t* dib = nullptr;
  // The size follows from fields of the document and can be very large. Running out of memory here
  // rejects this one picture and does not end the import.
  try {
    dib = p.data.Resize(static_cast<uint32_t>(size), CFBuffer::kClear);
  } catch (const FilterBadAlloc&) {
    p.data.Resize(0);
    return false;
  }
  // The header fields not stored here stay zero from kClear.
  StoreU32(dib + 0, kBitmapInfoHeaderSize);
  StoreU32(dib + 4, static_cast<uint32_t>(p.width));
  StoreU32(dib + 8, static_cast<uint32_t>(p.height));
  StoreU16(dib + 12, 1);
  StoreU16(dib + 14, static_cast<uint16_t>(depth));
  // The earlier pointer came from p.data, which has since been replaced; read now keeps the source
  // bytes alive.
  source.bits = read.Data();
  if (plat::ConvertDeviceBitmap(source, dib, size) == 0) {
    p.data.Resize(0);
    return false;
  }
  // From here on the picture is a DIB, so its type, depth and planes must describe the new data
  // and not the source.
  p.type = kPictureDibitmap;
  p.bitsPerPixel = depth;
  p.planes = 1;
  p.SetExtension("bmp");
  p.hostSize = p.data.Length() + kBitmapFileHeaderSize;
  return true;
}

bool ConvertWindowsMetafile(CFPicture& p, const PictureDefaults& defaults) {
  // The length is tested before the key is read. The flag decides where EnsureMetafile looks for
  // the first record and whether hostSize adds a header.
  if (p.data.Length() >= kPlaceableHeaderSize && LoadU32(p.data.Data()) == kPlaceableKey) p.flags |= kPicturePlaceableHeader;
  // Units per inch of the mapping mode in typeParam. It stays 0 for a mode not listed, and then
  // width and goal cannot be worked out from each other.
  int32_t u = 0;
  switch (p.typeParam) {
    case 2: u = 254; break;
    case 4: u = 100; break;
    case 5: u = 1000; break;
    case 6: u = 1440; break;
    case 3:
    case 8: u = 2540; break;
    default: break;
  }
  // Modes 3 and 8 keep their type. The others change it before EnsureMetafile runs, which acts
  // only on kPictureWmetafile and so leaves these alone.
  if (u != 0 && p.typeParam != 3 && p.typeParam != 8 && p.unitsPerInch == 0) {
    p.unitsPerInch = static_cast<uint32_t>(u);
    p.type = kPicturePlaceholderWmf;
  }
  // Size and goal complete each other: in mode 8 a goal of 1440 twips gives 2540 * 1440 / 1440 =
  // 2540 units. The size is tried first, so a default goal set below is never turned into a size,
  // and a picture with neither is rejected.
  if (p.width < 1 && p.goalWidth >= 1 && u > 0) p.width = plat::MulDiv(u, p.goalWidth, 1440);
  if (p.goalWidth < 1) {
    if (u > 0) p.goalWidth = plat::MulDiv(1440, p.width, u);
    if (p.goalWidth < 1) p.goalWidth = defaults.width;
  }
  if (p.height < 1 && p.goalHeight >= 1 && u > 0) p.height = plat::MulDiv(u, p.goalHeight, 1440);
  if (p.goalHeight < 1) {
    if (u > 0) p.goalHeight = plat::MulDiv(1440, p.height, u);
    if (p.goalHeight < 1) p.goalHeight = defaults.height;
  }
  // Must follow the goals, since a metafile that draws nothing is replaced by a rectangle of that
  // size.
  p.EnsureMetafile();
  if (p.width < 1 || p.height < 1) return false;
  // EnsureMetafile sets mode 8 on the rectangle it makes, which needs no such change. The call
  // comes before hostSize because it can lengthen the data by 20 bytes.
  if (p.typeParam != 8) FixStretchDibMetafile(p);
  p.SetExtension("wmf");
  // The header is counted exactly once: 58 bytes without one give 80, and data that begin with one
  // count as they are.
  p.hostSize = p.data.Length() + ((p.flags & kPicturePlaceableHeader) ? 0 : kPlaceableHeaderSize);
  return true;
}

bool ConvertEnhancedMetafile(CFPicture& p, const PictureDefaults& defaults) {
  const uint8_t* d = p.data.Data();
  // The length test comes first, so the fields read here and the frame rectangle at 24 to 39 lie
  // inside the data.
  if (p.data.Length() <= kEmfMinimumSize || LoadU32(d) != 1 || LoadU32(d + 40) != kEmfSignature ||
      LoadU32(d + 48) <= kEmfMinimumSize) {
    DefaultGoals(p, defaults);
    return false;
  }
  p.SetExtension("emf");
  p.hostSize = p.data.Length();
  // The frame rectangle is in 0.01 mm.
  if (p.goalWidth < 1) p.goalWidth = plat::MulDiv(144, p.width, 254);
  // The second choice when the group gave no usable width: right less left of the frame. The
  // difference can exceed 32 bits, hence the wide form. A reversed frame gives a negative goal and
  // so ends at the default.
  if (p.goalWidth < 1) p.goalWidth = MulDivWide(144, int64_t(LoadI32(d + 32)) - LoadI32(d + 24), 254);
  if (p.goalWidth < 1) p.goalWidth = defaults.width;
  if (p.goalHeight < 1) p.goalHeight = plat::MulDiv(144, p.height, 254);
  if (p.goalHeight < 1) p.goalHeight = MulDivWide(144, int64_t(LoadI32(d + 36)) - LoadI32(d + 28), 254);
  if (p.goalHeight < 1) p.goalHeight = defaults.height;
  return true;
}

}  // namespace

// Completes the goals and sets extension and hostSize by type. A converter may also replace the
// data and change p.type, so callers must read the type again afterwards.
bool ConvertPictureData(CFPicture& p, const PictureDefaults& defaults) {
  // Such data are not looked at; only missing goals are filled in, each side separately.
  if (p.data.Length() > kMaxPictureData) {
    if (p.goalWidth < 1) p.goalWidth = defaults.width;
    if (p.goalHeight < 1) p.goalHeight = defaults.height;
    return false;
  }
  switch (p.type) {
    case kPictureDibitmap:
      return ConvertDib(p, defaults);
    case kPictureWbitmap:
      return ConvertDeviceBitmap(p, defaults);
    case kPictureWmetafile:
      return ConvertWindowsMetafile(p, defaults);
    case kPictureEmf:
      return ConvertEnhancedMetafile(p, defaults);
    case kPicturePng:
    case kPictureJpeg:
      p.SetExtension(p.type == kPicturePng ? "png" : "jpg");
      p.hostSize = p.data.Length();
      // 0.01 mm to twips.
      if (p.goalWidth <= 0) p.goalWidth = p.width > 0 ? plat::MulDiv(144, p.width, 254) : 0;
      if (p.goalHeight <= 0) p.goalHeight = p.height > 0 ? plat::MulDiv(144, p.height, 254) : 0;
      return true;
    case kPictureMacPict:
      p.SetExtension("pct");
      p.hostSize = p.data.Length() + kMacPictHeaderSize;
      // One unit counts as 20 twips, so a width of 72 becomes 1440.
      if (p.goalWidth < 1) p.goalWidth = p.width > 0 ? Clamp32(20 * int64_t(p.width)) : defaults.width;
      if (p.goalHeight < 1) p.goalHeight = p.height > 0 ? Clamp32(20 * int64_t(p.height)) : defaults.height;
      return true;
    default:
      if (p.goalWidth < 1) p.goalWidth = defaults.width;
      if (p.goalHeight < 1) p.goalHeight = defaults.height;
      return false;
  }
}

// Acts only on a metafile whose single drawing record is a StretchDIB; false leaves the data
// untouched. Data with a placeable header fail the test of the first word, which would be 0xCDD7.
bool FixStretchDibMetafile(CFPicture& p) {
  const uint32_t length = p.data.Length();
  const uint8_t* d = p.data.Data();
  if (length <= 18 || p.typeParam != 6) return false;
  const uint16_t kind = LoadU16(d), headerWords = LoadU16(d + 2), version = LoadU16(d + 4);
  const uint64_t sizeWords = LoadU32(d + 6);
  if (kind > 1 || headerWords == 0 || version != 0x0300 || sizeWords == 0) return false;
  // The header counts in 16-bit words; the byte positions are kept in 64 bits so that doubling
  // cannot wrap.
  const uint64_t end = 2 * sizeWords, start = 2 * uint64_t(headerWords);
  if (end > length || start >= length) return false;

  // The records: exactly one besides the end record, and that one a StretchDIB.
  uint64_t pos = start, found = 0;
  uint32_t counted = 0;
  while (pos < end && end - pos >= 6) {
    const uint64_t recordLength = 2 * uint64_t(LoadU32(d + pos));
    // A length of zero would keep the loop at the same place for ever, and one past the end would
    // lead outside the data.
    if (recordLength == 0 || recordLength > end - pos) break;
    if (LoadU16(d + pos + 4) == 0) break;
    ++counted;
    found = pos;
    pos += recordLength;
  }
  if (counted != 1 || LoadU16(d + found + 4) != kMetaStretchDib) return false;
  // The record must hold its parameters and the DIB's width and height.
  const uint64_t recordLength = 2 * uint64_t(LoadU32(d + found));
  // The DIB's width and height are read at offsets 32 and 36, so the record must reach byte 40.
  if (recordLength < 40) return false;

  CFBuffer fixed;
  // Room for two records of 10 bytes each. They go between the header and the first record, so
  // what follows the header moves by 20.
  uint8_t* out = fixed.Resize(length + 20, CFBuffer::kClear);
  std::memcpy(out, d, static_cast<size_t>(start));
  std::memcpy(out + start + 20, d + start, static_cast<size_t>(length - start));
  uint8_t* record = out + found + 20;
  const uint16_t sourceHeight = LoadU16(record + 12), sourceWidth = LoadU16(record + 14);
  // When the whole width of the DIB is drawn, the destination becomes that width at 0, one unit
  // per pixel: 640 pixels then give a window 640 wide. Otherwise the destination stays as it was.
  // The height is treated the same way on its own.
  if (sourceWidth == LoadU32(record + 32)) {
    StoreU16(record + 22, sourceWidth);
    StoreU16(record + 26, 0);
  }
  if (sourceHeight == LoadU32(record + 36)) {
    StoreU16(record + 20, sourceHeight);
    StoreU16(record + 24, 0);
  }
  // The window is read from the record's destination, so it must be written after the adjustments
  // above. Metafile records store y before x and height before width.
  uint8_t* window = out + start;
  StoreU32(window + 0, 5);
  StoreU16(window + 4, kMetaSetWindowOrg);
  StoreU16(window + 6, LoadU16(record + 24));  // y
  StoreU16(window + 8, LoadU16(record + 26));  // x
  StoreU32(window + 10, 5);
  StoreU16(window + 14, kMetaSetWindowExt);
  StoreU16(window + 16, LoadU16(record + 20));  // height
  StoreU16(window + 18, LoadU16(record + 22));  // width
  // The 20 added bytes are 10 words. The largest-record field needs no change, as the new records
  // of 5 words are shorter than the StretchDIB.
  StoreU32(out + 6, static_cast<uint32_t>(sizeWords + 10));
  p.data = fixed;
  return true;
}
