// Shape groups: the property-name table, the property values of each kind, shape ids and anchors,
// groups and their scaling, shape text and results, the page background, and input that is
// malformed or absurd.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "reader/content/shape_record.h"
#include "reader/import.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"

namespace {

std::string Sp(const std::string& name, const std::string& value) { return "{\\sp{\\sn " + name + "}{\\sv " + value + "}}"; }
std::string Shape(const std::string& inside) { return "{\\shp{\\*\\shpinst" + inside + "}}"; }
std::string Doc(const std::string& body) { return "{\\rtf1 " + body + "}"; }

std::u16string Widen(const char* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

TEST(ShapeReader, PropertyNameTableMatchesItsFigures) {
  ASSERT_EQ(kShapePropCount, 41);
  struct Known {
    int32_t id;
    const char* name;
  } known[] = {{0, "dxTextLeft"}, {8, "fBackground"}, {14, "fLine"}, {20, "fillColor"},
               {28, "pib"},       {30, "pibName"},     {39, "shapeType"}, {40, "wzName"}};
  for (const Known& k : known) EXPECT_STREQ(ShapePropNameTable[k.id], k.name);
  for (int32_t id = 0; id < kShapePropCount; ++id) {
    if (id > 0) {
      EXPECT_LT(std::strcmp(ShapePropNameTable[id - 1], ShapePropNameTable[id]), 0) << id;
    }
    const std::u16string name = Widen(ShapePropNameTable[id]);
    EXPECT_EQ(FindShapePropName(name.data(), name.size()), id) << ShapePropNameTable[id];
  }
  // Only an exact, case-sensitive match counts.
  for (const char16_t* miss : {u"FLine", u"fline", u"fLin", u"fLinee", u"", u"zzz", u"a"})
    EXPECT_EQ(FindShapePropName(miss, std::char_traits<char16_t>::length(miss)), -1);
}

TEST(ShapeReader, PropertyValuesOfEachKind) {
  using Get = std::function<int64_t(const CFShape&)>;
  const Get inset = [](const CFShape& s) { return s.textInset.left; };
  const Get fill = [](const CFShape& s) { return s.resolvedFill; };
  const Get flags = [](const CFShape& s) { return s.flags; };
  const Get kind = [](const CFShape& s) { return s.kind; };
  struct Case {
    std::string props;
    Get get;
    int64_t expected;
  } cases[] = {
      // Lengths arrive in EMU and are stored in twips, truncated toward zero.
      {Sp("dxTextLeft", "91440"), inset, 144},
      {Sp("dxTextLeft", "317"), inset, 0},
      {Sp("dxTextLeft", "318"), inset, 1},
      {Sp("dxTextLeft", "-317"), inset, 0},
      {Sp("dxTextLeft", "-635"), inset, 0},
      {Sp("dyTextBottom", "6350"), [](const CFShape& s) { return s.textInset.bottom; }, 10},
      {Sp("dyWrapDistTop", "635"), [](const CFShape& s) { return s.wrapDist.top; }, 1},
      {Sp("lineWidth", "12700"), [](const CFShape& s) { return s.lineWidth; }, 20},
      {"", inset, 144},  // the defaults
      {"", [](const CFShape& s) { return s.wrapDist.left; }, 180},
      // The fill: solid when filled with fill type 0.
      {Sp("fillColor", "255"), fill, 255},
      {Sp("fFilled", "0") + Sp("fillColor", "255"), fill, 0x80000000},
      {Sp("fFilled", "1") + Sp("fillType", "1"), fill, 0x80000000},
      {"", fill, 0xFFFFFF},
      // Flags on when not 0, off when 0; fLine and fFilled start on. Every read shape has 0x100000:
      // its instance was read.
      {"", flags, 0x110284},
      {Sp("fLine", "0") + Sp("fFilled", "0"), flags, 0x110004},
      {Sp("fBehindDocument", "1") + Sp("fLayoutInCell", "7") + Sp("fPseudoInline", "-1"), flags, 0x1103E4},
      {Sp("FLINE", "0"), flags, 0x110284},  // not a property: ignored
      {Sp("fFlipH", "1") + Sp("pibFlags", "9"), flags, 0x110284},  // known, not kept
      // Pictures.
      {Sp("pib", ""), kind, 1},
      // A picture whose own properties are read inside the value still makes a picture shape.
      {Sp("pib", "{\\pict{\\*\\picprop" + Sp("wzName", "p") + "}\\pngblip 89504e47}"), kind, 1},
      {Sp("shapeType", "75"), kind, 1},
      {Sp("shapeType", "202"), kind, 0},
      {Sp("shapeType", "202"), [](const CFShape& s) { return s.shapeType; }, 202},
      // Plain numbers, with blanks trimmed; text that is no number gives 0.
      {Sp("posh", " 2 "), [](const CFShape& s) { return s.posh; }, 2},
      {Sp("posrelv", "abc"), [](const CFShape& s) { return s.posrelv; }, 0},
      {Sp("fillOpacity", "32768"), [](const CFShape& s) { return s.fillOpacity; }, 32768},
      {Sp("groupRight", "99999999999"), [](const CFShape& s) { return s.group.right; }, INT32_MAX},
      {Sp("relTop", "-50"), [](const CFShape& s) { return s.rel.top; }, -50},
      // Only the first "sn" and "sv" of a property count.
      {"{\\sp{\\sn posv}{\\sn posh}{\\sv 3}{\\sv 4}}", [](const CFShape& s) { return s.posv; }, 3},
      // A value without a name, and a name without a value, set nothing.
      {"{\\sp{\\sv 3}}{\\sp{\\sn posv}}", [](const CFShape& s) { return s.posv; }, 0},
      // The positioning words.
      {"\\shpleft10\\shptop20\\shpright110\\shpbottom220", [](const CFShape& s) { return s.rel.right; }, 110},
      {"\\shpbxpage\\shpbymargin\\shpwr2\\shpwrk3\\shpfblwtxt1\\shplockanchor\\shpfhdr1",
       [](const CFShape& s) { return s.anchorBits; }, 0x2 | (2 << 5) | (3 << 9) | 0x4000 | 0x8000 | 0x1},
      {"\\shpwr2\\shpz-7", [](const CFShape& s) { return int64_t(s.z) * 10 + s.wrapMode; }, -68},
      {"\\shpbxignore\\shpbyignore\\shpfblwtxt0\\shpfhdr2", flags, 0x110284 | 0x40000 | 0x80000},
  };
  for (const Case& c : cases) {
    const std::string rtf = Doc("a" + Shape(c.props) + "b");
    ReaderRun run(rtf);
    ASSERT_EQ(run.Parse(), 0) << rtf;
    const CFTextBlock& b = run.blocks()[0];
    // A shape never shows in the body text.
    EXPECT_EQ(ReaderRun::Text(b), "ab$") << rtf;
    ASSERT_EQ(b.shapes_.size(), 1u) << rtf;
    EXPECT_EQ(c.get(b.shapes_[0]), c.expected) << rtf;
  }
}

TEST(ShapeReader, NamesAndIgnoredShapes) {
  struct Case {
    const char* value;
    const char16_t* name;  // null: no name
    bool skipped;
  } cases[] = {
      {"Oval 3", u"Oval 3", false},
      {"_qv_id_12_Oval 3", u"Oval 3", false},
      {"_qv_id_", nullptr, false},
      {"   ", nullptr, false},
      {"_qv_ignore", nullptr, true},
      {"_qv_ignoreMore", nullptr, true},
      {"_QV_IGNORE", u"_QV_IGNORE", false},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc(Shape(Sp("wzName", c.value))));
    ASSERT_EQ(run.Parse(), 0);
    const CFTextBlock& b = run.blocks()[0];
    ASSERT_EQ(b.shapes_.size(), 1u);
    const CFShape& s = b.shapes_[0];
    EXPECT_EQ((s.flags & CFShape::kFlagKept) != 0, c.skipped) << c.value;
    if (c.name == nullptr) {
      EXPECT_EQ(s.nameRef, 0) << c.value;
    } else {
      // The block carries its own numbered copy of the name.
      ASSERT_NE(s.nameRef, 0) << c.value;
      ASSERT_LE(s.nameRef, b.names_.size());
      EXPECT_EQ(std::u16string(b.names_[s.nameRef - 1].c_str()), c.name) << c.value;
    }
  }
}

TEST(ShapeReader, IdsAndAnchors) {
  struct Case {
    const char* body;
    std::vector<uint32_t> ids;
  } cases[] = {
      {"{\\shp}{\\shp}", {0xFFFFFFFFu, 0xFFFFFFFEu}},
      {"{\\shp{\\*\\shpinst\\shplid5}}{\\shp{\\*\\shpinst\\shplid5}}", {5, 0xFFFFFFFFu}},
      {"{\\shp{\\*\\shpinst\\shplid7}}{\\shp}{\\shp}", {7, 0xFFFFFFFFu, 0xFFFFFFFEu}},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc(std::string("ab\\par c") + c.body + "d"));
    ASSERT_EQ(run.Parse(), 0) << c.body;
    const CFTextBlock& b = run.blocks()[0];
    ASSERT_EQ(b.shapes_.size(), c.ids.size()) << c.body;
    ASSERT_EQ(b.shapeAnchors_.size(), c.ids.size()) << c.body;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(b.shapes_[i].shapeId, c.ids[i]) << c.body << " " << i;
      const ShapeAnchorRec& a = b.shapeAnchors_[i];
      EXPECT_EQ(a.shapeId, c.ids[i]);
      EXPECT_EQ(a.position, 5u) << "after \"ab|c\"";
      EXPECT_EQ(a.shapeNumber, i + 1);
      EXPECT_EQ(a.section, 0u);
      EXPECT_EQ(a.flags, 0u);
      EXPECT_EQ(b.shapes_[i].level, 1u);
    }
  }
  // A shape anchored in a table paragraph says so.
  ReaderRun table(Doc("\\intbl x" + Shape("") + "\\cell\\row"));
  ASSERT_EQ(table.Parse(), 0);
  ASSERT_EQ(table.blocks()[0].shapes_.size(), 1u);
  EXPECT_EQ(table.blocks()[0].shapes_[0].flags & CFShape::kFlagInTable, CFShape::kFlagInTable);
}

