// Pictures of whole imports: each kind of "pict" group becomes the inline item its conversion
// calls for, read back from the host document by the independent walker; hexadecimal and raw
// data, malformed and absurd data, and the picture fields the words set.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"

namespace {

// One inline item as the host document carries it.
struct Item {
  uint16_t kind = 0, flags = 0, scaleX = 0, scaleY = 0, uniform = 0;
  int16_t width = 0, height = 0;
  uint32_t n = 0;
  std::vector<uint8_t> data;  // the N bytes after the head
  // The picture information record and what follows it.
  uint16_t recordType() const { return LoadU16(data.data() + 2); }
  uint32_t infoLength() const { return LoadU32(data.data() + 4); }
  std::string extension() const { return std::string(data.begin() + 20, data.begin() + 23); }
  std::vector<uint8_t> host() const { return std::vector<uint8_t>(data.begin() + 26, data.end()); }
};

struct Imported {
  int16_t result = -1;
  hostdoc::WalkedDocument doc;
  std::vector<uint8_t> bytes;
  std::u16string text;
  std::vector<Item> items;
};

Imported Import(const std::string& rtf) {
  Imported out;
  ImportIoRec io{};
  io.version = 1800;
  HostBlock block(rtf.data(), rtf.size());
  out.result = VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0);
  if (io.output == nullptr) return out;
  HostBlock doc = HostBlock::Adopt(io.output);
  out.bytes.assign(doc.Data(), doc.Data() + doc.Size());
  out.doc = hostdoc::WalkHostDocument(out.bytes);
  if (!out.doc.ok || out.doc.blocks.empty()) return out;
  const hostdoc::WalkedBlock& b = out.doc.blocks[0];
  out.text = b.text;
  if (b.counts[4] == 0) return out;
  size_t at = b.offset + b.mainPart[4];
  for (uint16_t i = 0; i < b.counts[4]; ++i) {
    const uint8_t* p = out.bytes.data() + at;
    Item item;
    item.kind = LoadU16(p);
    item.flags = LoadU16(p + 4);
    item.scaleX = LoadU16(p + 6);
    item.scaleY = LoadU16(p + 8);
    item.width = LoadI16(p + 10);
    item.height = LoadI16(p + 12);
    item.uniform = LoadU16(p + 14);
    item.n = LoadU32(p + 16);
    item.data.assign(p + 20, p + 20 + item.n);
    out.items.push_back(item);
    at += 20 + item.n;
  }
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  if (v.size() < at + 2) v.resize(at + 2);
  StoreU16(v.data() + at, x);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  if (v.size() < at + 4) v.resize(at + 4);
  StoreU32(v.data() + at, x);
}

std::string Doc(const std::string& pict) { return "{\\rtf1\\ansi a" + pict + "b\\par}"; }

// The goal size of a picture that gives none on the tests' 96 x 96 screen.
constexpr int16_t kDefaultGoal = 1500;

// An enhanced metafile header of 112 bytes, frame (0, 0)-(2540, 1270) in 0.01 mm.
std::vector<uint8_t> Emf() {
  std::vector<uint8_t> v(112, 0);
  Put32(v, 0, 1);
  Put32(v, 4, 112);
  Put32(v, 32, 2540);
  Put32(v, 36, 1270);
  Put32(v, 40, 0x464D4520);
  Put32(v, 48, 112);
  return v;
}

// A METAHEADER of the given size in words and records after it.
std::vector<uint8_t> MetaHeader(uint32_t words) {
  std::vector<uint8_t> v(18, 0);
  Put16(v, 0, 1);
  Put16(v, 2, 9);
  Put16(v, 4, 0x0300);
  Put32(v, 6, words);
  return v;
}

const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};

