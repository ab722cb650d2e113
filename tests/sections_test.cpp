// Sections while the document is read: the section-break marks of the main document's blocks,
// section and document words, columns, and the header and footer stories that child contexts read
// into the sections' slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/control_word_ids.h"
#include "reader/import.h"
#include "reader/section_tables.h"
#include "tests/support/reader_driver.h"

namespace {

std::string Marks(const CFTextBlock& b) {
  std::string out;
  for (const SectionBreakRec& m : b.sectionBreaks_)
    out += (out.empty() ? "" : " ") + std::to_string(m.Section()) + ":" + std::to_string(m.Start()) + "-" +
           std::to_string(m.End());
  return out;
}

std::string Widths(const FVector<uint32_t>& list) {
  std::string out;
  for (uint32_t v : list) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

// The text of a story slot's first block, as ReaderRun::Text; "-" for an empty slot.
std::string Story(const CFSection& s, int slot) {
  return s.stories[slot].empty() ? "-" : ReaderRun::Text(s.stories[slot].front());
}

// Paragraphs of ten characters, n characters in all.
std::string Paragraphs(size_t n) {
  std::string out;
  for (size_t i = 0; i < n / 10; ++i) out += "abcdefghi\\par ";
  return out;
}

TEST(Sections, TheTablesMatchTheirSource) {
  // Each page-number word stores its own code; the slots cover the eight story words once each.
  std::vector<uint16_t> words;
  for (const StorySlotRec& slot : kStorySlots) {
    for (uint16_t w : slot.words) {
      if (w != kNoStoryWord) words.push_back(w);
    }
  }
  EXPECT_EQ(words.size(), 8u);
  EXPECT_EQ(sizeof kPageNumberFormats / sizeof kPageNumberFormats[0], 29u);
  EXPECT_EQ(kPageNumberFormats[0].word, kCwPgnchosung);
  EXPECT_EQ(kPageNumberFormats[0].code, 25);
  EXPECT_EQ(kStorySlots[CFSection::kFirstFooter].storyFlag, 0x8);
  EXPECT_EQ(kStorySlots[CFSection::kLeftFooter].objectFlag, 0x20);
  ReaderRun run(R"({\rtf1\pgnlcrm a\pgnid b})");
  ASSERT_EQ(run.Parse(), 0);
  EXPECT_EQ(run.im().sections_.back().pageNumberFormat, 57u);
}

TEST(Sections, MarksSayWhereEachSectionEnds) {
  struct Case {
    const char* rtf;
    size_t sections;
    const char* marks;
  } cases[] = {
      {R"({\rtf1 ab\par cd})", 1, "1:1-6"},
      {R"({\rtf1 ab\par cd\sect ef\par})", 2, "1:1-6 2:7-10"},
      // A break at the start of a section gives it a paragraph of its own.
      {R"({\rtf1 ab\sect\sect cd})", 3, "1:1-3 2:4-4 3:5-7"},
      {R"({\rtf1 ab\sect})", 2, "1:1-3 2:4-4"},
      // Breaks at the end: the last section is kept, with its empty final paragraph.
      {R"({\rtf1 ab\sect\sect})", 3, "1:1-3 2:4-4 3:5-5"},
      {R"({\rtf1 ab\par\sect\sect\sect})", 4, "1:1-3 2:4-4 3:5-5 4:6-6"},
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf);
    ASSERT_EQ(run.Parse(), 0) << c.rtf;
    EXPECT_EQ(run.im().sections_.size(), c.sections) << c.rtf;
    ASSERT_EQ(run.blocks().size(), 1u);
    EXPECT_EQ(Marks(run.blocks()[0]), c.marks) << c.rtf;
    EXPECT_EQ(run.blocks()[0].HeaderFlags() & kBlockSectionBreaks, kBlockSectionBreaks);
  }
}

TEST(Sections, ABreakRightAfterASplitEndsTheSectionInThePreviousBlock) {
  ReaderRun run("{\\rtf1 " + Paragraphs(10000) + "\\sect tail\\par}");
  ASSERT_EQ(run.Parse(), 0);
  ASSERT_EQ(run.blocks().size(), 2u);
  const CFTextBlock& first = run.blocks()[0];
  EXPECT_EQ(first.TextLength(), 10001u);
  // The first section ends one earlier; its final character starts the second.
  EXPECT_EQ(Marks(first), "1:1-10000 2:10001-10001");
  EXPECT_EQ(Marks(run.blocks()[1]), "2:1-6");
  EXPECT_EQ(run.im().sections_.size(), 2u);
}

TEST(Sections, DocumentAndSectionWords) {
  ReaderRun run(R"({\rtf1\paperw11000\paperh16000\margl1000\margr900\margt800\margb700\landscape\facingp)"
                R"(\pgbrdrhead\deftab40000\sectd\headery500\footery600\titlepg\sbkodd a\sect)"
                R"(\pgwsxn9000\marglsxn2000\margrsxn3000\lndscpsxn\pgnrestart\pgnstarts7\sbknone b})");
  ASSERT_EQ(run.Parse(), 0);
  CFImport& im = run.im();
  ASSERT_EQ(im.sections_.size(), 2u);
  const CFSection& s1 = im.sections_[0];
  EXPECT_EQ(s1.pageWidth, 11000u);
  EXPECT_EQ(s1.pageHeight, 16000u);
  EXPECT_EQ(s1.margins[0], 1000);
  EXPECT_EQ(s1.margins[3], 700);
  EXPECT_EQ(s1.flags & (CFSection::kLandscape | CFSection::kTitlePage), CFSection::kLandscape | CFSection::kTitlePage);
  EXPECT_EQ(s1.headerDistance, 500u);
  EXPECT_EQ(s1.footerDistance, 600u);
  EXPECT_EQ(s1.breakKind, CFSection::kBreakOddPage);
  // The second section starts from the first one's properties.
  const CFSection& s2 = im.sections_[1];
  EXPECT_EQ(s2.pageWidth, 9000u);
  EXPECT_EQ(s2.headerDistance, 500u);
  EXPECT_EQ(s2.pageNumberStart, 7);
  EXPECT_EQ(s2.flags & CFSection::kRestartNumbering, CFSection::kRestartNumbering);
  EXPECT_EQ(s2.breakKind, CFSection::kBreakNone);
  EXPECT_EQ(im.pageTextWidth_, 4000);
  EXPECT_EQ(im.docInfoInUse_->PageWidth(), 11000u);
  EXPECT_EQ(im.docInfoInUse_->Margin(2), 900);
  EXPECT_EQ(im.defaultTabWidth_, 32767);
  EXPECT_TRUE(im.facingPages_);
  EXPECT_EQ(im.docPageBorderOptions_, 2u);
}

TEST(Sections, PageNumberStartOfTheFirstSection) {
  struct Case {
    const char* rtf;
    int32_t start;
    bool restart;
  } cases[] = {
      {R"({\rtf1\pgnstart5 a})", 5, true},
      {R"({\rtf1\pgnstart5\sectd a})", 5, true},
      {R"({\rtf1\pgnstart1 a})", 1, false},
      // "pgnstarts" and "pgnrestart" do not override the document's own start in the first section.
      {R"({\rtf1\pgnstart5\pgnstarts9 a})", 5, true},
      // After a header story the section's start is settled.
      {R"({\rtf1{\header h}\pgnstart5 a})", 1, false},
      {R"({\rtf1\pgnstart5{\header h} a})", 5, true},
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf);
    ASSERT_EQ(run.Parse(), 0) << c.rtf;
    const CFSection& s = run.im().sections_.front();
    EXPECT_EQ(s.pageNumberStart, c.start) << c.rtf;
    EXPECT_EQ((s.flags & CFSection::kRestartNumbering) != 0, c.restart) << c.rtf;
  }
}