TEST(ShapeReader, GroupsNestAndScaleTheirChildren) {
  // A group 1000 x 500 twips whose children are drawn in a space of 2000 x 1000.
  const std::string child = "{\\shp{\\*\\shpinst" + Sp("relLeft", "200") + Sp("relTop", "100") + Sp("relRight", "1000") +
                            Sp("relBottom", "1000") + "}}";
  const std::string inner = "{\\shpgrp{\\*\\shpinst" + Sp("groupRight", "10") + Sp("groupBottom", "10") + child + "}}";
  const std::string rtf = Doc("x{\\shpgrp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1000\\shpbottom500" +
                              Sp("groupLeft", "0") + Sp("groupTop", "0") + Sp("groupRight", "2000") +
                              Sp("groupBottom", "1000") + child + inner + "}}y");
  ReaderRun run(rtf);
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& b = run.blocks()[0];
  EXPECT_EQ(ReaderRun::Text(b), "xy$");
  ASSERT_EQ(b.shapes_.size(), 4u);
  ASSERT_EQ(b.shapeAnchors_.size(), 1u) << "only the top-level group is anchored";
  const CFShape& group = b.shapes_[0];
  EXPECT_EQ(group.flags & 0x400001, 0x400001u);
  EXPECT_EQ(group.group, (ShapeRect{0, 0, 1000, 500}));
  EXPECT_EQ(group.rel, (ShapeRect{0, 0, 1000, 500}));
  struct Expect {
    uint32_t level, parent;
    ShapeRect rel;
  } expect[] = {{2, 0, {100, 50, 500, 500}}, {2, 0, {0, 0, 0, 0}}, {3, 2, {100, 50, 500, 500}}};
  for (int i = 0; i < 3; ++i) {
    const CFShape& s = b.shapes_[i + 1];
    EXPECT_EQ(s.level, expect[i].level) << i;
    EXPECT_EQ(s.parentIndex, expect[i].parent) << i;
    EXPECT_EQ(s.rel, expect[i].rel) << i;
    EXPECT_EQ(s.flags & CFShape::kFlagTopLevelHigh, 0u) << i;
  }
  EXPECT_TRUE(b.shapes_[2].IsGroup());
  EXPECT_EQ(b.shapes_[2].group, (ShapeRect{0, 0, 5, 5})) << "the inner group's space is scaled too";
}

