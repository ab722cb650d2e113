// Drawing objects of the older kind: each primitive becomes a shape with its anchors, fill, line
// and rectangles; groups, callouts and text boxes; and words outside their place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "reader/content/shape_record.h"
#include "reader/import.h"
#include "tests/support/reader_driver.h"

namespace {

std::string Doc(const std::string& body) { return "{\\rtf1 a" + body + "b}"; }

TEST(DrawObject, EachPrimitiveBecomesAShape) {
  struct Case {
    const char* word;
    uint32_t shapeType;
  } cases[] = {{"dparc", 19}, {"dpcallout", 41}, {"dpellipse", 3}, {"dpline", 20},
               {"dppolygon", 0}, {"dppolyline", 0}, {"dprect", 1}, {"dptxbx", 202}};
  for (const Case& c : cases) {
    ReaderRun run(Doc(std::string("{\\*\\do\\dobxpage\\dobypage\\dolock\\") + c.word + "\\dpx10\\dpy20\\dpxsize100\\dpysize-5}"));
    ASSERT_EQ(run.Parse(), 0) << c.word;
    const CFTextBlock& b = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(b), "ab$") << c.word;
    ASSERT_EQ(b.shapes_.size(), 1u) << c.word;
    ASSERT_EQ(b.shapeAnchors_.size(), 1u) << c.word;
    const CFShape& s = b.shapes_[0];
    EXPECT_EQ(s.shapeType, c.shapeType) << c.word;
    EXPECT_EQ(s.anchorBits, 0x2 | 0x8 | 0x8000) << c.word;
    // A drawing object, without fill until a pattern is given, its line on.
    EXPECT_EQ(s.flags & 0x800280, 0x800080u) << c.word;
    EXPECT_EQ(s.rel, (ShapeRect{10, 20, 110, 20})) << c.word;
    EXPECT_EQ(s.shp, s.rel) << c.word;
    EXPECT_EQ(s.group, s.rel) << c.word;
  }
}

TEST(DrawObject, AnchorsFillAndLine) {
  using Get = std::function<int64_t(const CFShape&)>;
  const Get fg = [](const CFShape& s) { return s.fillColor; };
  const Get bg = [](const CFShape& s) { return s.fillBackColor; };
  struct Case {
    const char* words;
    Get get;
    int64_t expected;
  } cases[] = {
      {"\\dprect", [](const CFShape& s) { return s.anchorBits; }, 0x14},
      {"\\dobxmargin\\dobymargin\\dprect", [](const CFShape& s) { return s.anchorBits; }, 0},
      {"\\dobxcolumn\\dobypara\\dprect", [](const CFShape& s) { return s.anchorBits; }, 0x14},
      {"\\dprect\\dpfillfggray100", fg, 0x808080},
      {"\\dprect\\dpfillfggray0", fg, 0xFFFFFF},
      {"\\dprect\\dpfillfggray200", fg, 0},
      {"\\dprect\\dpfillfggray300", fg, 0xFFFFFF},
      {"\\dprect\\dpfillfggray-1", fg, 0xFFFFFF},
      {"\\dprect\\dpfillbggray50", bg, 0xBFBFBF},
      {"\\dprect\\dpfillfgcr1\\dpfillfgcg2\\dpfillfgcb259", fg, 0x030201},
      {"\\dprect\\dpfillbgcr255\\dpfillbgcg0\\dpfillbgcb0", bg, 0x0000FF},
      {"\\dprect\\dpfillpat1", [](const CFShape& s) { return s.fillPattern * 0x1000 + (s.flags & 0x200); }, 0x1200},
      {"\\dprect\\dpfillpat26", [](const CFShape& s) { return s.fillPattern * 0x1000 + (s.flags & 0x200); }, 0x1000},
      {"\\dprect\\dplinehollow", [](const CFShape& s) { return s.flags & 0x80; }, 0},
      {"\\dprect\\dplinew30", [](const CFShape& s) { return s.lineWidth; }, 30},
      {"\\dprect\\dplinew-30", [](const CFShape& s) { return s.lineWidth; }, 0},
      {"\\dptxbx\\dptxbxmar40", [](const CFShape& s) { return s.textInset.left + s.textInset.bottom; }, 80},
      {"\\dprect\\dpx2147483647\\dpxsize2147483647", [](const CFShape& s) { return s.rel.right; }, INT32_MAX},
      // Anchor words once the primitive is read change nothing.
      {"\\dprect\\dobxmargin\\dolock", [](const CFShape& s) { return s.anchorBits; }, 0x14},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc(std::string("{\\*\\do") + c.words + "}"));
    ASSERT_EQ(run.Parse(), 0) << c.words;
    const CFTextBlock& b = run.blocks()[0];
    ASSERT_EQ(b.shapes_.size(), 1u) << c.words;
    EXPECT_EQ(c.get(b.shapes_[0]), c.expected) << c.words;
  }
}

