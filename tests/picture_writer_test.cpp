// The picture writer: inline picture items of a block as "pict" groups (the type word and sizes each
// host form asks for, and its bytes), linked pictures as INCLUDEPICTURE fields, control objects with
// their preview or a placeholder, and the items that write nothing.
#include <gtest/gtest.h>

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

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0 && i % 50 == 0) s += "\r\n";
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

// The 20-byte head of an inline item: kind, flags, scales, size in twips.
std::vector<uint8_t> ItemHead(uint16_t kind, int16_t width, int16_t height, uint16_t scaleX = 100,
                              uint16_t scaleY = 100) {
  ByteWriter w;
  w.U16(kind).U16(0).U16(0).U16(scaleX).U16(scaleY).U16(static_cast<uint16_t>(width)).U16(static_cast<uint16_t>(height));
  w.U16(0).U32(0);
  return w.bytes;
}

// Picture data of the embedded form: PictureInfoRec, two zero bytes, the host form of the picture.
std::vector<uint8_t> Embedded(const char* ext, const std::vector<uint8_t>& bytes, uint16_t type = 220) {
  ByteWriter w;
  w.U16(0).U16(type).U32(static_cast<uint32_t>(26 + bytes.size())).U16(100).U16(100).U32(0).U16(0).U16(0);
  w.U8(ext[0]).U8(ext[1]).U8(ext[2]).U8(0).U16(0).Put(bytes);
  return w.bytes;
}

std::vector<uint8_t> Placeable(int16_t right, int16_t bottom, uint16_t units) {
  ByteWriter w;
  w.U32(0x9AC6CDD7u).U16(0).U16(0).U16(0).U16(static_cast<uint16_t>(right)).U16(static_cast<uint16_t>(bottom));
  w.U16(units).U32(0).U16(0);
  return w.bytes;
}

// A bitmap file header and a DIB of width x 1 pixels at the bit count, with the given pixel bytes.
std::vector<uint8_t> Bitmap(int32_t width, uint16_t bits, const std::vector<uint8_t>& pixels) {
  ByteWriter w;
  w.U16(0x4D42).U32(0).U32(0).U32(54);
  w.U32(40).U32(static_cast<uint32_t>(width)).U32(1).U16(1).U16(bits).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  w.Put(pixels);
  return w.bytes;
}

// What the writer makes of the first inline item of a one-block document ("" when it writes nothing,
// "error N" when it fails).
std::string WriteFirstItem(const std::vector<uint8_t>& head, const std::vector<uint8_t>& data,
                           std::u16string name = u"") {
  BlockBuilder block(u"\x01");
  block.Flags(0x3 | 0x200).ObjectRecord(head, data, name.empty() ? 0 : 1);
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  EXPECT_EQ(w.Code(), 0);
  if (!name.empty()) w->docStrings_.push_back(FWString(name.begin(), name.end()));
  w.PrepareTables(false);
  const uint8_t* first = w.Input() + LoadU32(w->docHeader_ + 4);
  const int code = ErrorOf([&] {
    w->stream_.Open(first, w->InputEnd());
    w->WritePicture(0, nullptr, nullptr, 0);
  });
  if (code != 0) return "error " + std::to_string(code);
  return w.Take();
}

const std::vector<uint8_t> kBytes = {0x89, 0x50, 0x4E, 0x47, 0x01};