TEST(ShapeReader, NestingIsCapped) {
  std::string rtf = "{\\rtf1 a";
  for (int i = 0; i < 200; ++i) rtf += "{\\shpgrp{\\*\\shpinst";
  for (int i = 0; i < 200; ++i) rtf += "}}";
  rtf += "b}";
  ReaderRun run(rtf);
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& b = run.blocks()[0];
  EXPECT_EQ(ReaderRun::Text(b), "ab$");
  EXPECT_EQ(b.shapes_.size(), 64u);
  EXPECT_EQ(b.shapes_.back().level, 64u);
  EXPECT_EQ(run.im().shapeDepth_, 0u);
  EXPECT_EQ(run.im().shapeCurrent_, 0u);
}

TEST(ShapeReader, ShapeTextAndResults) {
  struct Case {
    std::string shape;
    const char* storyText;  // text of the shape's first nested block; null: it has none
    uint32_t flags;         // of the shape, masked by 0xA00800
  } cases[] = {
      {Shape(Sp("shapeType", "202") + "{\\shptxt inside\\par more}"), "inside|more$", 0x200000},
      // A second text, and properties after the text, are skipped.
      {Shape("{\\shptxt one}{\\shptxt two}" + Sp("shapeType", "75")), "one$", 0x200000},
      // The result is never read.
      {"{\\shp{\\*\\shpinst}{\\shprslt result}}", nullptr, 0},
      // A text box without text refers to its block's first nested block.
      {Shape(Sp("shapeType", "202")), nullptr, 0x800},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc("a" + c.shape + "b\\par c"));
    ASSERT_EQ(run.Parse(), 0) << c.shape;
    ASSERT_EQ(run.blocks().size(), 1u);
    const CFTextBlock& b = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(b), "ab|c$") << c.shape;
    ASSERT_EQ(b.shapes_.size(), 1u);
    const CFShape& s = b.shapes_[0];
    EXPECT_EQ(s.flags & 0xA00800, c.flags) << c.shape;
    if (c.storyText != nullptr) {
      EXPECT_EQ(s.kind, 0u);
      ASSERT_EQ(s.textBlockCount, 1u) << c.shape;
      ASSERT_LT(s.firstTextBlock - 1, b.nestedBlocks_.size());
      EXPECT_EQ(ReaderRun::Text(b.nestedBlocks_[s.firstTextBlock - 1]), c.storyText) << c.shape;
      EXPECT_NE(s.docInfo, nullptr);
    } else if (c.flags & 0x800) {
      EXPECT_EQ(s.firstTextBlock, 1u);
      EXPECT_EQ(s.textBlockCount, 1u);
    } else {
      EXPECT_EQ(s.textBlockCount, 0u);
    }
  }
}

