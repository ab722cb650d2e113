// The metafile drawn from an OLE object's cached bitmap: its records laid out by hand, the DIB inside
// taken whole (header, the colour entries or masks it announces, its bits) and nothing past it, and
// bitmaps that cannot be drawn or claim more bytes than they have giving no metafile.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/buffer.h"
#include "common/little_endian.h"
#include "platform/global_memory.h"
#include "platform/ole_storage.h"
#include "tests/object_test_data.h"
#include "writer/picture_records.h"

namespace {

struct Dib {
  uint32_t biSize = 40;
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  uint32_t sizeImage = 0;
};

// The header (biSize bytes), then colorBytes and bitBytes of pattern, then tail bytes that no
// drawing reads; a negative tail cuts that many bytes off the end.
std::vector<uint8_t> MakeDib(const Dib& d, uint32_t colorBytes, uint32_t bitBytes, int32_t tail) {
  std::vector<uint8_t> out(d.biSize < 40 ? 40 : d.biSize, 0);
  StoreU32(out.data(), d.biSize);
  StoreI32(out.data() + 4, d.width);
  StoreI32(out.data() + 8, d.height);
  StoreU16(out.data() + 12, 1);
  StoreU16(out.data() + 14, d.bitCount);
  StoreU32(out.data() + 16, d.compression);
  StoreU32(out.data() + 20, d.sizeImage);
  StoreU32(out.data() + 32, d.colorsUsed);
  for (uint32_t i = 0; i < colorBytes + bitBytes; ++i) out.push_back(static_cast<uint8_t>(i * 7 + 1));
  if (tail >= 0) {
    out.insert(out.end(), static_cast<size_t>(tail), 0xEE);
  } else {
    out.resize(out.size() - static_cast<size_t>(-tail));
  }
  return out;
}

// Walks the records after the header: every size counted, the largest one, the end record last.
void ExpectWellFormed(const CFBuffer& mf) {
  const uint8_t* p = mf.Data();
  const uint32_t length = mf.Length();
  ASSERT_GE(length, 24u);
  EXPECT_EQ(uint64_t(LoadU32(p + 6)) * 2, length);
  uint64_t at = 18;
  uint32_t largest = 0;
  uint16_t last = 0xFFFF;
  while (at + 6 <= length) {
    const uint32_t words = LoadU32(p + at);
    ASSERT_GE(words, 3u);
    largest = words > largest ? words : largest;
    last = LoadU16(p + at + 4);
    at += uint64_t(words) * 2;
  }
  EXPECT_EQ(at, length);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(LoadU32(p + 12), largest);
}

TEST(DibMetafile, DrawsTheWholeDibAndNothingPastIt) {
  struct Case {
    const char* what;
    Dib dib;
    uint32_t colorBytes, bitBytes;  // what the header announces, worked out by hand
  } cases[] = {
      {"1 bit: a full palette, rows of 4 bytes", {40, 10, 3, 1, 0, 0, 0}, 8, 12},
      {"4 bits with 3 colours used", {40, 5, 2, 4, 0, 3, 0}, 12, 8},
      {"8 bits, more colours used than there are", {40, 3, 2, 8, 0, 300, 0}, 1024, 8},
      {"24 bits, top-down", {40, 3, -2, 24, 0, 0, 0}, 0, 24},
      {"24 bits with a colour table for the display", {40, 1, 1, 24, 0, 2, 0}, 8, 4},
      {"32 bits, bit fields after the plain header", {40, 2, 2, 32, 3, 0, 0}, 12, 16},
      {"32 bits, bit fields inside a long header", {124, 2, 1, 32, 3, 0, 0}, 0, 8},
      {"RLE 8, its image size odd (the record is padded)", {40, 4, 2, 8, 1, 2, 5}, 8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> dib = MakeDib(c.dib, c.colorBytes, c.bitBytes, 7);
    const uint32_t drawn = c.dib.biSize + c.colorBytes + c.bitBytes;
    CFBuffer mf;
    const uint32_t made = MakeMetafileFromObjectDib(dib.data(), dib.size(), mf);
    ASSERT_EQ(made, mf.Length());
    ASSERT_EQ(made, 46u + 28u + drawn + (drawn & 1) + 6u);
    ExpectWellFormed(mf);
    const uint8_t* p = mf.Data();
    const uint16_t rows = static_cast<uint16_t>(std::abs(c.dib.height));
    EXPECT_EQ(LoadU16(p + 34), rows);  // the window extent: height, width
    EXPECT_EQ(LoadU16(p + 36), c.dib.width);
    const uint8_t* r = p + 46;
    EXPECT_EQ(LoadU32(r), (28 + drawn + 1) / 2);
    EXPECT_EQ(LoadU16(r + 4), 0x0F43);
    EXPECT_EQ(LoadU16(r + 12), rows);
    EXPECT_EQ(LoadU16(r + 14), c.dib.width);
    EXPECT_EQ(LoadU16(r + 20), rows);
    EXPECT_EQ(LoadU16(r + 22), c.dib.width);
    EXPECT_EQ(std::vector<uint8_t>(r + 28, r + 28 + drawn), std::vector<uint8_t>(dib.begin(), dib.begin() + drawn));
    if (drawn & 1) {
      EXPECT_EQ(r[28 + drawn], 0);
    }
  }
}

TEST(DibMetafile, RecordLayout) {
  // 1 bit, 10 x 3: 40 header bytes, two colours, three rows of 4 bytes.
  const std::vector<uint8_t> dib = MakeDib({40, 10, 3, 1, 0, 0, 0}, 8, 12, 0);
  CFBuffer mf;
  ASSERT_EQ(MakeMetafileFromObjectDib(dib.data(), dib.size(), mf), 140u);
  const uint8_t* p = mf.Data();
  std::vector<uint32_t> words;  // header and the records before the DIB, field by field
  const uint32_t widths[] = {2, 2, 2, 4, 2, 4, 2,  // header
                             4, 2, 2, 2,            // window origin
                             4, 2, 2, 2,            // window extent
                             4, 2, 2,               // stretch mode
                             4, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2};  // STRETCHDIB before its DIB
  uint32_t at = 0;
  for (uint32_t w : widths) {
    words.push_back(w == 2 ? LoadU16(p + at) : LoadU32(p + at));
    at += w;
  }
  const std::vector<uint32_t> expected = {
      1, 9, 0x300, 70, 0, 44, 0,  // memory metafile of 70 words, largest record 44, no objects
      5, 0x020B, 0, 0,            // SETWINDOWORG (y, x)
      5, 0x020C, 3, 10,           // SETWINDOWEXT (height, width)
      4, 0x0107, 3,               // SETSTRETCHBLTMODE COLORONCOLOR
      44, 0x0F43, 0x00CC0020, 0,  // STRETCHDIB, SRCCOPY, DIB_RGB_COLORS
      3, 10, 0, 0,                // source height, width, y, x
      3, 10, 0, 0};               // destination height, width, y, x
  EXPECT_EQ(words, expected);
  EXPECT_EQ(at, 74u);
  EXPECT_EQ(std::vector<uint8_t>(p + 74, p + 134), dib);
  const std::vector<uint8_t> end = {3, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(p + 134, p + 140), end);
}

TEST(DibMetafile, BitmapsThatCannotBeDrawnGiveNothing) {
  struct Case {
    const char* what;
    Dib dib;
    uint32_t colorBytes, bitBytes;
    int32_t tail;
  } cases[] = {
      {"a core header", {12, 2, 2, 24, 0, 0, 0}, 0, 16, 0},
      {"width 0", {40, 0, 2, 24, 0, 0, 0}, 0, 16, 0},
      {"negative width", {40, -2, 2, 24, 0, 0, 0}, 0, 16, 0},
      {"height 0", {40, 2, 0, 24, 0, 0, 0}, 0, 16, 0},
      {"bits cut short by one byte", {40, 3, -2, 24, 0, 0, 0}, 0, 24, -1},
      {"a colour table cut short", {40, 1, 1, 8, 0, 0, 0}, 0, 0, 0},
      {"more colours used than bytes there", {40, 1, 1, 24, 0, 0x40000000, 0}, 0, 4, 0},
      {"a long header past the bytes", {124, 1, 1, 24, 0, 0, 0}, 0, 0, -80},
      {"a width the records cannot hold", {40, 40000, 1, 1, 0, 0, 0}, 8, 5000, 0},
      {"a height the records cannot hold", {40, 1, -40000, 1, 0, 0, 0}, 8, 160000, 0},
      {"the lowest height", {40, 1, INT32_MIN, 1, 0, 0, 0}, 8, 4, 0},
      {"RLE without an image size", {40, 4, 2, 8, 1, 2, 0}, 8, 6, 0},
      {"a bit count of 0", {40, 2, 2, 0, 0, 0, 0}, 0, 16, 0},
      {"a compression we do not draw", {40, 2, 2, 24, 4, 0, 16}, 0, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> dib = MakeDib(c.dib, c.colorBytes, c.bitBytes, c.tail);
    CFBuffer mf;
    mf.Resize(10);
    EXPECT_EQ(MakeMetafileFromObjectDib(dib.data(), dib.size(), mf), 0u);
    EXPECT_EQ(mf.Length(), 0u);
  }
  CFBuffer mf;
  EXPECT_EQ(MakeMetafileFromObjectDib(nullptr, 0, mf), 0u);
  const std::vector<uint8_t> shortHeader = MakeDib({40, 1, 1, 24, 0, 0, 0}, 0, 0, -1);
  EXPECT_EQ(MakeMetafileFromObjectDib(shortHeader.data(), shortHeader.size(), mf), 0u);
}

TEST(DibMetafile, ACacheOfAMetafileHoldsNoBitmap) {
  // The object's cache as the import leaves it: the metafile is found, and no bitmap beside it.
  plat::ObjectStorage* storage = nullptr;
  ASSERT_EQ(plat::CreateObjectStorage(&storage), plat::kOleOk);
  const std::vector<uint8_t> metafile = objtest::SmallMetafile();
  ASSERT_EQ(plat::StorageCacheMetafile(storage, metafile.data(), static_cast<uint32_t>(metafile.size()), 2540, 1270),
            plat::kOleOk);
  plat::GlobalHandle dib = nullptr;
  uint64_t dibSize = 7;
  EXPECT_EQ(plat::StorageDib(storage, &dib, &dibSize), plat::kOleFalse);
  EXPECT_EQ(dib, nullptr);
  EXPECT_EQ(dibSize, 0u);
  plat::GlobalHandle bits = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(plat::StorageMetafile(storage, &bits, &size), plat::kOleOk);
  EXPECT_EQ(size, metafile.size());
  if (bits != nullptr) plat::GlobFree(bits);
  plat::StorageRelease(storage);
}

#ifdef _WIN32
// A compound file whose real data cache holds the DIB as the content presentation, and whether that
// cache lists its formats (not every system's does).
struct CachedDibStorage {
  std::vector<uint8_t> bytes;
  bool listsFormats = false;
};

CachedDibStorage StorageCachingDib(const std::vector<uint8_t>& dib) {
  CachedDibStorage out;
  ILockBytes* bytes = nullptr;
  IStorage* storage = nullptr;
  IUnknown* unknown = nullptr;
  IOleCache* cache = nullptr;
  IPersistStorage* persist = nullptr;
  IDataObject* data = nullptr;
  HRESULT hr = ::CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  if (SUCCEEDED(hr))
    hr = ::StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
  if (SUCCEEDED(hr)) hr = ::CreateDataCache(nullptr, CLSID_NULL, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache));
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) hr = persist->InitNew(storage);
  FORMATETC format = {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  DWORD connection = 0;
  if (SUCCEEDED(hr)) hr = cache->Cache(&format, ADVF_PRIMEFIRST, &connection);
  if (SUCCEEDED(hr)) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(::GlobalLock(block), dib.data(), dib.size());
    ::GlobalUnlock(block);
    STGMEDIUM medium;
    std::memset(&medium, 0, sizeof medium);
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    hr = cache->SetData(&format, &medium, TRUE);  // the cache takes the block
  }
  if (SUCCEEDED(hr) && SUCCEEDED(unknown->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)))) {
    IEnumFORMATETC* formats = nullptr;
    out.listsFormats = data->EnumFormatEtc(DATADIR_GET, &formats) == S_OK && formats != nullptr;
    if (formats != nullptr) formats->Release();
    data->Release();
  }
  if (SUCCEEDED(hr)) hr = persist->Save(storage, TRUE);
  if (SUCCEEDED(hr)) persist->SaveCompleted(nullptr);
  if (SUCCEEDED(hr)) out.bytes = objtest::CommittedStorageBytes(bytes, storage);
  if (persist != nullptr) persist->Release();
  if (cache != nullptr) cache->Release();
  if (unknown != nullptr) unknown->Release();
  if (storage != nullptr) storage->Release();
  if (bytes != nullptr) bytes->Release();
  return out;
}