TEST(Pictures, EachKindBecomesItsInlineItem) {
  struct Case {
    const char* what;
    std::string pict;
    int16_t width, height;  // goal size in the head
    std::string extension;  // "" for the empty form
    uint32_t n;             // the head's N
  };
  std::vector<uint8_t> dib(44, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, 1);
  Put32(dib, 8, 1);
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  std::vector<uint8_t> placeable(22, 0);
  Put32(placeable, 0, 0x9AC6CDD7);
  std::vector<uint8_t> metaWithRecord = MetaHeader(17);
  for (uint8_t b : {5, 0, 0, 0, 0x0B, 0x02, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}) metaWithRecord.push_back(b);
  std::vector<uint8_t> placeableMeta = placeable;
  placeableMeta.insert(placeableMeta.end(), metaWithRecord.begin(), metaWithRecord.end());
  const std::vector<uint8_t> emf = Emf();
  const std::vector<uint8_t> mac(1000, 0x11);

  const Case cases[] = {
      {"png, no goals", "{\\pict\\pngblip\\picw100\\pich50 " + Hex(kPng) + "}", 57, 28, "png", 26 + 11},
      {"png, given goal wins", "{\\pict\\pngblip\\picw100\\pich50\\picwgoal300 " + Hex(kPng) + "}", 300, 28, "png", 37},
      {"jpeg", "{\\pict\\jpegblip\\picw254\\pich254 " + Hex(kPng) + "}", 144, 144, "jpg", 37},
      {"emf, goal from the frame", "{\\pict\\emfblip " + Hex(emf) + "}", 1440, 720, "emf", 26 + 112},
      {"emf too short", "{\\pict\\emfblip 0100000000}", kDefaultGoal, kDefaultGoal, "", 26},
      {"dib", "{\\pict\\dibitmap0 " + Hex(dib) + "}", 12, 12, "bmp", 26 + 14 + 44},
      {"dib without its header", "{\\pict\\dibitmap0\\picwgoal99 0a0b}", kDefaultGoal, kDefaultGoal, "", 26},
      {"wmf 8, header only", "{\\pict\\wmetafile8\\picwgoal720\\pichgoal360 " + Hex(MetaHeader(9)) + "}", 720, 360, "wmf",
       24 + 2 + 22 + 58},
      {"wmf 8, placeable and header only",
       "{\\pict\\wmetafile8\\picwgoal720\\pichgoal360 " + Hex(placeable) + Hex(MetaHeader(9)) + "}", 720, 360, "wmf",
       24 + 2 + 22 + 58},
      {"wmf with its own placeable header", "{\\pict\\wmetafile8\\picw100\\pich100 " + Hex(placeableMeta) + "}", 57, 57,
       "wmf", 26 + 22 + 34},
      {"wmf 1, mode units unknown", "{\\pict\\wmetafile\\picw10\\pich10 " + Hex(metaWithRecord) + "}", kDefaultGoal,
       kDefaultGoal, "wmf", 26 + 22 + 34},
      {"wmf 6 sized from its goals", "{\\pict\\wmetafile6\\picwgoal1440\\pichgoal720 " + Hex(metaWithRecord) + "}", 1440,
       720, "wmf", 26 + 22 + 34},
      {"macpict", "{\\pict\\macpict\\picw10\\pich5 " + Hex(mac) + "}", 200, 100, "pct", 26 + 1512},
      {"pmmetafile is not converted", "{\\pict\\pmmetafile0\\picw10 0102}", kDefaultGoal, kDefaultGoal, "", 26},
      {"wbitmap, 2 x 2 monochrome", "{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 4000c000}",
       24, 24, "bmp", 26 + 14 + 40 + 8 + 8},
      {"wbitmap with too few bytes", "{\\pict\\wbitmap0\\picw100000\\pich100000 ff00}", 20352, 20352, "", 26},
  };
  for (const Case& c : cases) {
    Imported im = Import(Doc(c.pict));
    ASSERT_EQ(im.result, 0) << c.what;
    ASSERT_TRUE(im.doc.ok) << c.what << ": " << im.doc.failure;
    EXPECT_EQ(im.text, u"a\u0001b\n") << c.what;
    ASSERT_EQ(im.items.size(), 1u) << c.what;
    const Item& item = im.items[0];
    EXPECT_EQ(item.kind, 0x8000) << c.what;
    EXPECT_EQ(item.width, c.width) << c.what;
    EXPECT_EQ(item.height, c.height) << c.what;
    EXPECT_EQ(item.n, c.n) << c.what;
    EXPECT_EQ(item.recordType(), 220) << c.what;
    EXPECT_EQ(item.infoLength(), c.n) << c.what;
    EXPECT_EQ(item.extension(), c.extension.empty() ? std::string(3, '\0') : c.extension) << c.what;
    EXPECT_EQ(item.scaleX, 100) << c.what;
    EXPECT_EQ(item.uniform, 0) << c.what;
    ASSERT_EQ(im.doc.blocks[0].objects.size(), 1u) << c.what;
    EXPECT_EQ(im.doc.blocks[0].objects[0].extension, c.extension) << c.what;
  }
}