TEST(ShapeReader, ShapesInsideShapeText) {
  // A shape in a text box's text belongs to the text's own block; the box keeps its text.
  const std::string rtf = Doc("a" + Shape(Sp("shapeType", "202") + "{\\shptxt in" + Shape(Sp("shapeType", "1")) + "side}") + "b");
  ReaderRun run(rtf);
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& b = run.blocks()[0];
  ASSERT_EQ(b.shapes_.size(), 1u);
  ASSERT_EQ(b.shapes_[0].textBlockCount, 1u);
  const CFTextBlock& story = b.nestedBlocks_[b.shapes_[0].firstTextBlock - 1];
  EXPECT_EQ(ReaderRun::Text(story), "inside$");
  ASSERT_EQ(story.shapes_.size(), 1u);
  EXPECT_EQ(story.shapes_[0].shapeType, 1u);
  EXPECT_EQ(story.shapeAnchors_.size(), 1u);
}

TEST(ShapeReader, PageBackground) {
  const std::string rect = Shape(Sp("shapeType", "1") + Sp("fillColor", "65280"));
  struct Case {
    std::string body;
    uint32_t background;
    size_t shapesLeft, anchorsLeft;
  } cases[] = {
      {"{\\*\\background " + rect + "}", 0x00FF00, 0, 0},
      // Only a filled rectangle colours the page.
      {"{\\*\\background " + Shape(Sp("shapeType", "1") + Sp("fFilled", "0")) + "}", 0x80000000, 0, 0},
      {"{\\*\\background " + Shape(Sp("shapeType", "3")) + "}", 0x80000000, 0, 0},
      // A group sets nothing and stays, skipped.
      {"{\\*\\background {\\shpgrp{\\*\\shpinst" + rect + "}}}", 0x80000000, 1, 1},
      // An empty background leaves the shapes before it alone; a second background is skipped.
      {rect + "{\\*\\background }", 0x80000000, 1, 1},
      {"{\\*\\background " + rect + "}{\\*\\background " + Shape(Sp("shapeType", "1") + Sp("fillColor", "255")) + "}",
       0x00FF00, 0, 0},
      // A shape that says it is the background is taken out of the text.
      {Shape(Sp("shapeType", "1") + Sp("fillColor", "255") + Sp("fBackground", "1")), 0x0000FF, 0, 0},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc("a" + c.body + "b"));
    ASSERT_EQ(run.Parse(), 0) << c.body;
    const CFTextBlock& b = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(b), "ab$") << c.body;
    EXPECT_EQ(run.im().docInfoInUse_->BackgroundColor(), c.background) << c.body;
    EXPECT_EQ(b.shapes_.size(), c.shapesLeft) << c.body;
    EXPECT_EQ(b.shapeAnchors_.size(), c.anchorsLeft) << c.body;
    for (const CFShape& s : b.shapes_) {
      if (c.body.rfind("{\\*\\background {", 0) == 0) {
        EXPECT_TRUE(s.flags & CFShape::kFlagKept) << c.body;
      }
    }
  }
}

