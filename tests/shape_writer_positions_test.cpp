// The collection of positioned objects: which records become objects, their anchors, shape ids,
// names and places in the drawing order, and a floating picture and a text frame written whole.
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

// A floating object's 60-byte head.
std::vector<uint8_t> FrameHead(uint16_t kind, uint16_t anchor, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t z = 0, uint16_t name = 0, uint16_t flags = 0) {
  ByteWriter w;
  w.U32(0).U16(kind).U16(3).U16(anchor).U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y));
  w.U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height)).U16(100).U16(100).U16(flags);
  w.U16(180).U16(0).U16(180).U16(0).U32(0).U16(name).U32(static_cast<uint32_t>(z)).U16(0).U32(0).U32(0);
  return w.bytes;
}

std::vector<uint8_t> Png() {
  ByteWriter w;
  w.U16(0).U16(220).U32(30).U16(100).U16(100).U32(0).U16(0).U16(0).U8('p').U8('n').U8('g').U8(0).U16(0);
  w.U8(0x89).U8(0x50).U8(0x4E).U8(0x47);
  return w.bytes;
}

// A text frame's document: one block of text, then its document information.
std::vector<uint8_t> FrameDocument(const std::u16string& text, uint16_t lineWidth = 15) {
  ByteWriter w;
  w.U16(1800).U16(1).U32(14).U16(0).U32(0).Put(BlockBuilder(text).Build());
  w.U32(0).U32(48).U16(48).Zeros(10).U16(144).U16(72).U16(144).U16(72).U32(0x80000000u).Zeros(10).U16(lineWidth);
  w.Zeros(12).U16(0);
  return w.bytes;
}

std::vector<uint8_t> InlineHead(int16_t width, int16_t height) {
  ByteWriter w;
  w.U16(0x8007).U16(0).U16(0).U16(100).U16(100).U16(static_cast<uint16_t>(width)).U16(static_cast<uint16_t>(height));
  w.U16(0).U32(0);
  return w.bytes;
}

TEST(PositionedObjects, ShapeIdsInTextOrder) {
  // A floating picture, an inline text frame and a floating picture, with a page background: the
  // background takes 1025 and the inline frame one id more.
  BlockBuilder block(u"a\x01" u"b");
  block.FrameRecord(FrameHead(0x8000, 1, 0, 0, 100, 100), Png());
  block.FrameRecord(FrameHead(0x8000, 3, 0, 0, 100, 100), Png());
  block.ObjectRecord(InlineHead(500, 300), FrameDocument(u"x"));
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  ASSERT_EQ(w.Code(), 0);
  w->backgroundColor_ = 0xFFFFFF;
  w.PrepareTables(false);
  ASSERT_EQ(w->anchoredObjects_.size(), 3u);
  const uint32_t ids[] = {1026, 1027, 1029};
  const uint32_t anchors[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->anchoredObjects_[i].shapeId, ids[i]) << i;
    EXPECT_EQ(w->anchoredObjects_[i].textPos, anchors[i]) << i;
  }
  EXPECT_EQ(w->textFrameCount_, 1u);
  // The inline frame: its own rectangle from 0, 0, less the line.
  EXPECT_EQ(w->anchoredObjects_[1].rect[2], 500 - 15);
  EXPECT_EQ(w->anchoredObjects_[1].rect[3], 300 - 15);
  EXPECT_NE(w->anchoredObjects_[1].frameInfo, nullptr);
}

TEST(PositionedObjects, HeaderIdsStartPastTheBody) {
  struct Case {
    uint32_t nextBodyId;
    uint32_t firstHeaderId;
  } cases[] = {{1100, 2049}, {1793, 2049}, {2100, 2305}};
  for (const Case& c : cases) {
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
    w.PrepareTables(false);
    w->anchoredObjects_.clear();
    w->anchoredObjects_.resize(2 + c.nextBodyId - 1025);
    w->headerObjectCount_ = 2;
    w->anchoredObjects_[0].flags = 0x3;  // an inline header object skips one id
    w->backgroundColor_ = 0x80000000u;
    w->AssignShapeIds();
    EXPECT_EQ(w->anchoredObjects_[0].shapeId, c.firstHeaderId);
    EXPECT_EQ(w->anchoredObjects_[1].shapeId, c.firstHeaderId + 2);
    EXPECT_EQ(w->anchoredObjects_.back().shapeId, c.nextBodyId - 1);
  }
}

