// Host object items written from pictures directly: the linked, embedded, empty and object forms,
// the frame form's head, the extension records, the layout constants against the format's own
// figures, the placeholder metafiles, the StretchDIB repair and the bitmap conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "platform/bitmap.h"
#include "reader/content/picture.h"
#include "reader/record_writer.h"
#include "reader/text_block.h"

namespace {

std::vector<uint8_t> Write(const std::vector<CFPicture>& pictures, bool frameForm, bool* anyName = nullptr) {
  bool any = false;
  const uint64_t size = GetPictureListSize(pictures.data(), pictures.data() + pictures.size(), any, frameForm);
  std::vector<uint8_t> out(size, 0xEE);  // the frame form leaves the bytes it does not own
  CFRecordWriter writer(out.data(), size);
  WritePictureList(writer, pictures.data(), pictures.data() + pictures.size(), frameForm);
  writer.Finish();
  if (anyName != nullptr) *anyName = any;
  return out;
}

CFPicture Png(size_t bytes) {
  CFPicture p;
  p.type = kPicturePng;
  uint8_t* d = p.data.Resize(static_cast<uint32_t>(bytes));
  for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(i);
  p.hostSize = static_cast<uint32_t>(bytes);
  p.SetExtension("png");
  p.goalWidth = 300;
  p.goalHeight = 200;
  return p;
}

TEST(PictureItems, LayoutConstantsMatchTheFormat) {
  using namespace host_item;
  const std::pair<uint32_t, uint32_t> figures[] = {
      {kItemHeadSize, 20},         {kItemDataLengthOffset, 16}, {kItemUniformScaleOffset, 14},
      {kPictureInfoSize, 24},      {kInfoExtensionOffset, 20},  {kInfoNameLengthOffset, 16},
      {kObjectExtSize, 42},        {kExtNameNumberOffset, 8},   {kExtTransparencyOffset, 10},
      {kHostObjectPicture, 0x8000}, {kHostObjectOle, 0x8001},    {kHostObjectTextFrame, 0x8007},
      {kHostObjectChart, 0x8009},   {kHostObjectNetControl, 0x8010}, {kPictureDefaultType, 593},
  };
  for (const auto& [constant, figure] : figures) EXPECT_EQ(constant, figure);
  EXPECT_EQ(kPictureDefaultGoal, -1);
}

TEST(PictureItems, EmbeddedEmptyAndObjectForms) {
  // A PNG of 1000 bytes: head, info record (1026 bytes, "png"), two zero bytes, the PNG.
  std::vector<uint8_t> png = Write({Png(1000)}, false);
  ASSERT_EQ(png.size(), 20u + 1026u);
  EXPECT_EQ(LoadU16(png.data()), 0x8000);
  EXPECT_EQ(LoadU16(png.data() + 10), 300);
  EXPECT_EQ(LoadU16(png.data() + 12), 200);
  EXPECT_EQ(LoadU32(png.data() + 16), 1026u);
  EXPECT_EQ(LoadU32(png.data() + 20 + 4), 1026u);
  EXPECT_EQ(std::string(png.begin() + 40, png.begin() + 43), "png");
  EXPECT_EQ(LoadU16(png.data() + 44), 0);
  EXPECT_EQ(png[46 + 999], static_cast<uint8_t>(999));

  // No data, no name: 26 bytes, no extension.
  CFPicture empty = Png(0);
  empty.hostSize = 0;
  std::vector<uint8_t> e = Write({empty}, false);
  ASSERT_EQ(e.size(), 46u);
  EXPECT_EQ(std::vector<uint8_t>(e.begin() + 40, e.begin() + 43), std::vector<uint8_t>(3, 0));

  // An object: its kind split over the head, its flags, its data and no info record.
  CFPicture object;
  object.type = kPictureObject;
  object.objectKind = 0x00028001;
  object.objectFlags = 0x4000;
  std::memcpy(object.data.Resize(4), "OLE!", 4);
  object.hostSize = 4;
  std::vector<uint8_t> o = Write({object}, false);
  ASSERT_EQ(o.size(), 24u);
  EXPECT_EQ(LoadU16(o.data()), 0x8001);
  EXPECT_EQ(LoadU16(o.data() + 2), 2);
  EXPECT_EQ(LoadU16(o.data() + 4), 0x4000);
  EXPECT_EQ(std::string(o.begin() + 20, o.end()), "OLE!");
}

TEST(PictureItems, FrameFormWritesOnlyItsThreeFields) {
  CFPicture p = Png(8);
  std::vector<uint8_t> f = Write({p}, true);
  ASSERT_EQ(f.size(), 60u + 34u);
  EXPECT_EQ(LoadU16(f.data() + 4), 0x8000);
  EXPECT_EQ(LoadU32(f.data() + 56), 34u);
  EXPECT_EQ(f[0], 0xEE);   // the shape conversion's bytes stay
  EXPECT_EQ(f[30], 0xEE);  // a picture ORs no flags
  EXPECT_EQ(LoadU16(f.data() + 62), 220);
}

TEST(PictureItems, LinkedFormWhenTheFileExists) {
  namespace fs = std::filesystem;
  const std::string name = "lk.gf";  // five characters, relative to the working directory
  {
    std::ofstream file(name);
    file << "x";
  }
  CFPicture p = Png(8);
  p.name = u"lk.gf";
  p.nameRef = 3;
  bool anyName = false;
  std::vector<uint8_t> l = Write({p}, false, &anyName);
  fs::remove(name);
  EXPECT_TRUE(anyName);
  // N = 5 + 10 + 52: info (ANSI length 5), the name, two zeros, entry {1, 12, 0} and the
  // UTF-16 name with its 0, a 12-byte end entry.
  ASSERT_EQ(l.size(), 20u + 67u);
  EXPECT_EQ(LoadU32(l.data() + 16), 67u);
  EXPECT_EQ(LoadU16(l.data() + 14), 100);
  EXPECT_EQ(LoadU16(l.data() + 20 + 16), 5);
  EXPECT_EQ(std::vector<uint8_t>(l.begin() + 40, l.begin() + 43), std::vector<uint8_t>(3, 0));
  EXPECT_EQ(std::string(l.begin() + 44, l.begin() + 49), "lk.gf");
  EXPECT_EQ(LoadU16(l.data() + 49), 0);
  EXPECT_EQ(LoadU32(l.data() + 51), 1u);
  EXPECT_EQ(LoadU32(l.data() + 55), 12u);
  EXPECT_EQ(LoadU16(l.data() + 63), u'l');
  EXPECT_EQ(LoadU16(l.data() + 73), 0);
  EXPECT_EQ(std::vector<uint8_t>(l.begin() + 75, l.end()), std::vector<uint8_t>(12, 0));

  // Without the file the data are embedded; without data the link is kept all the same.
  std::vector<uint8_t> embedded = Write({p}, false);
  EXPECT_EQ(embedded.size(), 20u + 34u);
  CFPicture noData = p;
  noData.data = CFBuffer();
  noData.hostSize = 0;
  EXPECT_EQ(Write({noData}, false).size(), 20u + 67u);
}

TEST(PictureItems, ExtensionRecordsCarryTheNameNumbers) {
  std::vector<CFPicture> pictures(2);
  pictures[1].nameRef = 7;
  std::vector<uint8_t> ids(84, 0);
  CFRecordWriter writer(ids.data(), ids.size());
  WritePictureIds(writer, pictures.data(), pictures.data() + 2);
  writer.Finish();
  EXPECT_EQ(LoadU16(ids.data() + 8), 0);
  EXPECT_EQ(LoadU16(ids.data() + 42 + 8), 7);
}

TEST(PictureItems, PlaceholderMetafiles) {
  CFBuffer rectangle, filled;
  MakeRectangleMetafile(rectangle, 720, 360);
  MakeFilledMetafile(filled, 100, 50, 0x00112233);
  ASSERT_EQ(rectangle.Length(), 58u);
  ASSERT_EQ(filled.Length(), 76u);
  const uint8_t* r = rectangle.Data();
  const uint8_t* f = filled.Data();
  // (offset, expected u16) of each.
  const std::pair<size_t, uint16_t> rectangleWords[] = {{0, 1},  {2, 9},      {4, 0x0300}, {6, 29},    {12, 7},
                                                        {22, 0x020B}, {32, 0x020C}, {34, 360},  {36, 720}, {42, 0x041B},
                                                        {44, 360}, {46, 720},  {52, 3},     {56, 0}};
  for (const auto& [at, v] : rectangleWords) EXPECT_EQ(LoadU16(r + at), v) << "rectangle " << at;
  const std::pair<size_t, uint16_t> filledWords[] = {{6, 38},     {12, 11},  {42, 0x0201}, {44, 0x2233}, {46, 0x0011},
                                                     {48, 11},    {52, 0x0A32}, {60, 2},   {66, 100},    {68, 50},
                                                     {70, 3},     {74, 0}};
  for (const auto& [at, v] : filledWords) EXPECT_EQ(LoadU16(f + at), v) << "filled " << at;
}

// A metafile of mode 6 with one StretchDIB record: window origin and extent are put after its header.
TEST(PictureItems, StretchDibMetafileGainsItsWindow) {
  std::vector<uint8_t> m(18, 0);
  StoreU16(m.data(), 1);
  StoreU16(m.data() + 2, 9);
  StoreU16(m.data() + 4, 0x0300);
  std::vector<uint8_t> record(28 + 44, 0);  // the parameters, then a BITMAPINFOHEADER and a pixel
  StoreU32(record.data(), static_cast<uint32_t>(record.size() / 2));
  StoreU16(record.data() + 4, 0x0F43);
  StoreU16(record.data() + 12, 16);  // source height
  StoreU16(record.data() + 14, 32);  // source width
  StoreU16(record.data() + 20, 99);  // destination height
  StoreU16(record.data() + 22, 77);  // destination width
  StoreU16(record.data() + 24, 5);   // destination y
  StoreU16(record.data() + 26, 6);   // destination x
  StoreU32(record.data() + 28, 40);
  StoreU32(record.data() + 32, 32);  // the DIB's width equals the source width
  StoreU32(record.data() + 36, 17);  // its height does not
  m.insert(m.end(), record.begin(), record.end());
  for (uint8_t b : {3, 0, 0, 0, 0, 0}) m.push_back(b);
  StoreU32(m.data() + 6, static_cast<uint32_t>(m.size() / 2));

  CFPicture p;
  p.type = kPictureWmetafile;
  p.typeParam = 6;
  std::memcpy(p.data.Resize(static_cast<uint32_t>(m.size())), m.data(), m.size());
  ASSERT_TRUE(FixStretchDibMetafile(p));
  ASSERT_EQ(p.data.Length(), m.size() + 20);
  const uint8_t* d = p.data.Data();
  EXPECT_EQ(LoadU32(d + 6), m.size() / 2 + 10);
  const std::pair<size_t, uint16_t> words[] = {{18, 5},  {22, 0x020B}, {24, 5},  {26, 0},       {28, 5},
                                               {32, 0x020C}, {34, 99}, {36, 32}, {38 + 22, 32}, {38 + 26, 0}};
  for (const auto& [at, v] : words) EXPECT_EQ(LoadU16(d + at), v) << at;

  // Two drawing records, or another mode: unchanged.
  p.typeParam = 8;
  EXPECT_FALSE(FixStretchDibMetafile(p));
}

TEST(PictureItems, DeviceBitmapConversion) {
  struct Case {
    const char* what;
    int32_t width, height;
    uint32_t planes, bits;
    std::vector<uint8_t> rows;  // as the device keeps them
    uint16_t depth;
    std::vector<uint8_t> dibRows;  // bottom row first
  };
  const Case cases[] = {
      {"monochrome", 3, 2, 1, 1, {0xA0, 0, 0x40, 0}, 1, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}},
      {"two bits", 2, 1, 1, 2, {0x6C, 0}, 4, {0x12, 0, 0, 0}},
      {"two planes of one bit", 2, 1, 2, 1, {0x80, 0, 0x40, 0}, 4, {0x12, 0, 0, 0}},
      {"eight bits", 1, 1, 1, 8, {200, 0}, 8, {200, 0, 0, 0}},
      {"16 bits 5-5-5", 1, 1, 1, 16, {0x1F, 0x7C}, 24, {0xFF, 0, 0xFF, 0}},
      {"32 bits", 1, 1, 1, 32, {1, 2, 3, 4}, 24, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    if (c.planes > 1) continue;  // the display drivers of Windows make no bitmaps of several planes
#endif
    plat::DeviceBitmapRec b;
    b.width = c.width;
    b.height = c.height;
    b.planes = c.planes;
    b.bitsPerPixel = c.bits;
    b.bits = c.rows.data();
    b.length = c.rows.size();
    ASSERT_EQ(plat::DeviceBitmapBytes(b), c.rows.size()) << c.what;
    const size_t table = c.depth == 24 ? 0 : 4u << c.depth;
    std::vector<uint8_t> dib(40 + table + c.dibRows.size(), 0);
    StoreU32(dib.data(), 40);
    StoreU32(dib.data() + 4, static_cast<uint32_t>(c.width));
    StoreU32(dib.data() + 8, static_cast<uint32_t>(c.height));
    StoreU16(dib.data() + 12, 1);
    StoreU16(dib.data() + 14, c.depth);
    ASSERT_EQ(plat::ConvertDeviceBitmap(b, dib.data(), dib.size()), uint32_t(c.height)) << c.what;
#ifndef _WIN32
    // The colours of a device bitmap are the display driver's: on Windows the driver decides them,
    // here our own conversion, whose bytes these are.
    EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40 + table, dib.end()), c.dibRows) << c.what;
    if (c.depth == 1) {
      EXPECT_EQ(LoadU32(dib.data() + 44), 0x00FFFFFFu) << c.what;
    }
#endif
    // Too few bytes, or too small a DIB: refused.
    b.length = c.rows.size() - 1;
    EXPECT_EQ(plat::ConvertDeviceBitmap(b, dib.data(), dib.size()), 0u) << c.what;
    b.length = c.rows.size();
    EXPECT_EQ(plat::ConvertDeviceBitmap(b, dib.data(), dib.size() - 1), 0u) << c.what;
  }
}

}  // namespace
