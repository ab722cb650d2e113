// The object writer: the host's own item class of OLE objects, the "object" group, fixed-position
// objects carried unchanged but for their place in the drawing order, and the 32-bit bitmaps that
// are written with 24 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/writer_harness.h"
#include "writer/picture_records.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::ByteWriter;
using hostdoc::DocBuilder;

// OLE object data: the 42-byte item header of the given class and a storage of s bytes.
std::vector<uint8_t> ItemData(const char* className, uint32_t s) {
  // The first count leaves out its own four bytes. With a ten-letter class name the header is 42
  // bytes and 16 zeros follow the storage, so the whole is s + 58 and the count s + 54. The
  // storage size then stands at offset 38, where a case below overwrites it; a name of another
  // length would move it.
  ByteWriter w;
  w.U32(s + 54).U16(0xFFFF).U16(0).U16(static_cast<uint16_t>(std::strlen(className)));
  for (const char* c = className; *c != 0; ++c) w.U8(static_cast<uint8_t>(*c));
  w.U8(0).U8(1).U8(0).U8(0).U32(1).U32(1).U16(0).U32(1).U32(s).Zeros(s + 16);
  return w.bytes;
}

TEST(ObjectWriter, OwnItemClassIsRecognisedPerObject) {
  // One writer serves all cases in turn, so a class recognised or refused for one object must not
  // decide about the next. That is why good items follow a foreign and a malformed one.
  WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    uint32_t expected;
  } cases[] = {
      {"the host's class", ItemData("ROzedaZuvu", 100), 100},
      {"another class", ItemData("OtherClass", 100), 0},
      {"the host's class after a foreign one", ItemData("ROzedaZuvu", 7), 7},
      {"a count that does not match the size", [] {
         auto d = ItemData("ROzedaZuvu", 100);
         // The data is 158 bytes long, so the count would have to be 154.
         StoreU32(d.data(), 10);
         return d;
       }(),
       0},
      {"a storage larger than the data", [] {
         auto d = ItemData("ROzedaZuvu", 10);
         // The leading count stays right here (64 for 68 bytes), so the storage size alone must be
         // refused: 42 + 60 reaches past byte 68.
         StoreU32(d.data() + 38, 60);
         return d;
       }(),
       0},
      {"the host's class after a malformed one", ItemData("ROzedaZuvu", 1), 1},
      {"too short", std::vector<uint8_t>(20, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is the size of the storage, and 0 stands for an object that is not the host's own
    // or is malformed.
    EXPECT_EQ(w->FindNativeObject(c.data.data(), static_cast<uint32_t>(c.data.size())), c.expected);
  }
}

TEST(ObjectWriter, ObjectGroup) {
  WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
  w.PrepareTables(false);
  CFBuffer result;
  // The size is in twips. The metafile extents expected below are the same size in hundredths of a
  // millimetre: 1440 twips are one inch, hence 2540, and 720 give 1270.
  MakePlaceholderPicture(result, 0xFFFFFF, 1440, 720, 100, 100);
  const uint8_t ole1[] = {1, 2, 0xAB};
  const std::string picture = "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\\picscalex100"
                              "\\picscaley100\\blipupi1440 \r\n";
  // An empty class name or a null class id leaves its group out, and a scale of 100 writes no
  // scale word.
  struct Case {
    const char* what;
    uint16_t scale;
    std::u16string className;
    const char* classId;
    bool withResult;
    std::string expected;
  } cases[] = {
      {"scales of 100, a registered class", 100, u"Paint.Picture", nullptr, false,
       "{\\object\\objemb\\objw1440\\objh720{\\*\\objclass Paint.Picture}{\\*\\objdata \r\n0102ab}}"},
      {"other scales and a class id (its braces escaped)", 50, u"", "{1-2}", false,
       "{\\object\\objemb\\objw1440\\objh720\\objscalex50\\objscaley50{\\*\\oleclsid \\{1-2\\}}{\\*\\objdata \r\n0102ab}}"},
      {"with its presentation", 100, u"", nullptr, true,
       "{\\object\\objemb\\objw1440\\objh720{\\*\\objdata \r\n0102ab}\r\n{\\result" + picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> pos(60, 0);
    StoreI32(pos.data() + kPosWidth, 1440);
    StoreI32(pos.data() + kPosHeight, 720);
    StoreU16(pos.data() + kPosScaleX, c.scale);
    StoreU16(pos.data() + kPosScaleY, c.scale);
    w->WriteObjectGroup(pos.data(), ole1, 3, FWString(c.className.begin(), c.className.end()), c.classId,
                        c.withResult ? result.Data() : nullptr, c.withResult ? result.Data() + 60 : nullptr, 1);
    const std::string out = w.Take();
    // Compared as a prefix, because in the last case the picture's hexadecimal digits follow the
    // expected text.
    EXPECT_EQ(out.substr(0, c.expected.size()), c.expected);
    if (c.withResult) {
      // The three braces close the picture, the result group and the object group, in that order.
      EXPECT_EQ(out.substr(out.size() - 3), "}}}");
    }
  }
}

TEST(ObjectWriter, OleObjectWithoutAStorageBackEndIsLeftOut) {
  // A storage that is no compound file cannot be opened: the object is left out, and the document
  // is written.
  ByteWriter head;
  head.U16(0x8001).U16(0).U16(0x4000).U16(100).U16(100).U16(1440).U16(720).U16(0).U32(0);
  BlockBuilder block(u"x\x01y");
  // The storage is 64 zero bytes behind a valid item header, so the item has the form of the
  // host's class and only its storage is unusable.
  block.ObjectRecord(head.bytes, ItemData("ROzedaZuvu", 64));
  const ExportedRtf rtf = ExportToRtf(DocBuilder().Block(block.Build()).Build());
  ASSERT_EQ(rtf.code, 0);
  // The blank ends the control word before the text. The object's character 0x01 leaves nothing
  // between x and y.
  EXPECT_NE(rtf.rtf.find(" xy}"), std::string::npos);
  EXPECT_EQ(rtf.rtf.find("\\object"), std::string::npos);
}

TEST(ObjectWriter, FixedObjectsKeepTheirBytes) {
  // Data of 50 bytes whose last 44 are the extension; its z value at 12.
  auto record = [](int32_t z) {
    ByteWriter data;
    // The extension starts at byte 6 (50 - 44), so its offset 12 is byte 18 of the data, just
    // after the two runs of zeros.
    data.Zeros(6).Zeros(12).U32(static_cast<uint32_t>(z)).Zeros(28);
    std::vector<uint8_t> r = hostdoc::FixedObject(data.bytes);
    StoreU32(r.data(), 44);
    StoreU16(r.data() + 4, 5);
    return r;
  };
  auto hex = [](const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The break goes before bytes 50, 100 and so on, so data that ends on a full line, like this
      // 50-byte record, has no break after it.
      if (i != 0 && i % 50 == 0) s += "\r\n";
      s += digits[bytes[i] >> 4];
      s += digits[bytes[i] & 15];
    }
    return s;
  };
  struct Case {
    const char* what;
    std::vector<int32_t> zs;
    std::vector<int32_t> written;
  } cases[] = {
      {"no z values: unchanged", {0, 0}, {0, 0}},
      {"z values become the place in the order, inverted behind the text", {7, -3}, {0, ~1}},
  };
  // In the second case 7 becomes 0 and -3 becomes ~1, which is -2. Inverting keeps the value
  // negative even for place 0, so an object behind the text stays there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocBuilder doc;
    doc.Block(BlockBuilder(u"a").Build());
    for (int32_t z : c.zs) doc.FixedObjectRecord(record(z));
    const ExportedRtf rtf = ExportToRtf(doc.Build());
    ASSERT_EQ(rtf.code, 0);
    std::string expected;
    // The expected record comes from the same builder with only z replaced, so a change to another
    // byte fails the search. Both groups are looked for as one string, which also fixes their
    // order and that nothing stands between them.
    for (int32_t z : c.written) expected += "{\\*\\qvfixedobj \r\n" + hex(record(z)) + "}";
    EXPECT_NE(rtf.rtf.find(expected), std::string::npos) << rtf.rtf;
  }
}