TEST(DrawObject, GroupsCalloutsAndTextBoxes) {
  {
    // A callout with its pointer line and its text box: the box is placed against the callout's
    // origin and is no child of its own; the line is skipped.
    ReaderRun run(Doc("{\\*\\do\\dpgroup\\dprect\\dpx5\\dpcallout\\dpx100\\dpy200\\dppolyline\\dptxbx\\dpx1\\dpy2"
                      "\\dpxsize10\\dpendgroup}"));
    ASSERT_EQ(run.Parse(), 0);
    const CFTextBlock& b = run.blocks()[0];
    ASSERT_EQ(b.shapes_.size(), 5u);
    const CFShape& group = b.shapes_[0];
    EXPECT_TRUE(group.IsGroup());
    EXPECT_EQ(group.flags & 0x1000008, 0x1000000u) << "ended, not skipped";
    EXPECT_EQ(group.drawChildCount, 2u) << "the rectangle and the callout";
    const CFShape& box = b.shapes_[4];
    EXPECT_EQ(box.drawOriginLink, 3u);
    EXPECT_EQ(box.rel, (ShapeRect{101, 202, 111, 200}));
    EXPECT_EQ(b.shapes_[3].flags & CFShape::kFlagKept, CFShape::kFlagKept);
    EXPECT_EQ(b.shapes_[3].drawOriginLink, 3u);
    for (const CFShape* child : {&b.shapes_[1], &b.shapes_[2], &b.shapes_[3], &b.shapes_[4]}) {
      EXPECT_EQ(child->level, 2u);
      EXPECT_EQ(child->parentIndex, 0u);
    }
  }
  {
    // An empty group is skipped; "dpx" after a group's end does not move it.
    ReaderRun run(Doc("{\\*\\do\\dpgroup\\dpendgroup}{\\*\\do\\dpgroup\\dpx7\\dprect\\dpendgroup\\dpx9}"));
    ASSERT_EQ(run.Parse(), 0);
    const CFTextBlock& b = run.blocks()[0];
    ASSERT_EQ(b.shapes_.size(), 3u);
    EXPECT_EQ(b.shapes_[0].flags & CFShape::kFlagKept, CFShape::kFlagKept);
    EXPECT_EQ(b.shapes_[1].flags & CFShape::kFlagKept, 0u);
    EXPECT_EQ(b.shapes_[1].rel.left, 7);
    EXPECT_EQ(b.shapeAnchors_.size(), 2u);
  }
  {
    // The text of a text box, given before its other words, is read when the box is finished.
    ReaderRun run(Doc("{\\*\\do\\dptxbx{\\dptxbxtext box text\\par}\\dpx10\\dpxsize2000\\dpysize500}c"));
    ASSERT_EQ(run.Parse(), 0);
    const CFTextBlock& b = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(b), "acb$");
    ASSERT_EQ(b.shapes_.size(), 1u);
    const CFShape& box = b.shapes_[0];
    EXPECT_EQ(box.flags & 0x2200000, 0x2200000u);
    ASSERT_EQ(box.textBlockCount, 1u);
    EXPECT_EQ(ReaderRun::Text(b.nestedBlocks_[box.firstTextBlock - 1]), "box text$");
    EXPECT_EQ(box.rel.right, 2010);
  }
}

TEST(DrawObject, WordsOutOfPlace) {
  struct Case {
    std::string body;
    size_t shapes;
  } cases[] = {
      // Drawing words outside a "do" group change nothing.
      {"\\dprect\\dpx5\\dpendgroup\\dobxpage ", 0},
      // A "do" in hidden text, or while a shape is read, is skipped.
      {"{\\v{\\*\\do\\dprect}}", 0},
      {"{\\shp{\\*\\shpinst{\\*\\do\\dprect}}}", 1},
      // Words that need a primitive before it is there.
      {"{\\*\\do\\dpx5\\dpfillpat1\\dpendgroup\\dptxbxmar5{\\dptxbxtext lost}}", 0},
      // A "dptxbxtext" of a shape that is no text box is stepped over.
      {"{\\*\\do\\dprect{\\dptxbxtext lost}}", 1},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc(c.body));
    ASSERT_EQ(run.Parse(), 0) << c.body;
    const CFTextBlock& b = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(b), "ab$") << c.body;
    EXPECT_EQ(b.shapes_.size(), c.shapes) << c.body;
    for (const CFShape& s : b.shapes_) EXPECT_EQ(s.textBlockCount, 0u) << c.body;
  }
}

TEST(DrawObject, AnUnclosedGroupEndsWithItsDrawing) {
  // A group left open when its "do" closes ends there: the next shape is a top-level one.
  ReaderRun run(Doc("{\\*\\do\\dpgroup\\dpgroup\\dprect}{\\shp{\\*\\shpinst}}"));
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& b = run.blocks()[0];
  ASSERT_EQ(b.shapes_.size(), 4u);
  EXPECT_EQ(b.shapes_[3].level, 1u);
  EXPECT_EQ(b.shapeAnchors_.size(), 2u);
  EXPECT_EQ(run.im().shapeDepth_, 0u);
}

}  // namespace