TEST(PositionedObjects, DrawingOrderOfTheBody) {
  BlockBuilder block(u"abcde");
  const int32_t zs[] = {3, 0, -2, 5, -7};
  for (int i = 0; i < 5; ++i) block.FrameRecord(FrameHead(0x8000, static_cast<uint16_t>(i + 1), 0, 0, 10, 10, zs[i]), Png());
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  w.PrepareTables(false);
  ASSERT_EQ(w->anchoredObjects_.size(), 5u);
  const uint32_t expected[] = {1, 0, 4, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w->anchoredObjects_[i].zOrder, expected[i]) << i;
  EXPECT_TRUE(w->out_.HasFlag(0x20000000));
  EXPECT_EQ(w->anchoredObjects_[2].flags & 0x40, 0x40u);

  // Without a non-zero z there is no order and no "shpz".
  BlockBuilder flat(u"ab");
  flat.FrameRecord(FrameHead(0x8000, 1, 0, 0, 10, 10), Png()).FrameRecord(FrameHead(0x8000, 2, 0, 0, 10, 10), Png());
  const ExportedRtf rtf = ExportToRtf(DocBuilder().Block(flat.Build()).Build());
  ASSERT_EQ(rtf.code, 0);
  EXPECT_EQ(rtf.rtf.find("\\shpz"), std::string::npos);
  EXPECT_NE(rtf.rtf.find("\\shplid1026"), std::string::npos);
}

TEST(PositionedObjects, DrawingOrderOfHeadersAndFooters) {
  // Anchored objects of two stories and a fixed object of the first: zero first, then by story,
  // positive before negative, each ascending; an anchored object before a fixed one of its story.
  WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
  w.PrepareTables(false);
  auto object = [](uint32_t story, int32_t z) {
    CFExpObject o;
    o.section = 0;
    o.story = story;
    StoreI32(o.framePos + kPosZ, z);
    return o;
  };
  w->anchoredObjects_ = {object(1, -4), object(1, 6), object(3, 0), object(3, 2)};
  w->headerObjectCount_ = 4;
  w->fixedObjects_ = {object(1, 5)};
  w->mainFixedObjectFirst_ = 1;
  w->out_.Flags() |= 0x20000000;
  w->OrderObjectsByZ();
  // Order: (3, 0), then story 1: 5, 6, -4, then story 3: 2.
  const uint32_t anchored[] = {3, 2, 0, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w->anchoredObjects_[i].zOrder, anchored[i]) << i;
  EXPECT_EQ(w->fixedObjects_[0].zOrder, 1u);
}

TEST(PositionedObjects, FloatingPictureWrittenWhole) {
  // Centred in a paragraph of a page 12240 wide with margins of 1800: (8640 - 1000) / 2 = 3820, and the
  // left wrap distance of 180. An unnamed shape gets a name made unique.
  BlockBuilder block(u"a");
  block.FrameRecord(FrameHead(0x8000, 1, 0, 400, 1000, 500, 0, 0, 0x8), Png());
  const ExportedRtf rtf = ExportToRtf(DocBuilder().Block(block.Build()).Build());
  ASSERT_EQ(rtf.code, 0);
  const std::string pict = "{\\pict\\pngblip\\picw1764\\pich882\\picwgoal1000\\pichgoal500\\picscalex100\\picscaley100 "
                           "\r\n89504e47}";
  const std::string p = "{\\sp{\\sn ";
  const std::string shape =
      "\r\n{\\shp{\\*\\shpinst\\shpleft4000\\shptop400\\shpright5000\\shpbottom900\\shpfhdr0\\shpbxcolumn\\shpbxignore"
      "\\shpbypara\\shpbyignore\\shpwr2\\shpwrk0\\shplid1025" +
      p + "shapeType}{\\sv 75}}" + p + "fFlipH}{\\sv 0}}" + p + "fFlipV}{\\sv 0}}" + p + "wzName}{\\sv _qv_id_1_}}" + p + "pib}{\\sv" + pict + "}}" +
      p + "fLine}{\\sv 0}}" + p + "posh}{\\sv 2}}" + p + "posrelh}{\\sv 2}}" + p + "fLayoutInCell}{\\sv 1}}}" +
      "\r\n{\\shprslt" + pict + "}}a";
  EXPECT_NE(rtf.rtf.find(shape), std::string::npos) << rtf.rtf;
}