TEST(Sections, Columns) {
  struct Case {
    const char* words;
    uint32_t columns;
    bool equal;
    uint32_t gap;
    const char* widths;
    const char* gaps;
  } cases[] = {
      {R"(\cols3\colsx500)", 3, true, 500, "", ""},
      // Individual columns share the page that the gaps leave: (12240 - 2 x 500 - 3600) / 3.
      {R"(\cols3\colsx500\colno2\colw3000)", 3, false, 0, "2546,3000,2546", "500,500"},
      {R"(\cols2\colno1\colw4000\colsr900)", 2, false, 0, "4000,3960", "900"},
      {R"(\cols3\colno4\colw100)", 3, true, 720, "", ""},
      {R"(\cols1\colno1\colw100)", 1, false, 720, "", ""},
      // Columns added after the lists were made have no entry: their widths and gaps are dropped.
      {R"(\cols2\colno2\cols4\colsr50)", 4, true, 720, "3960,3960", "720"},
      {R"(\cols3\colno3\cols2\cols3\colw700)", 3, true, 720, "2400,2400", "720"},
      {R"(\cols100000)", CFSection::kMaxColumns, true, 720, "", ""},
  };
  for (const Case& c : cases) {
    ReaderRun run(std::string("{\\rtf1") + c.words + " a}");
    ASSERT_EQ(run.Parse(), 0) << c.words;
    const CFSection& s = run.im().sections_.front();
    EXPECT_EQ(s.columns, c.columns) << c.words;
    EXPECT_EQ((s.flags & CFSection::kEqualColumns) != 0, c.equal) << c.words;
    EXPECT_EQ(s.columnGap, c.gap) << c.words;
    EXPECT_EQ(Widths(s.columnWidths), c.widths) << c.words;
    EXPECT_EQ(Widths(s.columnGaps), c.gaps) << c.words;
  }
}