TEST(ObjectWriter, Dib32To24) {
  auto dib = [](uint32_t compression, std::vector<uint32_t> masks, std::vector<uint8_t> pixels, int32_t height) {
    ByteWriter w;
    // A 40-byte header for an image one pixel wide: the bit count is at offset 14 and the
    // compression at 16. Masks, if given, follow the header and precede the pixels.
    w.U32(40).U32(1).U32(static_cast<uint32_t>(height)).U16(1).U16(32).U32(compression).U32(0).U32(0).U32(0);
    w.U32(0).U32(0);
    for (uint32_t m : masks) w.U32(m);
    w.Put(pixels);
    return w.bytes;
  };
  // A row of 24-bit pixels is padded to four bytes, so one pixel gives three colour bytes and a
  // zero. In the scaled case the pixel is 0x021F: green is (0x021F & 0x3E0) >> 5 = 16, and 16 *
  // 255 / 31 rounds to 132.
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    bool ok;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"plain: the fourth byte dropped", dib(0, {}, {10, 20, 30, 40}, 1), true, {10, 20, 30, 0}},
      {"plain masks as bit fields", dib(3, {0xFF0000, 0xFF00, 0xFF}, {10, 20, 30, 40}, 1), true, {10, 20, 30, 0}},
      // Five bits a channel: blue 0x1F -> 255, green 0x10 -> 132, red 0 -> 0.
      {"other masks are scaled", dib(3, {0x7C00, 0x3E0, 0x1F}, {0x1F, 0x02, 0, 0}, 1), true, {255, 132, 0, 0}},
      {"rows past the data", dib(0, {}, {10, 20, 30, 40}, 2), false, {}},
      {"another compression", dib(1, {}, {10, 20, 30, 40}, 1), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFBuffer out;
    EXPECT_EQ(ConvertDib32To24(out, c.in.data(), c.in.size()), c.ok);
    if (!c.ok) {
      // A refused bitmap must leave the output empty, with no half-written header.
      EXPECT_EQ(out.Length(), 0u);
      continue;
    }
    // 40 bytes of header and one padded row. The masks are gone, which is why the compression must
    // read 0 below.
    ASSERT_EQ(out.Length(), 44u);
    EXPECT_EQ(LoadU16(out.Data() + 14), 24);
    EXPECT_EQ(LoadU32(out.Data() + 16), 0u);
    EXPECT_EQ(std::vector<uint8_t>(out.Data() + 40, out.Data() + 44), c.pixels);
  }
}

}  // namespace