TEST(ShapeReader, MisplacedAndMalformedGroups) {
  struct Case {
    std::string body;
    const char* text;
    size_t shapes;
  } cases[] = {
      // Shape words outside their groups change nothing.
      {"\\shpleft5\\shplid3{\\sp{\\sn posh}{\\sv 1}}{\\shpinst x}{\\sn y}", "$", 0},
      // Hidden shapes are not read.
      {"{\\v " + Shape("") + "}", "$", 0},
      // A shape group that never closes, and stray closing braces.
      {"{\\shp{\\*\\shpinst\\shpleft", "$", 1},
      {Shape("}}}") + "z", "z$", 1},  // past the document's group the body starts again
      // A second instance is skipped.
      {"{\\shp{\\*\\shpinst\\shpz1}{\\*\\shpinst\\shpz2}}", "$", 1},
      // Text inside a property never reaches the body.
      {Shape("{\\sp text{\\sn posh}{\\sv 2 more}}"), "$", 1},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc(c.body));
    ASSERT_EQ(run.Parse(), 0) << c.body;
    const CFTextBlock& b = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(b), c.text) << c.body;
    EXPECT_EQ(b.shapes_.size(), c.shapes) << c.body;
    if (c.shapes != 0) {
      EXPECT_LE(b.shapes_[0].z, 1);
    }
  }
}

TEST(ShapeReader, AShapeStandsForItsShapeFieldsResult) {
  // The rest of the result is dropped, and a second shape in it is skipped.
  ReaderRun run(Doc("a{\\field{\\*\\fldinst SHAPE \\\\* MERGEFORMAT}{\\fldrslt " + Shape("") + "result" + Shape("") +
                    "}}b"));
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& b = run.blocks()[0];
  EXPECT_EQ(ReaderRun::Text(b), "ab$");
  EXPECT_EQ(b.shapes_.size(), 1u);
}

TEST(ShapeReader, DocumentsWithShapesImport) {
  const std::string picture = Shape(Sp("shapeType", "75") + Sp("pib", "{\\pict\\picw10\\pich10\\pngblip 89504e47}"));
  const std::string textBox = Shape(Sp("shapeType", "202") + "{\\shptxt in the box\\par}");
  struct Case {
    std::string rtf;
    int storyFrames;  // frames of the first story; -1: the document has no story
  } cases[] = {
      // A story's shapes become frames of its block, which is written exactly as it was sized.
      {Doc("{\\header " + picture + "head\\par}body"), 1},
      {Doc("{\\footer " + textBox + "{\\shpgrp{\\*\\shpinst" + picture + "}}foot\\par}body"), 2},
      {Doc("a" + picture + textBox + "b\\par " + textBox), -1},
      {Doc("{\\*\\do\\dptxbx{\\dptxbxtext drawn}\\dpxsize100}{\\*\\background " + Shape(Sp("fillColor", "255")) + "}x"),
       -1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.rtf.begin(), c.rtf.end());
    const contract::ImportOutcome outcome = contract::Import(bytes, contract::Source::Block);
    ASSERT_EQ(outcome.result, 0) << c.rtf;
    EXPECT_EQ(outcome.violation, "") << c.rtf;
    const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(outcome.document);
    ASSERT_TRUE(doc.ok) << doc.failure << ": " << c.rtf;
    if (c.storyFrames < 0) continue;
    ASSERT_FALSE(doc.sections.empty()) << c.rtf;
    ASSERT_FALSE(doc.sections[0].stories.empty()) << c.rtf;
    EXPECT_EQ(doc.sections[0].stories[0].second.frameCount, c.storyFrames) << c.rtf;
  }
}

}  // namespace
