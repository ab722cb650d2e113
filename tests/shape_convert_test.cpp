// Shapes reaching the host document: floating pictures and text frames in the 0x40 part of their
// paragraph's block, inline text frames as object characters, positioning against the page, the
// paragraph and the stack of earlier shapes, and absurd geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/little_endian.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"

namespace {

// A bit number, not a mask: 1 << 6 is 0x40. It indexes both optionalPart and optionalLength of a
// walked block.
constexpr int kFramesBit = 6;  // the 0x40 part

// One decoded frame: its 60-byte head and the data behind it. FramesOf fills this struct by
// position, so a member that is added or moved must be matched in its initializer list.
struct Frame {
  uint16_t kind, wrap, anchor;
  int32_t x, y, width, height;
  uint16_t scaleX, scaleY, flags, wrapLeft, wrapTop, wrapRight, wrapBottom, value;
  int32_t z;
  uint16_t transparency;
  std::vector<uint8_t> data;
};

// After a failed import the result is non-zero and doc and frames stay empty, so a test has to
// assert the result before it indexes either. Otherwise frames[i] belongs to doc.blocks[i].
struct Imported {
  int16_t result = -1;
  hostdoc::WalkedDocument doc;
  std::vector<std::vector<Frame>> frames;  // per body block
};

std::vector<Frame> FramesOf(const std::vector<uint8_t>& bytes, const hostdoc::WalkedBlock& block) {
  std::vector<Frame> out;
  // SIZE_MAX marks a part the block does not have. Such a block yields an empty list, the same as
  // a part with a count of zero.
  if (block.optionalPart[kFramesBit] == SIZE_MAX) return out;
  const uint8_t* p = bytes.data() + block.offset + block.optionalPart[kFramesBit];
  const size_t length = block.optionalLength[kFramesBit];
  // The part opens with a 16-bit frame count; the first head follows it directly.
  size_t at = 2;
  for (uint16_t i = 0; i < LoadU16(p); ++i) {
    EXPECT_LE(at + 60, length);
    // EXPECT records a failure but carries on, and ASSERT cannot be used in a function that
    // returns a value. The break is what keeps the loads below inside the part.
    if (at + 60 > length) break;
    const uint8_t* h = p + at;
    Frame f{LoadU16(h + 4),  LoadU16(h + 6),  LoadU16(h + 8),  LoadI32(h + 10), LoadI32(h + 14), LoadI32(h + 18),
            LoadI32(h + 22), LoadU16(h + 26), LoadU16(h + 28), LoadU16(h + 30), LoadU16(h + 32), LoadU16(h + 34),
            LoadU16(h + 36), LoadU16(h + 38), LoadU16(h + 44), LoadI32(h + 46), LoadU16(h + 50), {}};
    // Length of the data behind the head. With n = 100 the frame at 2 is followed by the next one
    // at 2 + 60 + 100 = 162.
    const uint32_t n = LoadU32(h + 56);
    EXPECT_LE(at + 60 + n, length);
    if (at + 60 + n > length) break;
    f.data.assign(h + 60, h + 60 + n);
    out.push_back(f);
    at += 60 + n;
  }
  // Catches bytes left over after the last frame. It also fails after an early break, because the
  // position then still points at the frame that did not fit.
  EXPECT_EQ(at, length) << "the frames fill their part exactly";
  return out;
}

// Wraps the body in a fixed page whose text area is 12240 - 2 x 1800 = 8640 wide; expected
// positions in the tests rest on that number. Contract violations are reported even when the
// import fails.
Imported Import(const std::string& body) {
  const std::string rtf = "{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440 " + body + "}";
  const contract::ImportOutcome outcome = contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  Imported im;
  im.result = outcome.result;
  EXPECT_EQ(outcome.violation, "");
  if (outcome.result != 0) return im;
  im.doc = hostdoc::WalkHostDocument(outcome.document);
  EXPECT_TRUE(im.doc.ok) << im.doc.failure;
  for (const hostdoc::WalkedBlock& b : im.doc.blocks) im.frames.push_back(FramesOf(outcome.document, b));
  return im;
}

// The value goes in unescaped, which lets kPict pass a whole picture group as the value of a
// property.
std::string Sp(const std::string& name, const std::string& value) { return "{\\sp{\\sn " + name + "}{\\sv " + value + "}}"; }
// The goal size of 2000 x 1000 equals the box that Picture draws, hence the scales of 100 expected
// below.
const std::string kPict = Sp("pib", "{\\pict\\pngblip\\picw10\\pich10\\picwgoal2000\\pichgoal1000 89504e470d0a1a0a}");
// A picture shape with the given words and properties, 2000 x 1000.
std::string Picture(const std::string& words, const std::string& props = "", int top = 0) {
  // The top moves both edges, so the height stays 1000 wherever the shape is placed.
  return "{\\shp{\\*\\shpinst\\shpleft0\\shptop" + std::to_string(top) + "\\shpright2000\\shpbottom" +
         std::to_string(top + 1000) + words + Sp("shapeType", "75") + props + kPict + "}}";
}
std::string TextBox(const std::string& words, const std::string& props = "") {
  return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1000" + words + Sp("shapeType", "202") + props +
         "{\\shptxt boxed\\par}}}";
}

TEST(ShapeConvert, PicturesBecomeFloatingFrames) {
  // Centred between the margins: (8640 - 2000) / 2, less the default left wrap distance.
  Imported im = Import("Hello " + Picture("\\shpwr3", Sp("posh", "2") + Sp("posrelh", "0")) + "\\par");
  ASSERT_EQ(im.result, 0);
  ASSERT_EQ(im.frames.size(), 1u);
  ASSERT_EQ(im.frames[0].size(), 1u);
  const Frame& f = im.frames[0][0];
  EXPECT_EQ(f.kind, 0x8000);
  EXPECT_EQ(f.wrap, 1);
  // The shape comes after the six characters of "Hello ", yet its anchor is the first position of
  // the paragraph.
  EXPECT_EQ(f.anchor, 1) << "the paragraph's start";
  // The position is that of the outer edge, wrap distance included: 3320 - 180 = 3140.
  EXPECT_EQ(f.x, 3320 - 180);
  EXPECT_EQ(f.width, 2000);
  EXPECT_EQ(f.height, 1000);
  EXPECT_EQ(f.scaleX, 100);
  EXPECT_EQ(f.scaleY, 100);
  EXPECT_EQ(f.wrapLeft, 180);
  EXPECT_EQ(f.wrapRight, 180);
  EXPECT_EQ(f.transparency, 0);
  EXPECT_EQ(f.z, 1);
  EXPECT_EQ(LoadU16(f.data.data() + 2), 220) << "the picture information record follows the head";
}

TEST(ShapeConvert, WrapKindsFollowTheWrapMode) {
  const struct {
    int shpwr;
    // Compared with Frame::wrap, not with Frame::kind. Modes 2, 4 and 5 share the value 3.
    uint16_t kind;
  } cases[] = {{1, 2}, {2, 3}, {3, 1}, {4, 3}, {5, 3}};
  for (const auto& c : cases) {
    Imported im = Import("x" + Picture("\\shpwr" + std::to_string(c.shpwr)) + "\\par");
    ASSERT_EQ(im.result, 0);
    ASSERT_EQ(im.frames[0].size(), 1u) << c.shpwr;
    EXPECT_EQ(im.frames[0][0].wrap, c.kind) << c.shpwr;
  }
}

TEST(ShapeConvert, ShapesOfOneParagraphStack) {
  const struct {
    // Each expected y is the shape's top less the smaller of the two tops: 3000 - 1000 = 2000 for
    // the lower shape and 0 for the upper one. Frames keep the order of the input, so the second
    // case has the lower shape first.
    int firstTop, secondTop;
    int32_t firstY, secondY;
  } cases[] = {{1000, 3000, 0, 2000}, {3000, 1000, 2000, 0}};
  for (const auto& c : cases) {
    Imported im = Import("x" + Picture("\\shpbypage", "", c.firstTop) + Picture("\\shpbypage", "", c.secondTop) + "y\\par");
    ASSERT_EQ(im.result, 0);
    ASSERT_EQ(im.frames[0].size(), 2u);
    EXPECT_EQ(im.frames[0][0].y, c.firstY) << c.firstTop;
    EXPECT_EQ(im.frames[0][1].y, c.secondY) << c.firstTop;
  }
}

TEST(ShapeConvert, ShapesWithoutContentMakeNothing) {
  Imported im = Import("a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright100\\shpbottom100" + Sp("shapeType", "1") + "}}b\\par");
  ASSERT_EQ(im.result, 0);
  EXPECT_TRUE(im.frames[0].empty());
  // The shape leaves no object character behind either: the letters around it become neighbours.
  EXPECT_EQ(im.doc.blocks[0].text, u"ab\n");
}

TEST(ShapeConvert, TextBoxesBecomeTextFrames) {
  Imported im = Import("a" + TextBox("\\shpz4", Sp("dxTextLeft", "91440")) + "b\\par");
  ASSERT_EQ(im.result, 0);
  ASSERT_EQ(im.frames[0].size(), 1u);
  const Frame& f = im.frames[0][0];
  EXPECT_EQ(f.kind, 0x8007);
  // The line widens the box by half its width on each side: 15 twips give 7 and 8.
  EXPECT_EQ(f.width, 2015);
  EXPECT_EQ(f.x, -7 - 180);
  // The input says \shpz4, but the paragraph's single frame is numbered 1.
  EXPECT_EQ(f.z, 1);
  // The text frame document: head, its one block, the document information with the insets.
  const std::vector<uint8_t>& d = f.data;
  // Must stop the test on failure: the loads below use fixed offsets, and d.size() - 14 would wrap
  // around for shorter data.
  ASSERT_GE(d.size(), 14u + 24 + 48);
  EXPECT_EQ(LoadU16(d.data() + 2), 1);
  EXPECT_EQ(LoadU32(d.data() + 4), 14u);
  hostdoc::WalkedBlock block;
  std::string failure;
  ASSERT_TRUE(hostdoc::WalkTextBlock(d.data() + 14, d.size() - 14, block, failure)) << failure;
  // The final \par adds no line end here, unlike in the body, where the text is "ab\n".
  EXPECT_EQ(block.text, u"boxed");
  // Four bytes lie between the end of the block and the length field of the document information.
  const size_t info = 14 + block.size + 4;
  // Length field, 48 bytes of information and 2 closing bytes. The exact size also covers the
  // loads that follow.
  ASSERT_EQ(d.size(), info + 4 + 48 + 2);
  EXPECT_EQ(LoadU32(d.data() + info), 48u);
  EXPECT_EQ(LoadU16(d.data() + info + 4), 48);
  // 91440 EMU at 635 to the twip make 144 twips. The top inset was not given, so 72 is the
  // default.
  EXPECT_EQ(LoadI16(d.data() + info + 4 + 12), 144) << "left inset";
  EXPECT_EQ(LoadI16(d.data() + info + 4 + 14), 72) << "top inset";
  EXPECT_EQ(LoadU16(d.data() + info + 4 + 34), 15) << "line width";
}

TEST(ShapeConvert, InlineTextBoxesBecomeObjectCharacters) {
  Imported im = Import("a" + TextBox("", Sp("fPseudoInline", "1")) + "b\\par");
  ASSERT_EQ(im.result, 0);
  EXPECT_TRUE(im.frames[0].empty());
  const hostdoc::WalkedBlock& b = im.doc.blocks[0];
  // The letters a and b, the object character between them and the paragraph's end. The box has
  // left the frames part and is listed among the block's objects instead, with the same kind as a
  // floating one.
  ASSERT_EQ(b.text.size(), 4u);
  EXPECT_EQ(b.text[0], u'a');
  EXPECT_EQ(b.text[2], u'b');
  ASSERT_EQ(b.objects.size(), 1u);
  EXPECT_EQ(b.objects[0].kind, 0x8007);
}

TEST(ShapeConvert, GroupsPlaceTheirChildren) {
  // The child has no \shpleft words of its own; its place is given in the group's coordinates.
  const std::string child = "{\\shp{\\*\\shpinst" + Sp("relLeft", "500") + Sp("relTop", "200") + Sp("relRight", "1500") +
                            Sp("relBottom", "700") + Sp("shapeType", "75") + kPict + "}}";
  // The group's box and its coordinate space are both 2000 x 1000, so child offsets carry over one
  // to one: 1000 + 500 = 1500.
  Imported im = Import("x{\\shpgrp{\\*\\shpinst\\shpleft1000\\shptop0\\shpright3000\\shpbottom1000" +
                       Sp("groupLeft", "0") + Sp("groupTop", "0") + Sp("groupRight", "2000") + Sp("groupBottom", "1000") +
                       child + "}}\\par");
  ASSERT_EQ(im.result, 0);
  // The group itself makes no frame, just its child.
  ASSERT_EQ(im.frames[0].size(), 1u);
  // Column-relative: the group's own left plus the child's offset in the group.
  EXPECT_EQ(im.frames[0][0].x + im.frames[0][0].wrapLeft, 1000 + 500);
}

// The text of a block's text frames, those nested in them included, frame after frame.
std::u16string FrameTexts(const hostdoc::WalkedBlock& block) {
  std::u16string out;
  for (const hostdoc::WalkedTextFrame& frame : block.textFrames) {
    // Nested texts come after the whole text of their block, wherever the frame stood in it: "in "
    // holding a box gives "[in [boxed]]".
    for (const hostdoc::WalkedBlock& inner : frame.blocks) out += u"[" + inner.text + FrameTexts(inner) + u"]";
  }
  return out;
}

TEST(ShapeConvert, StoriesCarryTheirFrames) {
  // A header story's shapes convert as in the body, and the story's record holds what they add.
  const struct {
    std::string story;
    // Counts the floating frames of the story's own block. Pictures count but add no text, inline
    // boxes add text but do not count, and a box nested in another box's text belongs to the inner
    // block.
    uint16_t frames;
    size_t objects;  // inline objects of the story's block
    std::u16string texts;
  } cases[] = {
      {Picture("") + TextBox(""), 2, 0, u"[boxed]"},
      {"{\\shpgrp{\\*\\shpinst" + TextBox("") + Picture("") + "}}", 2, 0, u"[boxed]"},
      {"{\\shp{\\*\\shpinst" + Sp("shapeType", "202") + "}}", 0, 0, u""},  // a text box without text
      {"{\\*\\background " + Picture("") + "}", 0, 0, u""},
      {TextBox("", Sp("fPseudoInline", "1")), 0, 1, u"[boxed]"},  // an inline frame is an object character
      // A named inline frame needs the extension records of the block's inline objects.
      {TextBox("", Sp("wzName", "Text Box 1") + Sp("fPseudoInline", "1")), 0, 1, u"[boxed]"},
      {TextBox("", Sp("fPseudoInline", "1") + Sp("fFilled", "0")), 0, 1, u"[boxed]"},
      // A text box whose text holds a group with text of its own, which no frame carries.
      {"{\\shp{\\*\\shpinst{\\shptxt {\\shpgrp{\\*\\shpinst{\\shptxt x}}}y}}}", 1, 0, u"[y]"},
      {"{\\shp{\\*\\shpinst" + Sp("shapeType", "202") + "{\\shptxt in " + TextBox("") + "\\par}}}", 1, 0,
       u"[in [boxed]]"},
  };
  for (const auto& c : cases) {
    // Names the story in failures raised inside Import too, which do not print it themselves.
    SCOPED_TRACE(c.story);
    Imported im = Import("{\\header " + c.story + "head\\par}body\\par");
    ASSERT_EQ(im.result, 0);
    ASSERT_FALSE(im.doc.sections.empty());
    ASSERT_FALSE(im.doc.sections[0].stories.empty());
    const hostdoc::WalkedBlock& story = im.doc.sections[0].stories[0].second;
    EXPECT_EQ(story.frameCount, c.frames);
    EXPECT_EQ(story.objects.size(), c.objects);
    EXPECT_EQ(FrameTexts(story), c.texts);
  }
}

TEST(ShapeConvert, AbsurdGeometryImports) {
  // The first width, 2147483647 + 2147483648, does not fit 32 bits, and the second is as far below
  // zero. The third has an ordinary box, but its inset comes to about -3.4 million twips, far
  // outside a 16-bit field.
  const std::string cases[] = {
      "{\\shp{\\*\\shpinst\\shpleft-2147483648\\shptop-2147483648\\shpright2147483647\\shpbottom2147483647" +
          Sp("shapeType", "75") + Sp("posh", "3") + Sp("posrelh", "1") + Sp("posv", "3") + Sp("posrelv", "1") + kPict + "}}",
      "{\\shp{\\*\\shpinst\\shpleft2147483647\\shptop0\\shpright-2147483648\\shpbottom5" + Sp("shapeType", "202") +
          Sp("lineWidth", "2147483647") + Sp("dxWrapDistLeft", "2147483647") + "{\\shptxt t\\par}}}",
      TextBox("", Sp("posh", "2") + Sp("posrelh", "2") + Sp("dxTextLeft", "-2147483648")),
  };
  for (const std::string& shape : cases) {
    Imported im = Import("x" + shape + "\\par");
    // Frame values are left open here. Import still checks the contract and walks the document, so
    // success also means a well-formed result.
    EXPECT_EQ(im.result, 0) << shape;
  }
}

}  // namespace
