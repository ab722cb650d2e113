// Text blocks: runs and their merging, the final paragraph of the main document and of a story,
// the section marks of a finished block, and the names it takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/heap.h"
#include "reader/import.h"
#include "tests/support/reader_driver.h"

namespace {

TEST(TextBlock, TheMainDocumentsLastParagraph) {
  struct Case {
    const char* rtf;
    const char* text;
    const char* paras;
  } cases[] = {
      {R"({\rtf1 abc})", "abc$", "1-4/1"},
      // One paragraph mark leaves an empty last paragraph at the final 0; a second mark becomes it.
      {R"({\rtf1 abc\par})", "abc|$", "1-4/1 5-5/1"},
      {R"({\rtf1 abc\par\par})", "abc|$", "1-4/1 5-5/1"},
      {R"({\rtf1 \par})", "$", "1-1/1"},
      {R"({\rtf1 })", "$", "1-1/1"},
      // A hidden paragraph mark at the start of a paragraph makes no paragraph.
      {R"({\rtf1 abc\par{\v\par}d})", "abc|d$", "1-4/1 5-6/1"},
      // The empty last paragraph is not centred like the one before it.
      {R"({\rtf1 \qc abc\par})", "abc|$", "1-4/1 5-5/2"},
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf);
    ASSERT_EQ(run.Parse(), 0) << c.rtf;
    ASSERT_EQ(run.blocks().size(), 1u) << c.rtf;
    const CFTextBlock& b = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(b), c.text) << c.rtf;
    EXPECT_EQ(ReaderRun::Paras(b), c.paras) << c.rtf;
    // The runs cover the text but the final 0; the header counts what the block holds.
    ASSERT_FALSE(b.runs_.empty());
    EXPECT_EQ(b.runs_.back().Start() + b.runs_.back().Length(), b.TextLength()) << c.rtf;
    EXPECT_EQ(b.HeaderCount(CFTextBlock::kRuns), b.runs_.size());
    EXPECT_EQ(b.HeaderCount(CFTextBlock::kCharFormats), b.charFormats_.size());
    EXPECT_EQ(b.HeaderCount(CFTextBlock::kParaRuns), b.paraRuns_.size());
    EXPECT_EQ(b.HeaderCount(CFTextBlock::kParaFormats), b.paraFormats_.size());
    EXPECT_EQ(b.HeaderFlags() & 0x103, 0x3) << "format parts and code page, no names";
    EXPECT_EQ(b.CodePage(), run.im().ansiCodePage_);
    // The placeholder that every block's nested blocks begin with.
    ASSERT_EQ(b.nestedBlocks_.size(), 1u);
    EXPECT_EQ(b.nestedBlocks_[0].emptyMark_, 1);
    EXPECT_EQ(b.nestedBlocks_[0].packedSize_, CFTextBlock::kEmptyPackedSize);
  }
}

TEST(TextBlock, AStorysLastParagraphMarkBecomesItsEnd) {
  struct Case {
    const char* rtf;
    const char* text;
    const char* paras;
  } cases[] = {
      {R"(abc\par)", "abc$", "1-4/1"},
      {R"(abc\par def\par)", "abc|def$", "1-4/1 5-8/1"},
      {R"(abc)", "abc$", "1-4/1"},
  };
  for (const Case& c : cases) {
    ReaderRun parent(c.rtf);
    std::unique_ptr<CFImport, ReaderContextDeleter> story(
        FilterNew<CFImport>(&parent.im(), static_cast<int>(kCwHeader)));
    EXPECT_EQ(story->storyKind_, CFImport::kStoryHeaderFooter);
    story->StartTextBlock();
    FVector<CFTextBlock>* blocks = story->blockList_;
    story->ParseBody();
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(blocks->size(), 1u) << c.rtf;
    EXPECT_EQ(ReaderRun::Text(blocks->back()), c.text) << c.rtf;
    EXPECT_EQ(ReaderRun::Paras(blocks->back()), c.paras) << c.rtf;
    EXPECT_EQ(ReaderRun::Runs(blocks->back()), std::string("1+") + std::to_string(blocks->back().TextLength() - 1) + "/1");
  }
}