TEST(PositionedObjects, FloatingTextFrameCarriesItsText) {
  BlockBuilder block(u"a");
  block.FrameRecord(FrameHead(0x8007, 1, 0, 0, 2000, 1000), FrameDocument(u"inside"));
  const ExportedRtf rtf = ExportToRtf(DocBuilder().Block(block.Build()).Build());
  ASSERT_EQ(rtf.code, 0);
  const size_t shape = rtf.rtf.find("{\\shp{\\*\\shpinst");
  const size_t text = rtf.rtf.find("{\\shptxt");
  const size_t inside = rtf.rtf.find("inside");
  ASSERT_NE(shape, std::string::npos);
  ASSERT_NE(text, std::string::npos);
  EXPECT_LT(shape, text);
  EXPECT_LT(text, inside);
  EXPECT_NE(rtf.rtf.find("{\\sp{\\sn shapeType}{\\sv 202}}"), std::string::npos);
  // The frame's text is written once, inside its shape, and the body still follows.
  EXPECT_EQ(rtf.rtf.find("inside", inside + 1), std::string::npos);
  EXPECT_NE(rtf.rtf.find("}}a}", inside), std::string::npos);
}

TEST(PositionedObjects, InlineTextFrameIsAShapeField) {
  // An inline frame has no wrap distances of its own (0, where the reader's defaults are 180).
  BlockBuilder block(u"a\x01" u"b");
  block.ObjectRecord(InlineHead(500, 300), FrameDocument(u"inside", 0));
  const ExportedRtf rtf = ExportToRtf(DocBuilder().Block(block.Build()).Build());
  ASSERT_EQ(rtf.code, 0);
  const std::string p = "{\\sp{\\sn ";
  const std::string field =
      "{\\field\\fldedit\\fldlock{\\*\\fldinst { SHAPE  \\\\* MERGEFORMAT }}{\\fldrslt{\r\n{\\shp{\\*\\shpinst"
      "\\shpleft0\\shptop0\\shpright500\\shpbottom300\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara"
      "\\shpbyignore\\shpwr3\\shplockanchor\\shplid1025" +
      p + "shapeType}{\\sv 202}}" + p + "fFlipH}{\\sv 0}}" + p + "fFlipV}{\\sv 0}}" + p + "wzName}{\\sv _qv_id_1_}}" +
      p + "fLine}{\\sv 0}}" + p + "dxWrapDistLeft}{\\sv 0}}" + p + "dxWrapDistRight}{\\sv 0}}" + p +
      "posrelh}{\\sv 3}}" + p + "posrelv}{\\sv 3}}" + p + "fPseudoInline}{\\sv 1}}" +
      p + "fLayoutInCell}{\\sv 1}}" + p + "fLockPosition}{\\sv 1}}" + p + "fLockRotation}{\\sv 1}}\r\n{\\shptxt";
  const size_t at = rtf.rtf.find(field);
  ASSERT_NE(at, std::string::npos) << rtf.rtf;
  // After the shape, the white preview picture of the frame's size, with its own shape id + 1.
  const std::string preview = "}}{\\pict{\\*\\picprop\\defshp\\shplid1026" + p + "shapeType}{\\sv 75}}";
  const size_t pict = rtf.rtf.find(preview, at);
  ASSERT_NE(pict, std::string::npos) << rtf.rtf;
  EXPECT_NE(rtf.rtf.find("\\wmetafile8\\picw882\\pich529\\picwgoal500\\pichgoal300", pict), std::string::npos);
  EXPECT_NE(rtf.rtf.find("}}}b}", pict), std::string::npos) << rtf.rtf;
}