TEST(Pictures, HostFormsOfTheData) {
  // A PNG follows its info record and two zero bytes as read.
  Imported png = Import(Doc("{\\pict\\pngblip\\picw10\\pich10 " + Hex(kPng) + "}"));
  ASSERT_EQ(png.items.size(), 1u);
  EXPECT_EQ(png.items[0].host(), kPng);
  EXPECT_EQ(LoadU16(png.items[0].data.data() + 24), 0);

  // A Macintosh picture has 512 zero bytes before it.
  Imported mac = Import(Doc("{\\pict\\macpict " + Hex(std::vector<uint8_t>(1000, 0x11)) + "}"));
  ASSERT_EQ(mac.items.size(), 1u);
  const std::vector<uint8_t> pct = mac.items[0].host();
  ASSERT_EQ(pct.size(), 1512u);
  EXPECT_EQ(std::vector<uint8_t>(pct.begin(), pct.begin() + 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(pct[512], 0x11);

  // A metafile that draws nothing: a placeable header of the goal box, then the rectangle.
  Imported wmf = Import(Doc("{\\pict\\wmetafile8\\picwgoal720\\pichgoal360 " + Hex(MetaHeader(9)) + "}"));
  ASSERT_EQ(wmf.items.size(), 1u);
  const std::vector<uint8_t> meta = wmf.items[0].host();
  ASSERT_EQ(meta.size(), 80u);
  EXPECT_EQ(LoadU32(meta.data()), 0x9AC6CDD7u);
  EXPECT_EQ(LoadU16(meta.data() + 14), 1440);  // units per inch
  EXPECT_EQ(LoadU16(meta.data() + 22 + 6), 29u);  // the rectangle metafile's size in words
  EXPECT_EQ(LoadU16(meta.data() + 22 + 38 + 4), 0x041B);
  EXPECT_EQ(LoadU16(meta.data() + 22 + 38 + 6), 360);
  EXPECT_EQ(LoadU16(meta.data() + 22 + 38 + 8), 720);

  // A bitmap gets its file header: "BM", the size and the pixel offset after the colour table.
  Imported bmp = Import(Doc("{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel1\\wbmplanes1 4000c000}"));
  ASSERT_EQ(bmp.items.size(), 1u);
  const std::vector<uint8_t> file = bmp.items[0].host();
  ASSERT_EQ(file.size(), 70u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(LoadU32(file.data() + 2), 70u);
  EXPECT_EQ(LoadU32(file.data() + 10), 62u);
  EXPECT_EQ(LoadU16(file.data() + 14 + 14), 1);  // bit count
  // Rows bottom first: the second row (c0: both pixels white) comes first.
  EXPECT_EQ(file[62], 0xC0);
  EXPECT_EQ(file[66], 0x40);

  // A DIB's pixels follow its own colour table: none for 24 bits, whatever "wbmbitspixel" says.
  std::vector<uint8_t> dib(44, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, 1);
  Put32(dib, 8, 1);
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  Imported direct = Import(Doc("{\\pict\\dibitmap0 " + Hex(dib) + "}"));
  ASSERT_EQ(direct.items.size(), 1u);
  EXPECT_EQ(LoadU32(direct.items[0].host().data() + 10), 54u);
}

TEST(Pictures, ScalesAndSeveralPictures) {
  Imported im = Import(Doc("{\\pict\\pngblip\\picscalex0\\picscaley65536 " + Hex(kPng) + "}x{\\pict\\pngblip\\picscalex50 " +
                           Hex(kPng) + "}"));
  ASSERT_EQ(im.result, 0);
  EXPECT_EQ(im.text, u"a\u0001x\u0001b\n");
  ASSERT_EQ(im.items.size(), 2u);
  EXPECT_EQ(im.items[0].scaleX, 100);
  EXPECT_EQ(im.items[0].scaleY, 1);  // 65536 keeps its low 16 bits, and 0 is written as 1
  EXPECT_EQ(LoadU16(im.items[0].data.data() + 10), 1);
  EXPECT_EQ(im.items[1].scaleX, 50);
  EXPECT_EQ(im.items[1].scaleY, 100);
}

TEST(Pictures, DataInHexAndRaw) {
  struct Case {
    const char* what;
    std::string pict;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"hex across blanks and a line break", "{\\pict\\pngblip 0a 1B\r\n2c}", {0x0A, 0x1B, 0x2C}},
      {"odd digit dropped", "{\\pict\\pngblip 0a1}", {0x0A}},
      {"raw bytes with braces, a backslash and a NUL", std::string("{\\pict\\pngblip\\bin5 }{\\") + '\0' + "\n}",
       {'}', '{', '\\', 0, '\n'}},
      {"groups after the data", "{\\pict\\pngblip 0102{\\*\\blipuid 00ff}}", {1, 2}},
  };
  for (const Case& c : cases) {
    Imported im = Import(Doc(c.pict));
    ASSERT_EQ(im.result, 0) << c.what;
    ASSERT_EQ(im.items.size(), 1u) << c.what;
    EXPECT_EQ(im.items[0].host(), c.data) << c.what;
    EXPECT_EQ(im.text, u"a\u0001b\n") << c.what;
  }
}

TEST(Pictures, MalformedData) {
  struct Case {
    const char* what;
    std::string rtf;
    int16_t result;
    std::u16string text;
  };
  const Case cases[] = {
      // No byte read: the picture goes with its anchor, the text around it stays.
      {"no data", "{\\rtf1 Text {\\pict\\pngblip  } after\\par}", 0, u"Text  after\n"},
      {"a single digit", Doc("{\\pict\\pngblip a}"), 0, u"ab\n"},
      {"a single digit of a metafile", Doc("{\\pict\\wmetafile8 0}"), 0, u"ab\n"},
      {"raw data past the end of the input", "{\\rtf1 a{\\pict\\pngblip\\bin99999 ab}b\\par}", 0, u"ab\n"},
      {"raw data of a huge count", "{\\rtf1 a{\\pict\\pngblip\\bin4294967295 ab}b\\par}", 0, u"ab\n"},
      {"no data after a picture", Doc("{\\pict\\pngblip 01}{\\pict\\pngblip }"), 0, u"a\u0001b\n"},
      {"a letter outside the digits", Doc("{\\pict\\pngblip 0g}"), 2, u""},
      // Groups that leave no trace.
      {"nonshppict", Doc("{\\*\\nonshppict{\\pict\\pngblip 01}}"), 0, u"ab\n"},
      {"hidden", Doc("{\\v{\\pict\\pngblip 01}}"), 0, u"ab\n"},
      {"in a destination", "{\\rtf1{\\info{\\title t{\\pict\\pngblip 01}}}a\\par}", 0, u"a\n"},
  };
  for (const Case& c : cases) {
    Imported im = Import(c.rtf);
    EXPECT_EQ(im.result, c.result) << c.what;
    if (c.result == 0) {
      ASSERT_TRUE(im.doc.ok) << c.what << ": " << im.doc.failure;
      EXPECT_EQ(im.items.size(), c.text.find(u'\u0001') == std::u16string::npos ? 0u : 1u) << c.what;
      EXPECT_EQ(im.text, c.text) << c.what;
    }
  }
}

TEST(Pictures, ShppictIsReadInTheBody) {
  Imported im = Import(Doc("{\\*\\shppict{\\pict\\pngblip\\picw10\\pich10 " + Hex(kPng) + "}}{\\*\\nonshppict{\\pict\\wmetafile8 01}}"));
  ASSERT_EQ(im.result, 0);
  ASSERT_EQ(im.items.size(), 1u);
  EXPECT_EQ(im.items[0].extension(), "png");
  EXPECT_EQ(im.text, u"a\u0001b\n");
}

// The fields the words leave in the picture, before packing.
TEST(Pictures, WordsFillThePictureFields) {
  struct Case {
    const char* what;
    std::string pict;
    bool ownWriter;
    uint32_t type, unitsPerInch, bitsPerPixel;
  };
  const Case cases[] = {
      {"blipupi 95 from another writer", "{\\pict\\pngblip\\blipupi95 01}", false, 401, 96, 1},
      {"blipupi 95 from the own writer", "{\\pict\\pngblip\\blipupi95 01}", true, 401, 95, 1},
      {"blipupi 5 from another writer", "{\\pict\\pngblip\\blipupi5 01}", false, 401, 0, 1},
      {"blipupi 5 from the own writer", "{\\pict\\pngblip\\blipupi5 01}", true, 401, 5, 1},
      {"wbitmap of 2 bits becomes a 4-bit dib", "{\\pict\\wbitmap0\\picw2\\pich1\\wbmbitspixel2 c000}", false, 125, 0, 4},
      {"wbitmap of 24 bits", "{\\pict\\wbitmap0\\picw1\\pich1\\wbmbitspixel24 aabbcc00}", false, 125, 0, 24},
      {"wmetafile 6 fixes its units", "{\\pict\\wmetafile6\\picwgoal10\\pichgoal10 01}", false, 618, 1440, 1},
      // A metafile that draws nothing becomes the rectangle, in twips.
      {"wmetafile 6 with blipupi", "{\\pict\\wmetafile6\\blipupi96\\picwgoal10\\pichgoal10 01}", false, 599, 1440, 1},
  };
  for (const Case& c : cases) {
    ReaderRun run("{\\rtf1 " + c.pict + "}", [&](CFImport& im) { im.ownWriter_ = c.ownWriter; });
    ASSERT_EQ(run.Parse(), 0) << c.what;
    ASSERT_EQ(run.blocks().size(), 1u) << c.what;
    ASSERT_EQ(run.blocks()[0].pictures_.size(), 1u) << c.what;
    const CFPicture& p = run.blocks()[0].pictures_[0];
    EXPECT_EQ(p.type, c.type) << c.what;
    EXPECT_EQ(p.unitsPerInch, c.unitsPerInch) << c.what;
    EXPECT_EQ(p.bitsPerPixel, c.bitsPerPixel) << c.what;
    EXPECT_EQ(p.textPosition, 1u) << c.what;
    EXPECT_EQ(p.flags & 0x200, 0x200u) << c.what;
  }
}

TEST(Pictures, TwoBitBitmapHasSixteenColours) {
  ReaderRun run("{\\rtf1 {\\pict\\wbitmap0\\picw2\\pich1\\wbmplanes1\\wbmbitspixel2 6000}}");
  ASSERT_EQ(run.Parse(), 0);
  const CFPicture& p = run.blocks()[0].pictures_[0];
  ASSERT_EQ(p.data.Length(), 40u + 64u + 4u);
  EXPECT_EQ(LoadU16(p.data.Data() + 14), 4);
#ifndef _WIN32
  // Pixels 1 and 2 of the two-bit row 01 10 as 4-bit indexes (on Windows the display driver
  // chooses the indexes).
  EXPECT_EQ(p.data.Data()[104], 0x12);
#endif
  EXPECT_EQ(p.hostSize, 108u + 14u);
}

}  // namespace

namespace {

// A shape's "pib" picture is filed with the shape; a second replaces the first unless it failed.
TEST(Pictures, ShapePicturesAreFiledWithTheirShape) {
  struct Case {
    const char* what;
    std::string pib;
    uint8_t firstByte;
  };
  const Case cases[] = {
      {"one picture", "{\\pict\\pngblip 0102}", 1},
      {"the second replaces the first", "{\\pict\\pngblip 0102}{\\pict\\jpegblip 0304}", 3},
      {"a failed second leaves the first", "{\\pict\\pngblip 0102}{\\pict\\emfblip 0304}", 1},
  };
  for (const Case& c : cases) {
    ReaderRun run("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + c.pib + "}}}}b}");
    ASSERT_EQ(run.Parse(), 0) << c.what;
    const CFTextBlock& block = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(block), "ab$") << c.what;
    EXPECT_TRUE(block.pictures_.empty()) << c.what;
    ASSERT_EQ(block.shapePictures_.size(), 1u) << c.what;
    ASSERT_EQ(block.shapes_.size(), 1u) << c.what;
    EXPECT_EQ(block.shapes_[0].pictureIndex, 1u) << c.what;
    ASSERT_EQ(block.shapePictures_[0].data.Length(), 2u) << c.what;
    EXPECT_EQ(block.shapePictures_[0].data.Data()[0], c.firstByte) << c.what;
  }
}

}  // namespace

