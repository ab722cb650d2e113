// The shape writers: the shape head and its anchor, wrap and name words, the properties that differ
// from the reader's defaults (insets, wrap distances, line, fill, opacity), floating pictures with
// their result, text frames with their captured text, and the page background.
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

// Checks the RTF text written for shapes and for the page background, by exact comparison. For
// shapes, a test builds a one-letter host document, calls PrepareTables, pushes an object onto
// anchoredObjects_, selects it through currentObject_, which counts from 1, and runs one write
// method. Take then hands over what was written since its last call. Flags and kind sit in the
// object, wrap settings in its position record, and insets, colour and line width in a separate
// binary header.
std::string Prop(const std::string& name, const std::string& value) {
  return "{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
}

// A frame information header: insets, fill colour and line width.
std::vector<uint8_t> FrameInfo(std::vector<int16_t> insets, uint32_t color, uint16_t line) {
  ByteWriter w;
  // The fields add up to the 48 bytes stated first: 2 + 10 + four insets of 2 + 4 + 10 + 2 + 12.
  // Other than four insets would shift the colour and the line width.
  w.U16(48).Zeros(10);
  for (int16_t v : insets) w.U16(static_cast<uint16_t>(v));
  w.U32(color).Zeros(10).U16(line).Zeros(12);
  return w.bytes;
}

// A text-frame object of the harness's document, current, with the given position record fields.
struct FrameCase {
  const char* what;
  std::vector<int16_t> insets;
  // 0x80000000 means no fill colour and writes nothing, while 0x00123456 brings all three fill
  // properties.
  uint32_t color;
  uint16_t line;
  uint16_t transparency;
  std::vector<int16_t> wrap;
  std::string expected;  // the properties between the head and fLayoutInCell
};

TEST(ShapeWriter, TextFramePropertiesDifferFromTheDefaultsOnly) {
  const std::string head =
      "\r\n{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1100\\shpbottom700\\shpfhdr0\\shpbxcolumn\\shpbxignore"
      "\\shpbypara\\shpbyignore\\shpwr2\\shpwrk0\\shplid1026" +
      Prop("shapeType", "202") + Prop("fFlipH", "0") + Prop("fFlipV", "0");
  const std::string tail = Prop("fLayoutInCell", "1") + "TEXT}}";
  // Lengths are twips times 635, the EMU in a twip: an inset of 100 gives 63500, a line of 30
  // gives 19050. Wrap distances run left, top, right, bottom; in the last case 180 is a default
  // and is left out, and -1 gives -635, which is 4294966661 as an unsigned 32-bit number. Opacity
  // is the complement of transparency: 128 leaves 127 of 255, and 127 * 65535 / 255 is 32639.
  const FrameCase cases[] = {
      {"all defaults: nothing but the fill", {144, 72, 144, 72}, 0x80000000u, 15, 0, {180, 0, 180, 0}, ""},
      {"one inset", {100, 72, 144, 72}, 0x80000000u, 15, 0, {180, 0, 180, 0}, Prop("dxTextLeft", "63500")},
      {"insets below 1 count as 0", {-5, 72, 144, 72}, 0x80000000u, 15, 0, {180, 0, 180, 0},
       Prop("dxTextLeft", "0")},
      {"a fill colour", {144, 72, 144, 72}, 0x00123456u, 15, 0, {180, 0, 180, 0},
       Prop("fillColor", "1193046") + Prop("fRecolorFillAsPicture", "0") + Prop("fFilled", "1")},
      {"transparency 128", {144, 72, 144, 72}, 0x80000000u, 15, 128, {180, 0, 180, 0},
       Prop("fillOpacity", "32639")},
      {"transparency 255", {144, 72, 144, 72}, 0x80000000u, 15, 255, {180, 0, 180, 0}, Prop("fillOpacity", "0")},
      {"no line", {144, 72, 144, 72}, 0x80000000u, 0, 0, {180, 0, 180, 0}, Prop("fLine", "0")},
      {"a wider line", {144, 72, 144, 72}, 0x80000000u, 30, 0, {180, 0, 180, 0}, Prop("lineWidth", "19050")},
      {"wrap distances, a negative one as its unsigned EMU", {144, 72, 144, 72}, 0x80000000u, 15, 0,
       {0, 20, 180, -1}, Prop("dxWrapDistLeft", "0") + Prop("dyWrapDistTop", "12700") +
                            Prop("dyWrapDistBottom", "4294966661")},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
    ASSERT_EQ(w.Code(), 0);
    w.PrepareTables(false);
    // The object gets a pointer into this vector, so the vector must live until WriteShape has
    // run.
    const std::vector<uint8_t> info = FrameInfo(c.insets, c.color, c.line);
    CFExpObject frame;
    frame.kind = 0x8007;
    frame.shapeId = 1026;
    frame.rect[0] = 100;
    frame.rect[1] = 200;
    frame.rect[2] = 1100;
    frame.rect[3] = 700;
    frame.frameInfo = info.data();
    frame.frameInfoSize = 48;
    StoreU16(frame.framePos + kPosKind, 0x8007);
    StoreU16(frame.framePos + kPosWrapKind, 3);
    StoreU16(frame.framePos + kPosTransparency, c.transparency);
    for (int k = 0; k < 4; ++k) StoreU16(frame.framePos + kPosWrapLeft + 2 * k, static_cast<uint16_t>(c.wrap[k]));
    frame.text.Append(reinterpret_cast<const uint8_t*>("TEXT"), 4);
    w->anchoredObjects_.push_back(frame);
    w->currentObject_ = 1;
    w->WriteShape();
    EXPECT_EQ(w.Take(), head + c.expected + tail);
  }
}

