// The text box of an older drawing object whose text is an embedded OLE object: a box that holds
// only the object and is no larger than it becomes a floating picture of the object; every other
// box stays a text frame with the object inside its text and leaves no picture of its own behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/content/shape_record.h"
#include "reader/import.h"
#include "tests/object_test_data.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"
#include "tests/support/writer_harness.h"

// The object conversion reads back through our own compound files.
#ifndef _WIN32
namespace {

constexpr uint16_t kPictureKind = 0x8000;
constexpr uint16_t kOleKind = 0x8001;
constexpr uint16_t kTextFrameKind = 0x8007;

// An embedded object of 2880 x 1440 twips with a metafile result.
std::string Object() {
  return "{\\object\\objemb\\objw2880\\objh1440{\\*\\objclass Package}{\\*\\objdata " +
         objtest::Hex(objtest::Ole1Object("Package", {'n', 'a', 't', 'i', 'v', 'e'})) +
         "}{\\result{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " +
         objtest::Hex(objtest::SmallMetafile()) + "}}}";
}

std::string Box(const std::string& text, int width, int height) {
  return "{\\*\\do\\dobxpage\\dobypage\\dptxbx{\\dptxbxtext " + text + "}\\dpx100\\dpy100\\dpxsize" +
         std::to_string(width) + "\\dpysize" + std::to_string(height) + "}";
}

std::string Doc(const std::string& body) { return "{\\rtf1\\ansi a" + body + "b\\par}"; }

std::vector<uint8_t> ImportDocument(const std::string& rtf) {
  const contract::ImportOutcome outcome = contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.violation, "");
  return outcome.document;
}

// What one body block shows of its drawing objects: the kind of every floating frame, and for each
// text frame the kinds of the objects in its text.
struct Drawn {
  std::vector<uint16_t> frames;
  std::vector<std::vector<uint16_t>> frameObjects;
  std::u16string text;
};

Drawn DrawnOf(const std::vector<uint8_t>& document) {
  Drawn d;
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(document);
  EXPECT_TRUE(doc.ok) << doc.failure;
  if (!doc.ok || doc.blocks.empty()) return d;
  const hostdoc::WalkedBlock& b = doc.blocks[0];
  d.frames = b.frameKinds;
  d.text = b.text;
  for (const hostdoc::WalkedTextFrame& f : b.textFrames) {
    EXPECT_TRUE(f.ok) << f.failure;
    std::vector<uint16_t> kinds;
    for (const hostdoc::WalkedBlock& fb : f.blocks)
      for (const hostdoc::WalkedObject& o : fb.objects) kinds.push_back(o.kind);
    d.frameObjects.push_back(kinds);
  }
  return d;
}

using Kinds = std::vector<uint16_t>;

TEST(DrawObjectPicture, ABoxHoldingOnlyAnObjectBecomesItsPicture) {
  struct Case {
    const char* name;
    std::string body;
    Kinds frames;
    std::vector<Kinds> frameObjects;
  } cases[] = {
      {"smaller than the object", Box(Object(), 1000, 500), {kOleKind}, {}},
      {"exactly the object's size", Box(Object(), 2880, 1440), {kOleKind}, {}},
      {"the object and paragraph marks", Box(Object() + "\\par\\par", 1000, 500), {kOleKind}, {}},
      {"wider than the object", Box(Object(), 2881, 500), {kTextFrameKind}, {{kOleKind}}},
      {"taller than the object", Box(Object(), 1000, 1441), {kTextFrameKind}, {{kOleKind}}},
      {"text after the object", Box(Object() + " note\\par", 1000, 500), {kTextFrameKind}, {{kOleKind}}},
      {"text before the object", Box("note " + Object(), 1000, 500), {kTextFrameKind}, {{kOleKind}}},
      // The second object's conversion went into the box's picture, which goes: it stays its result.
      {"two objects", Box(Object() + Object(), 1000, 500), {kTextFrameKind}, {{kOleKind, kPictureKind}}},
      {"no object", Box("plain\\par", 1000, 500), {kTextFrameKind}, {{}}},
  };
  for (const Case& c : cases) {
    const Drawn d = DrawnOf(ImportDocument(Doc(c.body)));
    EXPECT_EQ(d.frames, c.frames) << c.name;
    EXPECT_EQ(d.frameObjects, c.frameObjects) << c.name;
    EXPECT_EQ(d.text, u"ab\n") << c.name;
  }
}

TEST(DrawObjectPicture, BoxesOfOneParagraphKeepTheirOwnTextAndPictures) {
  // A text box before and after the one that becomes a picture: each keeps its own story and the
  // picture its own object.
  const std::string body = Box("first\\par", 1000, 500) + Box(Object(), 3000, 500) + Box(Object(), 1000, 500) +
                           Box("last " + Object(), 1000, 500);
  {
    ReaderRun run(Doc(body));
    ASSERT_EQ(run.Parse(), 0);
    const CFTextBlock& b = run.blocks()[0];
    ASSERT_EQ(b.shapes_.size(), 4u);
    EXPECT_EQ(b.shapePictures_.size(), 1u);
    EXPECT_EQ(b.nestedBlocks_.size(), 4u) << "the placeholder and three stories";
    const uint32_t first[] = {2, 3, 0, 4}, picture[] = {0, 0, 1, 0}, kind[] = {0, 0, 2, 0};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(b.shapes_[i].firstTextBlock, first[i]) << i;
      EXPECT_EQ(b.shapes_[i].textBlockCount, first[i] != 0 ? 1u : 0u) << i;
      EXPECT_EQ(b.shapes_[i].pictureIndex, picture[i]) << i;
      EXPECT_EQ(b.shapes_[i].kind, kind[i]) << i;
    }
    EXPECT_EQ(ReaderRun::Text(b.nestedBlocks_[3]), "last \\u0001$");
  }
  const Drawn d = DrawnOf(ImportDocument(Doc(body)));
  EXPECT_EQ(d.frames, (Kinds{kTextFrameKind, kTextFrameKind, kOleKind, kTextFrameKind}));
  EXPECT_EQ(d.frameObjects, (std::vector<Kinds>{{}, {kOleKind}, {kOleKind}}));
}

TEST(DrawObjectPicture, ExportedDocumentsImportAgainAlike) {
  for (const std::string& body : {Box(Object(), 1000, 500), Box(Object() + " note\\par", 1000, 500)}) {
    const std::vector<uint8_t> first = ImportDocument(Doc(body));
    const ExportedRtf exported = ExportToRtf(first);
    ASSERT_EQ(exported.code, 0) << body;
    const std::vector<uint8_t> second = ImportDocument(exported.rtf);
    const Drawn a = DrawnOf(first), b = DrawnOf(second);
    EXPECT_EQ(b.frames, a.frames) << exported.rtf;
    EXPECT_EQ(b.frameObjects, a.frameObjects) << exported.rtf;
    EXPECT_EQ(b.text, a.text) << exported.rtf;
  }
}
}  // namespace
#endif