TEST(HeadersAndFooters, StoriesGoToTheirSlots) {
  struct Case {
    const char* rtf;
    int slot;
    const char* story;
    uint16_t given;
  } cases[] = {
      {R"({\rtf1{\header Top\par}body})", CFSection::kHeader, "Top$", 0x1},
      {R"({\rtf1{\headerr Top}body})", CFSection::kHeader, "Top$", 0x1},
      {R"({\rtf1{\footerf Foot}body})", CFSection::kFirstFooter, "Foot$", 0x8},
      // A second header replaces the first.
      {R"({\rtf1{\header One}{\header Two}body})", CFSection::kHeader, "Two$", 0x1},
      // Left-page stories only with facing pages.
      {R"({\rtf1{\headerl Left}body})", CFSection::kLeftHeader, "-", 0},
      {R"({\rtf1\facingp{\headerl Left}body})", CFSection::kLeftHeader, "Left$", 0x80},
      // A story inside a story is dropped; the outer one stays whole.
      {R"({\rtf1{\header a{\footer b}c}body})", CFSection::kHeader, "ac$", 0x1},
      // An unfinished story group ends with the input.
      {R"({\rtf1 body\par{\header tail)", CFSection::kHeader, "tail$", 0x1},
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf);
    ASSERT_EQ(run.Parse(), 0) << c.rtf;
    CFImport& im = run.im();
    ASSERT_EQ(im.sections_.size(), 1u) << c.rtf;
    const CFSection& s = im.sections_.front();
    EXPECT_EQ(Story(s, c.slot), c.story) << c.rtf;
    EXPECT_EQ(s.storiesGiven, c.given) << c.rtf;
    ASSERT_EQ(run.blocks().size(), 1u) << c.rtf;
    EXPECT_EQ(ReaderRun::Text(run.blocks()[0]).substr(0, 4), "body") << c.rtf;
    EXPECT_EQ(im.currentHeaderSlot_, -1);
    // Story blocks carry no section marks.
    if (!s.stories[c.slot].empty()) {
      EXPECT_TRUE(s.stories[c.slot].front().sectionBreaks_.empty());
      EXPECT_EQ(s.stories[c.slot].front().HeaderFlags() & kBlockSectionBreaks, 0);
    }
  }
}

TEST(HeadersAndFooters, EachSectionReadsItsOwnStories) {
  ReaderRun run(R"({\rtf1{\header H1}a\sect{\footer F2}b\sect c})");
  ASSERT_EQ(run.Parse(), 0);
  const FVector<CFSection>& s = run.im().sections_;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(Story(s[0], CFSection::kHeader), "H1$");
  EXPECT_EQ(Story(s[0], CFSection::kFooter), "-");
  EXPECT_EQ(Story(s[1], CFSection::kHeader), "-");
  EXPECT_EQ(Story(s[1], CFSection::kFooter), "F2$");
  EXPECT_EQ(s[2].storiesGiven, 0);
  EXPECT_EQ(ReaderRun::Text(run.blocks()[0]), "a|b|c$");
}

TEST(HeadersAndFooters, AStoryIsNeverSplitAtTheSoftLimits) {
  // 12000 characters in paragraphs (the last mark becomes the story's end), and a text run longer
  // than a token: one block each.
  struct Case {
    std::string story;
    uint32_t length;
  } cases[] = {{Paragraphs(12000), 12000}, {std::string(25000, 'x'), 25001}};
  for (const Case& c : cases) {
    ReaderRun run("{\\rtf1{\\header " + c.story + "}body}");
    ASSERT_EQ(run.Parse(), 0);
    const CFSection& s = run.im().sections_.front();
    ASSERT_EQ(s.stories[CFSection::kHeader].size(), 1u);
    EXPECT_EQ(s.stories[CFSection::kHeader].front().TextLength(), c.length);
  }
}

TEST(HeadersAndFooters, AFailingStoryDoesNotStopTheParse) {
  // A text run longer than a token inside a table fails the story: it is dropped where it failed
  // and the document goes on after its group.
  ReaderRun run("{\\rtf1 before{\\header x\\intbl " + std::string(20000, 'y') + "}after\\sect next}");
  ASSERT_EQ(run.Parse(), 0);
  CFImport& im = run.im();
  ASSERT_EQ(run.blocks().size(), 1u);
  EXPECT_EQ(ReaderRun::Text(run.blocks()[0]), "beforeafter|next$");
  ASSERT_EQ(im.sections_.size(), 2u);
  // The story's unfinished block stays in its slot; it was never sized.
  ASSERT_EQ(im.sections_[0].stories[CFSection::kHeader].size(), 1u);
  EXPECT_EQ(im.sections_[0].stories[CFSection::kHeader].front().recordSize_, 0u);
  EXPECT_EQ(im.currentHeaderSlot_, -1);
  EXPECT_FALSE(im.storyOutOfMemory_);
}

}  // namespace