TEST(PictureWriter, EmbeddedPictureForms) {
  const std::vector<uint8_t> metafile = {1, 0, 9, 0, 0, 3};
  std::vector<uint8_t> wmf1440 = Placeable(1440, 720, 1440), wmf2540 = Placeable(2540, 1270, 2540);
  wmf1440.insert(wmf1440.end(), metafile.begin(), metafile.end());
  wmf2540.insert(wmf2540.end(), metafile.begin(), metafile.end());
  const std::string sizes = "\\picwgoal1440\\pichgoal720\\picscalex100\\picscaley100";

  // 2 x 1 pixels of 32 bits become rows of 24 bits, 8 bytes long with their spare bytes.
  const std::vector<uint8_t> bgra = {1, 2, 3, 0xFF, 4, 5, 6, 0xFF};
  ByteWriter dib24;
  dib24.U32(40).U32(2).U32(1).U16(1).U16(24).U32(0).U32(8).U32(0).U32(0).U32(0).U32(0);
  dib24.Put({1, 2, 3, 4, 5, 6, 0, 0});
  const std::vector<uint8_t> bmp24 = Bitmap(2, 24, {1, 2, 3, 4, 5, 6, 0, 0});
  const std::vector<uint8_t> dib8(bmp24.begin() + 14, bmp24.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    std::string expected;
  } cases[] = {
      {"png: hundredths of a millimetre from the twips", Embedded("png", kBytes),
       "{\\pict\\pngblip\\picw2540\\pich1270" + sizes + " \r\n" + Hex(kBytes) + "}"},
      {"emf", Embedded("emf", kBytes), "{\\pict\\emfblip\\picw2540\\pich1270" + sizes + " \r\n" + Hex(kBytes) + "}"},
      {"jpg", Embedded("jpg", kBytes), "{\\pict\\jpegblip\\picw2540\\pich1270" + sizes + " \r\n" + Hex(kBytes) + "}"},
      {"wmf at 1440 units: the box in hundredths of a millimetre and its units",
       Embedded("wmf", wmf1440),
       "{\\pict\\wmetafile8\\picw2540\\pich1270" + sizes + "\\blipupi1440 \r\n" + Hex(metafile) + "}"},
      {"wmf at 2540 units writes no units", Embedded("wmf", wmf2540),
       "{\\pict\\wmetafile8\\picw2540\\pich1270" + sizes + " \r\n" + Hex(metafile) + "}"},
      {"bmp: the DIB without its file header",
       Embedded("bmp", bmp24),
       "{\\pict\\dibitmap0\\picw2\\pich1" + sizes + "\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes8 \r\n" + Hex(dib8) + "}"},
      {"a 32-bit bmp is written with 24 bits", Embedded("bmp", Bitmap(2, 32, bgra)),
       "{\\pict\\dibitmap0\\picw2\\pich1" + sizes + "\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes8 \r\n" +
           Hex(dib24.bytes) + "}"},
      {"the older record type is read too", Embedded("png", kBytes, 120),
       "{\\pict\\pngblip\\picw2540\\pich1270" + sizes + " \r\n" + Hex(kBytes) + "}"},
      {"a Macintosh picture writes nothing", Embedded("pct", std::vector<uint8_t>(512 + 4, 0)), ""},
      {"another record type writes nothing", Embedded("png", kBytes, 99), ""},
      {"an empty picture writes nothing", Embedded("\0\0\0", {}), ""},
      {"a wmf too short for its header writes nothing", Embedded("wmf", {1, 2, 3}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteFirstItem(ItemHead(0x8000, 1440, 720), c.data), c.expected);
  }
}

TEST(PictureWriter, SizesComeFromTheItemHead) {
  // A uniform scale replaces both scales; the sizes are the head's twips.
  ByteWriter head;
  head.U16(0x8000).U16(0).U16(0).U16(50).U16(60).U16(2880).U16(1440).U16(100).U32(0);
  EXPECT_EQ(WriteFirstItem(head.bytes, Embedded("png", kBytes)),
            "{\\pict\\pngblip\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440\\picscalex100\\picscaley100 \r\n" +
                Hex(kBytes) + "}");
}

TEST(PictureWriter, NamedPictureCarriesItsName) {
  EXPECT_EQ(WriteFirstItem(ItemHead(0x8000, 1440, 720), Embedded("png", kBytes), u"Logo"),
            "{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}"
            "{\\sp{\\sn wzName}{\\sv Logo}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}"
            "\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\\picscalex100\\picscaley100 \r\n" +
                Hex(kBytes) + "}");
}

TEST(PictureWriter, LinkedPictureBecomesAnIncludeField) {
  // The ANSI name, its two zero bytes, one UTF-16 entry with its terminator and the closing entry.
  const std::u16string path = u"C:\\pics\\a.png";
  ByteWriter w;
  const std::string ansi = "C:\\pics\\a.png";
  const uint32_t n = static_cast<uint32_t>(ansi.size());
  w.U16(0).U16(220).U32(n + 2 * static_cast<uint32_t>(path.size()) + 52).U16(100).U16(100).U32(0);
  w.U16(static_cast<uint16_t>(n)).U16(0).Zeros(4);
  for (char c : ansi) w.U8(static_cast<uint8_t>(c));
  w.U16(0).U32(1).U32(static_cast<uint32_t>(2 * path.size() + 2)).U32(0).Utf16(path, true).Zeros(12);
  EXPECT_EQ(WriteFirstItem(ItemHead(0x8000, 1440, 720), w.bytes),
            "{\\field{\\*\\fldinst INCLUDEPICTURE \"C:\\\\\\\\pics\\\\\\\\a.png\" \\\\d}{\\fldrslt {}}}");
}

TEST(PictureWriter, ControlObjectsWriteTheirGroupInsideThePicture) {
  const std::vector<uint8_t> xml = {'<', 'c', '/', '>'};
  auto control = [&](uint32_t version, const std::vector<uint8_t>& preview) {
    ByteWriter w;
    w.U32(version).U32(16).U32(static_cast<uint32_t>(xml.size())).U32(0).Put(xml).Put(preview);
    return w.bytes;
  };
  const std::vector<uint8_t> preview = Embedded("png", kBytes);
  const std::string picture =
      "\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\\picscalex100\\picscaley100 \r\n" + Hex(kBytes) + "}";
  // The white placeholder: a 76-byte metafile filled with white, at 1440 units per inch.
  CFBuffer placeholder;
  MakePlaceholderPicture(placeholder, 0xFFFFFF, 1440, 720, 100, 100);
  const std::vector<uint8_t> white(placeholder.Data() + 108, placeholder.Data() + 184);
  struct Case {
    const char* what;
    uint16_t kind;
    std::vector<uint8_t> data;
    std::string expected;
  } cases[] = {
      {"a chart of version 100: a plain XML group", 0x8009, control(100, preview),
       "{\\pict{\\*\\qvObject32777{\\qvChartXML4 \r\n3c632f3e}}" + picture},
      {"a net control of version 100: no version word", 0x8010, control(100, preview),
       "{\\pict{\\*\\qvObject32784{\\*\\qvNetCntlXML4 \r\n3c632f3e}}" + picture},
      {"another version is written", 0x8010, control(7, preview),
       "{\\pict{\\*\\qvObject32784\\qvNetCntlVersion7{\\*\\qvNetCntlXML4 \r\n3c632f3e}}" + picture},
      {"a preview ending in the last 24 bytes: a white placeholder of the frame's size", 0x8009,
       control(100, std::vector<uint8_t>(23, 0)),
       "{\\pict{\\*\\qvObject32777{\\qvChartXML4 \r\n3c632f3e}}\\wmetafile8\\picw2540\\pich1270\\picwgoal1440"
       "\\pichgoal720\\picscalex100\\picscaley100\\blipupi1440 \r\n" +
           Hex(white) + "}"},
      {"an XML size past the data writes nothing", 0x8009, [&] {
         auto d = control(100, preview);
         StoreU32(d.data() + 8, 100000);
         return d;
       }(),
       ""},
      {"an unknown kind writes nothing", 0x8003, control(100, preview), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteFirstItem(ItemHead(c.kind, 1440, 720), c.data), c.expected);
  }
}

TEST(PictureWriter, ItemsPastTheirPartAreMalformed) {
  // The head claims more data than the block holds: the block view refuses it or the walk does.
  BlockBuilder block(u"\x01");
  block.ObjectRecord(ItemHead(0x8000, 1440, 720), Embedded("png", kBytes));
  std::vector<uint8_t> bytes = block.Build();
  const size_t head = block.HeaderOffset() + 22 + 20 + 50 + 6 + 62;
  StoreU32(bytes.data() + head + 16, 0x7FFFFFF0);
  const ExportedRtf rtf = ExportToRtf(DocBuilder().Block(bytes).Build());
  EXPECT_EQ(rtf.code, 1);
}

TEST(PictureWriter, PlaceholderMetafileLayout) {
  CFBuffer b;
  MakePlaceholderPicture(b, 0x123456, 300, 200, 90, 80);
  const uint8_t* p = b.Data();
  ASSERT_EQ(b.Length(), 184u);
  EXPECT_EQ(LoadU16(p + 4), 0x8000);
  EXPECT_EQ(LoadU32(p + 56), 124u);
  EXPECT_EQ(LoadU16(p + 62), 220);
  EXPECT_EQ(LoadU32(p + 64), 124u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 80), 3), "wmf");
  EXPECT_EQ(LoadU16(p + 96), 300);
  EXPECT_EQ(LoadU16(p + 98), 200);
  EXPECT_EQ(LoadU16(p + 100), 1440);
  // The metafile: header of 38 words, the background colour, an opaque text rectangle of the size.
  EXPECT_EQ(LoadU32(p + 108 + 6), 38u);
  EXPECT_EQ(LoadU32(p + 108 + 44), 0x123456u);
  EXPECT_EQ(LoadU16(p + 108 + 52), 0x0A32);
  EXPECT_EQ(LoadU16(p + 108 + 64), 300);
  EXPECT_EQ(LoadU16(p + 108 + 66), 200);
  EXPECT_EQ(LoadU16(p + 108 + 74), 0);
}

}  // namespace
