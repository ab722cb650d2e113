// Editing a block under construction: deleting a range with what points into it, removing
// redundant empty runs and the formats no run uses any more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "reader/import.h"
#include "tests/support/reader_driver.h"

namespace {

// Builds the current block of a context by hand: text in the state's format, paragraph ends.
class BlockBuilder {
 public:
  BlockBuilder() : run_("") { im().curState_ = im().defaultState_; }
  CFImport& im() { return run_.im(); }
  CFTextBlock& block() { return im().CurrentBlock(); }

  BlockBuilder& Text(const std::u16string& text, bool bold = false) {
    im().curState_.charFormat.SetWeight(bold ? 700 : 400);
    im().AppendBlockText(text.data(), text.size());
    im().CloseRun();
    return *this;
  }
  BlockBuilder& Par(bool bold = false) {
    im().curState_.charFormat.SetWeight(bold ? 700 : 400);
    im().EndParagraph(false);
    return *this;
  }
  // The code of the CFError the deletion failed with, 0 when it succeeded.
  int32_t Delete(uint32_t first, uint32_t last) {
    try {
      im().DeleteBlockText(first, last);
    } catch (const CFError& e) {
      return e.Code();
    }
    return 0;
  }

 private:
  ReaderRun run_;
};

TEST(BlockEditing, DeletingWholeParagraphs) {
  // "abc|" 1-4, "defg|" 5-9, "xyz" 10-12, in one run; pictures at 6 and 11, shapes at 7 and 12.
  BlockBuilder b;
  b.Text(u"abc").Par().Text(u"defg").Par().Text(u"xyz");
  CFTextBlock& block = b.block();
  ASSERT_EQ(ReaderRun::Runs(block), "1+12/1");
  block.pictures_.assign(2, CFPicture());
  block.pictures_[0].textPosition = 6;
  block.pictures_[1].textPosition = 11;
  block.shapeAnchors_ = {ShapeAnchorRec{12, 0}, ShapeAnchorRec{7, 0}};

  ASSERT_EQ(b.Delete(5, 9), 0);
  EXPECT_EQ(ReaderRun::Text(block), "abc|xyz");
  EXPECT_EQ(ReaderRun::Runs(block), "1+7/1");
  EXPECT_EQ(ReaderRun::Paras(block), "1-4/1");
  ASSERT_EQ(block.pictures_.size(), 1u);
  EXPECT_EQ(block.pictures_[0].textPosition, 6u);
  // The anchor whose text went is marked and put first.
  ASSERT_EQ(block.shapeAnchors_.size(), 2u);
  EXPECT_EQ(block.shapeAnchors_[0].position, 0u);
  EXPECT_EQ(block.shapeAnchors_[0].flags, 0x1u);
  EXPECT_EQ(block.shapeAnchors_[1].position, 7u);
  EXPECT_EQ(b.im().paraStart_, 4u);
}

TEST(BlockEditing, DeletionsThatCutAcrossFail) {
  struct Case {
    const char* name;
    uint32_t first, last;
    int32_t error;
  } cases[] = {
      {"whole paragraphs", 4, 10, 0},
      {"from the middle of a paragraph", 5, 10, 9},
      {"into the middle of a later paragraph", 4, 8, 9},
      {"past the text", 11, 12, 9},
      {"backwards", 6, 4, 9},
  };
  for (const Case& c : cases) {
    // "ab|" 1-3, "cd|" 4-6, "efg|" 7-10, "h" 11.
    BlockBuilder b;
    b.Text(u"ab").Par().Text(u"cd").Par().Text(u"efg").Par().Text(u"h");
    EXPECT_EQ(b.Delete(c.first, c.last), c.error) << c.name;
  }

  // A deletion never crosses the end of a section's stretch.
  BlockBuilder b;
  b.Text(u"ab").Par().Text(u"cd").Par().Text(u"efg").Par();
  SectionBreakRec mark;
  mark.Clear();
  mark.SetSection(1);
  mark.SetStart(1);
  mark.SetEnd(6);
  b.block().sectionBreaks_ = {mark, mark};
  b.block().sectionBreaks_[1].SetStart(7);
  b.block().sectionBreaks_[1].SetEnd(10);
  EXPECT_EQ(b.Delete(4, 10), 9);
  ASSERT_EQ(b.Delete(4, 6), 0);
  EXPECT_EQ(b.block().sectionBreaks_[0].End(), 3);
  EXPECT_EQ(b.block().sectionBreaks_[1].Start(), 4);
  EXPECT_EQ(b.block().sectionBreaks_[1].End(), 7);
}

TEST(BlockEditing, RunsAroundADeletion) {
  struct Case {
    const char* name;
    bool boldSecond;
    bool boldThird;
    const char* runs;
    size_t formats;
  } cases[] = {
      // "ab|" plain, then "cd|" and "ef" plain or bold; "cd|" goes.
      {"equal neighbours become one run", true, false, "1+5/1", 1},
      {"a run that keeps its part after the range", true, true, "1+3/1 4+2/2", 2},
      {"the range inside one run", false, false, "1+5/1", 1},
  };
  for (const Case& c : cases) {
    BlockBuilder b;
    b.Text(u"ab").Par().Text(u"cd", c.boldSecond).Par(c.boldSecond).Text(u"ef", c.boldThird);
    ASSERT_EQ(b.Delete(4, 6), 0) << c.name;
    EXPECT_EQ(ReaderRun::Text(b.block()), "ab|ef") << c.name;
    EXPECT_EQ(ReaderRun::Runs(b.block()), c.runs) << c.name;
    EXPECT_EQ(b.block().charFormats_.size(), c.formats) << c.name;
  }
}

TEST(BlockEditing, RedundantEmptyRunsGo) {
  struct RunDesc {
    uint16_t length;
    uint16_t format;
    uint16_t field;
  };
  struct Case {
    const char* name;
    std::vector<RunDesc> runs;
    const char* expected;  // length/format:field of each run left
  } cases[] = {
      {"two empty runs become one", {{0, 1, 0}, {0, 1, 0}}, "0/1:0"},
      {"the one with a field stays", {{0, 1, 7}, {0, 1, 0}}, "0/1:7"},
      {"also when it comes second", {{0, 1, 0}, {0, 1, 7}}, "0/1:7"},
      {"an empty run between text stays", {{2, 1, 0}, {0, 1, 0}, {3, 1, 0}}, "2/1:0 0/1:0 3/1:0"},
      {"three empty runs become one", {{2, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, "2/1:0 0/1:0"},
      {"a last empty run stays", {{2, 1, 0}, {0, 1, 0}}, "2/1:0 0/1:0"},
      // The format of the run that goes is released, and the later index moves down.
      {"its unused format goes", {{0, 1, 0}, {0, 2, 7}}, "0/1:7"},
  };
  for (const Case& c : cases) {
    BlockBuilder b;
    CFTextBlock& block = b.block();
    block.charFormats_.assign(2, CharFormatRec{});
    block.charFormats_[1].SetWeight(700);
    uint16_t start = 1;
    for (const RunDesc& s : c.runs) {
      TextRunRec r;
      r.Clear();
      r.SetStart(start);
      r.SetLength(s.length);
      r.SetFormatIndex(s.format);
      r.SetFieldId(s.field);
      block.runs_.push_back(r);
      start = static_cast<uint16_t>(start + s.length);
    }
    b.im().RemoveEmptyRuns();
    std::string left;
    for (const TextRunRec& r : block.runs_)
      left += (left.empty() ? "" : " ") + std::to_string(r.Length()) + "/" + std::to_string(r.FormatIndex()) + ":" +
              std::to_string(r.FieldId());
    EXPECT_EQ(left, c.expected) << c.name;
  }
}

TEST(BlockEditing, FormatsInUseStay) {
  BlockBuilder b;
  b.Text(u"a").Text(u"b", true).Par();
  CFTextBlock& block = b.block();
  ASSERT_EQ(block.charFormats_.size(), 2u);
  b.im().RemoveUnusedCharFormat(2);
  b.im().RemoveUnusedParaFormat(1);
  EXPECT_EQ(block.charFormats_.size(), 2u);
  EXPECT_EQ(block.paraFormats_.size(), 1u);
  // Once no run uses it, the format goes and the later indexes move down.
  block.runs_[1].SetFormatIndex(1);
  block.charFormats_.push_back(CharFormatRec{});
  block.runs_.back().SetFormatIndex(3);
  b.im().RemoveUnusedCharFormat(2);
  EXPECT_EQ(block.charFormats_.size(), 2u);
  EXPECT_EQ(block.runs_.back().FormatIndex(), 2);
}

}  // namespace