TEST(TextBlock, RunsMergeWhenTheirAttributesAgree) {
  struct Case {
    const char* rtf;
    const char* runs;
  } cases[] = {
      {R"({\rtf1 abc{\b de}})", "1+3/1 4+2/2"},
      {R"({\rtf1 abc{\b de}{\b fg}})", "1+3/1 4+4/2"},
      {R"({\rtf1 abc{\b de}fg})", "1+3/1 4+2/2 6+2/1"},
      {R"({\rtf1 ab{\cf0 cd}})", "1+4/1"},     // a colour of an empty table changes nothing
      {R"({\rtf1 ab{\up6 cd}})", "1+2/1 3+2/1"},  // same format, another baseline offset
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf);
    ASSERT_EQ(run.Parse(), 0) << c.rtf;
    EXPECT_EQ(ReaderRun::Runs(run.blocks()[0]), c.runs) << c.rtf;
  }
}

// Section-break marks of a finished block end with its text; a mark opened after the last
// character moves onto it and shortens the one before.
TEST(TextBlock, TheLastSectionMarkClosesTheBlock) {
  auto mark = [](uint16_t section, uint16_t start, uint16_t end) {
    SectionBreakRec m;
    m.Clear();
    m.SetSection(section);
    m.SetStart(start);
    m.SetEnd(end);
    return m;
  };
  auto describe = [](const CFTextBlock& b) {
    std::string out;
    for (const SectionBreakRec& m : b.sectionBreaks_)
      out += (out.empty() ? "" : " ") + std::to_string(m.Section()) + ":" + std::to_string(m.Start()) + "-" +
             std::to_string(m.End());
    return out;
  };
  // The marks placed earlier in the block, where the last of them ended and the sections
  // committed before; finishing the block adds its own last mark from there.
  struct Case {
    std::vector<SectionBreakRec> marks;
    uint32_t lastMark;
    uint32_t sections;
    int32_t error;
    const char* expected;
  } cases[] = {
      {{}, 0, 0, 0, "1:1-4"},
      {{mark(1, 1, 2)}, 2, 1, 0, "1:1-2 2:3-4"},
      {{mark(1, 1, 3)}, 8, 1, 0, "1:1-3 2:4-4"},
      {{mark(1, 4, 4)}, 8, 1, 9, ""},
  };
  for (const Case& c : cases) {
    ReaderRun run(R"({\rtf1 abc})");
    run.im().CurrentBlock().sectionBreaks_.assign(c.marks.begin(), c.marks.end());
    run.im().lastMarkPosition_ = c.lastMark;
    run.im().sectionCounter_ = c.sections;
    run.im().blockFlags_ |= kBlockSectionBreaks;
    EXPECT_EQ(run.Parse(), c.error) << c.expected;
    if (c.error == 0) {
      EXPECT_EQ(describe(run.blocks()[0]), c.expected);
    }
  }
}

TEST(TextBlock, NamesAreTheBlocksOwn) {
  FVector<FWString> strings;
  strings.push_back(u"one");
  strings.push_back(u"two");
  strings.push_back(u"three");
  CFTextBlock block;
  struct Ref {
    uint16_t before, after;
  } refs[] = {{2, 2}, {3, 0}, {2, 9}, {1, 3}};
  for (const Ref& r : refs) {
    ParaFormatRec f{};
    StoreU16(f.Numbering() + 16, r.before);
    StoreU16(f.Numbering() + 18, r.after);
    block.paraFormats_.push_back(f);
  }
  block.LocalizeNames(strings);
  // Numbered in the order of first reference; unknown references become 0.
  const uint16_t expected[][2] = {{1, 1}, {2, 0}, {1, 0}, {3, 2}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(LoadU16(block.paraFormats_[i].Numbering() + 16), expected[i][0]) << i;
    EXPECT_EQ(LoadU16(block.paraFormats_[i].Numbering() + 18), expected[i][1]) << i;
  }
  ASSERT_EQ(block.names_.size(), 3u);
  EXPECT_EQ(block.names_[0], u"two");
  EXPECT_EQ(block.names_[1], u"three");
  EXPECT_EQ(block.names_[2], u"one");

  // A finished block with names says so in its flags.
  ReaderRun run(R"({\rtf1 a\par b})", [&](CFImport& im) {
    im.documentStrings_ = strings;
    StoreU16(im.curState_.paraFormat.Numbering() + 16, 3);
  });
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& b = run.blocks()[0];
  ASSERT_EQ(b.names_.size(), 1u);
  EXPECT_EQ(b.names_[0], u"three");
  EXPECT_EQ(b.HeaderFlags() & kBlockNames, kBlockNames);
}

}  // namespace