TEST(ShapeWriter, HeadWordsByFlagsAndWrap) {
  struct Case {
    const char* what;
    uint32_t flags;
    // Flags can overrule this value: kind 3 gives shpwr2 with flags 0, but shpwr3 in both cases
    // whose flags contain 0x4.
    uint16_t wrapKind;
    bool zOrder;
    std::string expected;  // from the anchor words to shplid
  } cases[] = {
      {"column anchor, text around", 0, 3, false,
       "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr2\\shpwrk0\\shplid1030"},
      {"page anchor in a header, above and below", 0x9, 2, false,
       "\\shpfhdr1\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr1\\shplid1030"},
      {"no wrapping, behind the text, with its place in the order", 0x44, 3, true,
       "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr3\\shpfblwtxt1\\shpz4\\shplid1030"},
      {"inline", 0x6, 3, false,
       "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr3\\shplockanchor\\shplid1030"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
    w.PrepareTables(false);
    // The objects all have zOrder 4, yet shpz4 is expected just where this output flag is set.
    if (c.zOrder) w->out_.Flags() |= 0x20000000;
    CFExpObject o;
    o.kind = 0x8000;
    o.flags = c.flags;
    o.shapeId = 1030;
    o.zOrder = 4;
    StoreU16(o.framePos + kPosWrapKind, c.wrapKind);
    w->anchoredObjects_.push_back(o);
    w->currentObject_ = 1;
    w->WriteShapeHeader(w->anchoredObjects_[0].framePos);
    EXPECT_EQ(w.Take(), "\r\n{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0" + c.expected +
                            Prop("shapeType", "75") + Prop("fFlipH", "0") + Prop("fFlipV", "0"));
  }
}

TEST(ShapeWriter, NamesOfShapes) {
  WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
  w.PrepareTables(false);
  CFExpObject own;
  own.kind = 0x8007;
  own.flags = 0x1C;
  w->anchoredObjects_.push_back(own);
  CFExpObject named;
  named.kind = 0x8000;
  w->RegisterShapeName(named.nameNumber, FWString(u"Oval"));
  w->anchoredObjects_.push_back(named);
  // The copy starts with the name number of the first Oval, and RegisterShapeName then gives it
  // its own. A name already taken gets a prefix with a running number, 1 here; the empty name
  // below draws number 2. The order of the calls thus decides the expected names.
  CFExpObject twin = named;
  w->RegisterShapeName(twin.nameNumber, FWString(u"Oval"));
  w->anchoredObjects_.push_back(twin);
  CFExpObject unnamed;
  w->RegisterShapeName(unnamed.nameNumber, FWString());
  unnamed.kind = 0x8000;
  w->anchoredObjects_.push_back(unnamed);
  const std::string written[] = {
      Prop("fLockAgainstSelect", "1") + Prop("wzName", "\\'5f\\'71\\'76\\'5f\\'69\\'67\\'6e\\'6f\\'72\\'65"),
      Prop("wzName", "Oval"), Prop("wzName", "_qv_id_1_Oval"), Prop("wzName", "_qv_id_2_")};
  for (uint32_t i = 0; i < 4; ++i) {
    w->currentObject_ = i + 1;
    w->WriteShapeHeader(w->anchoredObjects_[i].framePos);
    const std::string out = w.Take();
    // Only the text after fFlipV matters here. Take must empty the output each round, or find
    // would stop at the head of an earlier shape.
    EXPECT_EQ(out.substr(out.find(Prop("fFlipV", "0")) + Prop("fFlipV", "0").size()), written[i]);
  }
}

TEST(ShapeWriter, PositionWords) {
  struct Case {
    // Object flag 0x8 writes both relations as 1 even without an alignment; without it, posrelh 2
    // appears only together with posh.
    uint32_t objectFlags;
    // Alone, 0x2, 0x4 and 0x8 give posh 1, 3 and 2. The pair 0x6 matches none of them, so even
    // posrelh is left out.
    uint16_t frameFlags;
    std::string expected;
  } cases[] = {
      {0, 0x2, Prop("posh", "1") + Prop("posrelh", "2")},
      {0, 0x4, Prop("posh", "3") + Prop("posrelh", "2")},
      {0, 0x8, Prop("posh", "2") + Prop("posrelh", "2")},
      {0, 0x6, ""},
      {0x8, 0, Prop("posrelv", "1") + Prop("posrelh", "1")},
      {0x8, 0x8, Prop("posrelv", "1") + Prop("posh", "2") + Prop("posrelh", "1")},
  };
  for (const Case& c : cases) {
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
    w.PrepareTables(false);
    CFExpObject o;
    o.flags = c.objectFlags;
    StoreU16(o.framePos + kPosFlags, c.frameFlags);
    w->anchoredObjects_.push_back(o);
    w->currentObject_ = 1;
    w->WriteShapePosition(w->anchoredObjects_[0].framePos);
    EXPECT_EQ(w.Take(), c.expected) << c.objectFlags << " " << c.frameFlags;
  }
}

TEST(ShapeWriter, PageBackground) {
  WriterHarness w(DocBuilder().Block(BlockBuilder(u"a").Build()).Build());
  w.PrepareTables(false);
  w->WriteBackground();
  EXPECT_EQ(w.Take(), "");
  // The call above shows that the initial value counts as no background. A colour is written in
  // decimal, so 0x00FF00 becomes 65280.
  w->backgroundColor_ = 0x00FF00;
  w->WriteBackground();
  EXPECT_EQ(w.Take(),
            "\r\n{\\*\\background{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpfhdr0\\shpbxmargin"
            "\\shpbxignore\\shpbymargin\\shpbyignore\\shpwr0\\shpwrk0\\shpfblwtxt1\\shplid1025" +
                Prop("shapeType", "1") + Prop("fFlipH", "0") + Prop("fFlipV", "0") + Prop("fillColor", "65280") +
                Prop("fFilled", "1") + Prop("lineWidth", "0") + Prop("fLine", "0") + Prop("fBackground", "1") +
                Prop("fLayoutInCell", "1") + "}}}");
}

}  // namespace