TEST(PositionedObjects, HeaderObjectsAreWrittenInTheirStory) {
  // A floating picture in a header story and a fixed object of that story.
  BlockBuilder header(u"h");
  header.FrameRecord(FrameHead(0x8000, 1, 0, 0, 100, 100), Png());
  const std::vector<uint8_t> fixed = hostdoc::FixedObject(std::vector<uint8_t>(8, 0xEE));
  DocBuilder doc;
  doc.Block(BlockBuilder(u"a").Build());
  doc.Section(hostdoc::SectionBuilder().Story(0x1, header.Build()).Objects(0x100, {fixed}).Build());
  const ExportedRtf rtf = ExportToRtf(doc.Build());
  ASSERT_EQ(rtf.code, 0);
  const size_t story = rtf.rtf.find("{\\header");
  ASSERT_NE(story, std::string::npos) << rtf.rtf;
  const size_t shape = rtf.rtf.find("\\shpfhdr1", story);
  const size_t object = rtf.rtf.find("{\\*\\qvfixedobj", story);
  ASSERT_NE(shape, std::string::npos) << rtf.rtf;
  ASSERT_NE(object, std::string::npos) << rtf.rtf;
  EXPECT_LT(shape, object);
  EXPECT_NE(rtf.rtf.find("\\shplid2049", story), std::string::npos);
  EXPECT_NE(rtf.rtf.find("eeeeeeeeeeeeeeee}}", object), std::string::npos) << rtf.rtf;
}

TEST(PositionedObjects, FloatingControlWithoutPreviewGetsAPlaceholder) {
  ByteWriter control;
  control.U32(100).U32(16).U32(2).U32(0).U8('<').U8('>');
  BlockBuilder block(u"a");
  block.FrameRecord(FrameHead(0x8009, 1, 0, 0, 1440, 720), control.bytes);
  const ExportedRtf rtf = ExportToRtf(DocBuilder().Block(block.Build()).Build());
  ASSERT_EQ(rtf.code, 0);
  const size_t head = rtf.rtf.find("{\\shp{\\*\\shpinst{\\*\\qvObject32777{\\qvChartXML2 \r\n3c3e}}\\shpleft");
  ASSERT_NE(head, std::string::npos) << rtf.rtf;
  const std::string placeholder = "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720";
  const size_t pib = rtf.rtf.find("{\\sn pib}{\\sv" + placeholder, head);
  ASSERT_NE(pib, std::string::npos) << rtf.rtf;
  EXPECT_NE(rtf.rtf.find("{\\shprslt" + placeholder, pib), std::string::npos);
}

TEST(PositionedObjects, DamagedObjectRecordsNeverReadPastTheDocument) {
  // Every byte of a document with a floating picture, a floating frame, an inline frame, a control
  // object and an inline picture, set to 0xFF, 0 and 0x7F in turn: the export writes (0) or refuses (1).
  ByteWriter control;
  control.U32(100).U32(16).U32(2).U32(0).U8('<').U8('>').Put(Png());
  BlockBuilder block(u"a\x01\x01" u"b");
  block.Flags(0x3 | 0x200);
  block.FrameRecord(FrameHead(0x8000, 1, 0, 0, 100, 100, 2), Png());
  block.FrameRecord(FrameHead(0x8007, 1, 0, 0, 900, 400, -1), FrameDocument(u"t"));
  block.FrameRecord(FrameHead(0x8010, 2, 0, 0, 100, 100), control.bytes);
  block.ObjectRecord(InlineHead(500, 300), FrameDocument(u"x"), 1);
  block.ObjectRecord(std::vector<uint8_t>{0, 0x80}, Png());
  const std::vector<uint8_t> doc = DocBuilder().Block(block.Build()).Build();
  ASSERT_EQ(ExportToRtf(doc).code, 0);
  for (size_t i = 14; i < doc.size(); ++i) {
    for (uint8_t value : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x7F)}) {
      std::vector<uint8_t> damaged = doc;
      damaged[i] = value;
      const int16_t code = ExportToRtf(damaged).code;
      EXPECT_TRUE(code == 0 || code == 1) << "byte " << i << " = " << int(value) << ": " << code;
    }
  }
}

TEST(PositionedObjects, MalformedRecordsFailTheExport) {
  BlockBuilder block(u"a");
  block.FrameRecord(FrameHead(0x8007, 1, 0, 0, 2000, 1000), FrameDocument(u"inside"));
  std::vector<uint8_t> bytes = block.Build();
  // The frame's first block lies past its data.
  const std::vector<uint8_t> doc = FrameDocument(u"inside");
  const size_t at = std::search(bytes.begin(), bytes.end(), doc.begin(), doc.end()) - bytes.begin();
  ASSERT_LT(at, bytes.size());
  StoreU32(bytes.data() + at + 4, 0x7FFFFFF0);
  EXPECT_EQ(ExportToRtf(DocBuilder().Block(bytes).Build()).code, 1);
}

}  // namespace
