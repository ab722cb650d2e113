// A long body goes into the output block by block while it is read. What comes out must be the
// whole body in the order of the document, whatever held a block back: a text box (its frame is
// placed after the z-order of the whole body), a section break right after a split (it changes
// the block before it), pictures, and a block that is empty at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"

namespace {

constexpr char kTextBox[] =
    "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1000\\shpz3\\shpwr3"
    "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt inside\\par}}}";
constexpr char kPicture[] = "{\\pict\\wmetafile8\\picw100\\pich100 0100090000030a00000000000000}";

// Paragraph i reads "p<i> " and filler to 50 characters.
std::string ParagraphText(int i) {
  std::string text = "p" + std::to_string(i) + " ";
  text.resize(50, 'x');
  return text;
}

struct Insert {
  int afterParagraph;
  std::string rtf;
};

// count paragraphs (about 200 of them to a block) with the inserts after the paragraphs they name.
struct Body {
  std::string rtf;
  std::u16string text;  // the expected text of all blocks together
};

Body MakeBody(int count, const std::vector<Insert>& inserts) {
  Body body;
  body.rtf = "{\\rtf1\\ansi ";
  for (int i = 0; i < count; ++i) {
    const std::string text = ParagraphText(i);
    body.rtf += text + "\\par\n";
    body.text += std::u16string(text.begin(), text.end()) + u"\n";
    for (const Insert& insert : inserts)
      if (insert.afterParagraph == i) body.rtf += insert.rtf;
  }
  body.rtf += "}";
  return body;
}

std::u16string AllText(const hostdoc::WalkedDocument& doc) {
  std::u16string all;
  for (const hostdoc::WalkedBlock& block : doc.blocks) all += block.text;
  return all;
}

TEST(BodyStreaming, TheWholeBodyComesOutInOrder) {
  struct Case {
    const char* name;
    std::vector<Insert> inserts;
    uint32_t frames, pictures;
  } cases[] = {
      {"text only", {}, 0, 0},
      {"a text box in a middle block", {{700, kTextBox}}, 1, 0},
      {"text boxes in the third and the last block", {{500, kTextBox}, {1900, kTextBox}}, 2, 0},
      {"pictures in several blocks", {{100, kPicture}, {900, kPicture}, {1500, kPicture}}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Body body = MakeBody(2000, c.inserts);
    const auto outcome =
        contract::Import(reinterpret_cast<const uint8_t*>(body.rtf.data()), body.rtf.size(), contract::Source::Block);
    ASSERT_EQ(outcome.result, 0) << outcome.violation;
    ASSERT_TRUE(outcome.violation.empty()) << outcome.violation;
    const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(outcome.document);
    ASSERT_TRUE(doc.ok) << doc.failure;
    ASSERT_GE(doc.blocks.size(), 8u);
    EXPECT_EQ(doc.blockCount, doc.blocks.size());
    // Every picture stands at an anchor character of its own.
    std::u16string text;
    uint32_t anchors = 0;
    for (char16_t ch : AllText(doc)) {
      if (ch < 32 && ch != u'\n') {
        ++anchors;
      } else {
        text += ch;
      }
    }
    EXPECT_TRUE(text == body.text);
    EXPECT_EQ(anchors, c.pictures);
    uint32_t frames = 0, pictures = 0;
    for (const hostdoc::WalkedBlock& block : doc.blocks) {
      frames += block.frameCount;
      pictures += static_cast<uint32_t>(block.objects.size());
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(pictures, c.pictures);
  }
}

TEST(BodyStreaming, ASectionBreakRightAfterASplitStillEndsTheSectionInTheBlockBefore) {
  // Ten-character paragraphs fill a block exactly, so that the break comes right after a split,
  // in the third block and with a text box later on that holds the rest back.
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 2000; ++i) rtf += "abcdefghi\\par ";
  rtf += "\\sect ";
  for (int i = 0; i < 1500; ++i) rtf += "abcdefghi\\par ";
  rtf += kTextBox;
  rtf += "tail\\par}";
  const auto outcome = contract::Import(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), contract::Source::Block);
  ASSERT_EQ(outcome.result, 0) << outcome.violation;
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(outcome.document);
  ASSERT_TRUE(doc.ok) << doc.failure;
  ASSERT_GE(doc.blocks.size(), 4u);
  EXPECT_EQ(doc.sectionCount, 2u);
  // The second block ends the first section and starts the second one with its final character.
  EXPECT_EQ(doc.blocks[1].markCount, 2u);
  uint32_t frames = 0;
  for (const hostdoc::WalkedBlock& block : doc.blocks) frames += block.frameCount;
  EXPECT_EQ(frames, 1u);
}

}  // namespace