namespace {

// Import, export and import again: every picture the writer writes comes back as the same item
// (it writes no Macintosh pictures and no empty ones).
TEST(Pictures, RoundTripsKeepTheItems) {
  std::vector<uint8_t> dib(44, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, 1);
  Put32(dib, 8, 1);
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  std::vector<uint8_t> meta = MetaHeader(17);
  for (uint8_t b : {5, 0, 0, 0, 0x0B, 0x02, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}) meta.push_back(b);
  const std::string picts[] = {
      "{\\pict\\pngblip\\picw100\\pich50 " + Hex(kPng) + "}",
      "{\\pict\\jpegblip\\picw100\\pich50\\picwgoal400\\pichgoal300\\picscalex50 " + Hex(kPng) + "}",
      "{\\pict\\emfblip " + Hex(Emf()) + "}",
      "{\\pict\\dibitmap0 " + Hex(dib) + "}",
      "{\\pict\\wbitmap0\\picw2\\pich2 4000c000}",
      "{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal720\\pichgoal720 " + Hex(meta) + "}",
  };
  for (const std::string& pict : picts) {
    const Imported once = Import(Doc(pict));
    ASSERT_EQ(once.result, 0) << pict;
    ASSERT_EQ(once.items.size(), 1u) << pict;
    const ExportedRtf exported = ExportToRtf(once.bytes);
    ASSERT_EQ(exported.code, 0) << pict;
    const Imported twice = Import(exported.rtf);
    ASSERT_EQ(twice.result, 0) << exported.rtf;
    EXPECT_EQ(twice.text, once.text) << exported.rtf;
    ASSERT_EQ(twice.items.size(), 1u) << exported.rtf;
    const Item& a = once.items[0];
    const Item& b = twice.items[0];
    EXPECT_EQ(b.width, a.width) << exported.rtf;
    EXPECT_EQ(b.height, a.height) << exported.rtf;
    EXPECT_EQ(b.scaleX, a.scaleX) << exported.rtf;
    EXPECT_EQ(b.scaleY, a.scaleY) << exported.rtf;
    EXPECT_EQ(b.data, a.data) << exported.rtf;
  }
}

}  // namespace