TEST(DibMetafile, TheDataCacheGivesItsBitmap) {
  const std::vector<uint8_t> dib = MakeDib({40, 2, 2, 24, 0, 0, 0}, 0, 16, 0);
  const CachedDibStorage file = StorageCachingDib(dib);
  ASSERT_FALSE(file.bytes.empty());
  plat::ObjectStorage* storage = nullptr;
  ASSERT_EQ(plat::OpenObjectStorage(file.bytes.data(), file.bytes.size(), &storage), plat::kOleOk);
  plat::GlobalHandle block = nullptr;
  uint64_t size = 0;
  const int32_t result = plat::StorageDib(storage, &block, &size);
  if (!file.listsFormats) {
    // The bitmap is looked for among the formats the cache lists: a cache that lists none has none.
    EXPECT_EQ(result, plat::kOleFalse);
    EXPECT_EQ(block, nullptr);
    plat::StorageRelease(storage);
    GTEST_SKIP() << "this system's data cache does not list its formats";
  }
  EXPECT_EQ(result, plat::kOleOk);
  ASSERT_NE(block, nullptr);
  ASSERT_GE(size, dib.size());
  const uint8_t* p = static_cast<const uint8_t*>(plat::GlobLock(block));
  EXPECT_EQ(std::vector<uint8_t>(p, p + dib.size()), dib);
  CFBuffer mf;
  EXPECT_NE(MakeMetafileFromObjectDib(p, size, mf), 0u);
  plat::GlobUnlock(block);
  plat::GlobFree(block);
  plat::StorageRelease(storage);
}
#endif

}  // namespace