namespace {

// Every prefix of a document full of pictures is read without a read past the input (the reader's
// input sits at the end of guarded memory) and ends with a result; data that the input ends in
// are never met twice, also after a picture that already has its anchor.
TEST(Pictures, CutInputEndsTheReading) {
  std::vector<uint8_t> meta = MetaHeader(9 + 36 + 3);
  std::vector<uint8_t> stretch(72, 0);
  Put32(stretch, 0, 36);
  Put16(stretch, 4, 0x0F43);
  Put32(stretch, 28, 40);
  meta.insert(meta.end(), stretch.begin(), stretch.end());
  for (uint8_t b : {3, 0, 0, 0, 0, 0}) meta.push_back(b);
  const std::string rtf = "{\\rtf1 a{\\pict\\wmetafile6\\picw10\\pich10 " + Hex(meta) + "}{\\pict\\emfblip " + Hex(Emf()) +
                          "}{\\pict\\wbitmap0\\picw2\\pich2 4000c000}{\\pict\\pngblip\\bin3 abc}{\\*\\shppict{\\pict\\dibitmap0 " +
                          Hex(std::vector<uint8_t>(44, 0x28)) + "}}b\\par}";
  // The document ends where the input does, with what was read.
  for (size_t n = 0; n <= rtf.size(); ++n) {
    ReaderRun run(rtf.substr(0, n));
    EXPECT_EQ(run.Parse(), 0) << n << ": " << rtf.substr(0, n);
  }
  ReaderRun whole(rtf);
  ASSERT_EQ(whole.Parse(), 0);
  EXPECT_EQ(whole.blocks()[0].pictures_.size(), 5u);

  struct Case {
    const char* what;
    std::string rtf;
    std::u16string text;
  };
  const Case cases[] = {
      {"inside the data", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard x{\\pict\\pngblip 89504e47", u"x"},
      {"inside the data of a second picture", "{\\rtf1 a{\\pict\\pngblip 01}{\\pict\\emfblip 01", u"a\u0001"},
      {"inside a group after the data", "{\\rtf1 a{\\pict\\pngblip 01{\\*\\blipuid 12", u"a\u0001"},
      {"inside raw data", "{\\rtf1 a{\\pict\\pngblip\\bin9 01", u"a"},
  };
  for (const Case& c : cases) {
    Imported im = Import(c.rtf);
    ASSERT_EQ(im.result, 0) << c.what;
    ASSERT_TRUE(im.doc.ok) << c.what << ": " << im.doc.failure;
    EXPECT_EQ(im.text, c.text) << c.what;
    EXPECT_EQ(im.items.size(), c.text.find(u'\u0001') == std::u16string::npos ? 0u : 1u) << c.what;
  }
}

}  // namespace
