// The writer's sections: the section table (slots resolved from own, inherited and referenced
// stories, carry-over stopped by empty stories, facing and title pages, page-number starts), the
// section map and its lookup, the section formatting words, and the capture and replay of headers
// and footers right after their section's formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "common/process.h"
#include "hostdoc/host_format.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tools/host_memory.h"
#include "writer/export.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::DocBuilder;
using hostdoc::ParaRunFields;
using hostdoc::SectionBuilder;

// Section flags of the header: inheritance of the previous section's stories, numbering restart.
constexpr uint32_t kInheritHeader = 0x10000;
constexpr uint32_t kRestart = 0x400;
constexpr uint32_t kEqualColumnsFlags = 0x20 | 0x200 | 0x800 | 0x80000000u;

// A story block as the import packs header and footer text.
std::vector<uint8_t> Story(const std::u16string& text) { return BlockBuilder(text).Build(); }

// The import's own empty story, as it puts one in a slot that RTF left without a story.
std::vector<uint8_t> StandIn() { return std::vector<uint8_t>(EmptyPackedBlock.begin(), EmptyPackedBlock.end()); }

// A body block of the given paragraphs ("x\n" each but the last), with one mark per section.
std::vector<uint8_t> Body(const std::vector<std::u16string>& paragraphs,
                          const std::vector<hostdoc::SectionMarkFields>& marks) {
  std::u16string text;
  for (const auto& p : paragraphs) text += p;
  BlockBuilder b(text);
  uint16_t start = 1;
  for (const auto& p : paragraphs) {
    const uint16_t end = static_cast<uint16_t>(start + p.size() - 1 + (p.back() == u'\n' ? 0 : 1));
    b.ParaRun(ParaRunFields{1, start, end});
    start = static_cast<uint16_t>(end + 1);
  }
  for (const auto& m : marks) b.SectionMark(m);
  return b.Build();
}

// The context after the section table and map are built, or the code that stopped it.
class Prepared {
 public:
  explicit Prepared(const std::vector<uint8_t>& doc) : block_(doc.data(), doc.size()) {
    context_ = FilterNew<CFExport>(block_.Handle(), RTF_INVALID_FILE_HANDLE, &result_, nullptr, nullptr);
    try {
      context_->BeginExport();
      context_->LoadDocumentInfo();
      context_->BuildSectionTable();
      context_->BuildSectionMap();
    } catch (const CFError& e) {
      code_ = e.Code();
    }
  }
  ~Prepared() { FilterDelete(context_); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  CFExport* operator->() { return context_; }
  int Code() const { return code_; }
  const ExportSectionRec& Section(size_t i) { return context_->sectionTable_.at(i); }
  // The story block of section s (1-based) in the host document, by its host slot.
  const uint8_t* HostStory(uint32_t s, uint32_t story) { return context_->sectionDescs_.at(s - 1).stories[story].block; }
  std::string Written() {
    context_->out_.FlushAndTell();
    return std::string(reinterpret_cast<const char*>(context_->out_.OutputData()), context_->out_.BytesDelivered());
  }

 private:
  HostBlock block_;
  RtfGlobalHandle result_ = nullptr;
  CFExport* context_ = nullptr;
  int code_ = 0;
};

std::string Export(const std::vector<uint8_t>& doc, int16_t* code = nullptr) {
  HostBlock block(doc.data(), doc.size());
  RtfGlobalHandle result = nullptr;
  uint32_t count = 0;
  const int16_t r = QV_Export(block.Handle(), RTF_INVALID_FILE_HANDLE, &result, nullptr, &count);
  if (code != nullptr) *code = r;
  HostBlock rtf = HostBlock::Adopt(result);
  return r == 0 ? std::string(reinterpret_cast<const char*>(rtf.Data()), count) : std::string();
}

const uint8_t* Empty() { return EmptyPackedBlock.data(); }

class SectionWriter : public ::testing::Test {
 protected:
  void SetUp() override { FilterProcessAttach(nullptr); }
};

TEST_F(SectionWriter, SlotsComeFromTheHostStoriesInWritingOrder) {
  // Every story of its own: the slots are left header, header, left footer, footer, first header,
  // first footer, and the section has facing pages and a title page.
  SectionBuilder all;
  all.Story(0x1, Story(u"H")).Story(0x2, Story(u"FH")).Story(0x4, Story(u"F")).Story(0x8, Story(u"FF"));
  all.Story(0x80, Story(u"LH")).Story(0x8000, Story(u"LF"));
  Prepared p(DocBuilder().Block(Body({u"a"}, {{1, 1, 2}})).Section(all.Build()).Build());
  ASSERT_EQ(p.Code(), 0);
  ASSERT_EQ(p->sectionTable_.size(), 1u);
  const ExportSectionRec& s = p.Section(0);
  const uint32_t hostStory[kSectionSlots] = {kStoryLeftHeader, kStoryHeader,      kStoryLeftFooter,
                                             kStoryFooter,     kStoryFirstHeader, kStoryFirstFooter};
  for (uint32_t k = 0; k < kSectionSlots; ++k) {
    EXPECT_NE(s.slots[k].block, nullptr) << k;
    EXPECT_EQ(s.slots[k].block, p.HostStory(1, hostStory[k])) << k;
  }
  EXPECT_EQ(s.writerFlags & kSectionTitlePage, kSectionTitlePage);
  EXPECT_TRUE(p->out_.HasFlag(ExportFlags::kFacingPages));
  EXPECT_EQ(p->currentSection_, &p->sectionTable_[0]);
}

TEST_F(SectionWriter, SlotResolutionAcrossSections) {
  const auto twoSections = [](SectionBuilder first, SectionBuilder second) {
    return DocBuilder().Block(Body({u"a\n", u"b"}, {{1, 1, 2}, {2, 3, 4}})).Section(first.Build()).Section(second.Build()).Build();
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> doc;
    // Expected slot blocks of section 2 (and of section 1 where it changes): 'h' the host story of
    // section 1, 'H' of section 2, 'e' the empty block, '-' none.
    std::string first, second;
    bool facing;
  };
  const std::vector<Case> cases = {
      {"a header only", twoSections(SectionBuilder().Story(0x1, Story(u"H1")), SectionBuilder().Story(0x1, Story(u"H2"))),
       "-h----", "-H----", false},
      {"a footer that ends with the first section is stopped by an empty footer",
       twoSections(SectionBuilder().Story(0x4, Story(u"F1")), SectionBuilder()), "---h--", "---e--", false},
      {"an inherited header is written once",
       twoSections(SectionBuilder().Story(0x1, Story(u"H1")), SectionBuilder().HeaderU32(38, kEqualColumnsFlags | kInheritHeader)),
       "-h----", "------", false},
      {"a left-page header turns facing pages on; a section without one shows its header there",
       twoSections(SectionBuilder().Story(0x80, Story(u"L1")).Story(0x1, Story(u"H1")), SectionBuilder().Story(0x1, Story(u"H2"))),
       "hh----", "HH----", true},
      {"a first-page footer makes a title page, and the header becomes the first-page header",
       twoSections(SectionBuilder().Story(0x1, Story(u"H1")).Story(0x8, Story(u"FF1")), SectionBuilder()),
       "-h--hh", "-e----", false},
      {"a first-page header named by reference to section 1 is written once",
       twoSections(SectionBuilder().Story(0x2, Story(u"FH1")), SectionBuilder().HeaderU16(44, 1)), "----h-", "------", false},
      {"a reference to the section itself leaves the slot empty",
       twoSections(SectionBuilder(), SectionBuilder().HeaderU16(42, 2)), "------", "------", false},
      // The import's empty stand-ins are left out where reading the RTF puts them there again.
      {"the stand-ins for the first-page stories of a title page with a header",
       twoSections(SectionBuilder().Story(0x1, Story(u"H1")).Story(0x2, StandIn()).Story(0x8, StandIn()),
                   SectionBuilder().Story(0x1, Story(u"H2"))),
       "-h----", "-H----", false},
      {"a stand-in for the first-page header of a title page without a header or footer stays",
       twoSections(SectionBuilder().Story(0x2, StandIn()), SectionBuilder()), "----h-", "------", false},
      {"the stand-in for the left-page header of a header with facing pages",
       twoSections(SectionBuilder().Story(0x1, Story(u"H1")).Story(0x80, StandIn()),
                   SectionBuilder().Story(0x80, Story(u"L2")).Story(0x1, Story(u"H2"))),
       "-h----", "HH----", true},
      {"a stand-in for a header that an earlier section has stays",
       twoSections(SectionBuilder().Story(0x1, Story(u"H1")),
                   SectionBuilder().Story(0x80, Story(u"L2")).Story(0x1, StandIn())),
       "hh----", "HH----", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepared p(c.doc);
    ASSERT_EQ(p.Code(), 0);
    ASSERT_EQ(p->sectionTable_.size(), 2u);
    EXPECT_EQ(p->out_.HasFlag(ExportFlags::kFacingPages), c.facing);
    const std::string* expected[2] = {&c.first, &c.second};
    for (uint32_t s = 0; s < 2; ++s) {
      for (uint32_t k = 0; k < kSectionSlots; ++k) {
        const uint8_t* block = p.Section(s).slots[k].block;
        const char e = (*expected[s])[k];
        SCOPED_TRACE("section " + std::to_string(s + 1) + " slot " + std::to_string(k + 1));
        if (e == '-') {
          EXPECT_EQ(block, nullptr);
        } else if (e == 'e') {
          EXPECT_EQ(block, Empty());
        } else {
          ASSERT_NE(block, nullptr);
          ASSERT_NE(block, Empty());
          // A host story of the named section, whichever of its slots it came from.
          const uint32_t from = e == 'h' ? 1 : 2;
          bool found = false;
          for (uint32_t story = 0; story < kSectionStories; ++story) found |= block == p.HostStory(from, story);
          EXPECT_TRUE(found);
        }
      }
    }
  }
}

TEST_F(SectionWriter, RepeatedMarksOfOneSectionKeepNoStories) {
  // Marks of section 1 that repeat inside a block make copies of its record; the copies write no
  // stories, and the next section is still the one that stops section 1's header. A long run of
  // repeats costs one pass.
  std::u16string text(30000, u'x');
  BlockBuilder block(text + u"\ny");
  for (uint16_t i = 1; i <= 30000; ++i) block.SectionMark({1, i, i});
  block.SectionMark({2, 30001, 30003});
  DocBuilder doc;
  doc.Block(block.Build());
  doc.Section(SectionBuilder().Story(0x1, Story(u"H1")).Build()).Section(SectionBuilder().Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  ASSERT_EQ(p->sectionTable_.size(), 30001u);
  EXPECT_EQ(p.Section(0).slots[kSlotHeader].block, p.HostStory(1, kStoryHeader));
  for (size_t i : {size_t(1), size_t(29999)}) {
    EXPECT_EQ(p.Section(i).sectionNumber, 1u);
    for (const ExportSlotRec& slot : p.Section(i).slots) EXPECT_EQ(slot.block, nullptr);
  }
  EXPECT_EQ(p.Section(30000).slots[kSlotHeader].block, Empty());
}

TEST_F(SectionWriter, ReferenceChainsEndEvenInACycle) {
  // While section 1 is built, its header names section 2, which names 3, which names 2 again: the
  // walk stops after as many steps as there are sections and the slot stays empty. A chain that ends
  // in a section with its own story takes that story.
  DocBuilder doc;
  doc.Block(Body({u"a\n", u"b\n", u"c\n", u"d"}, {{1, 1, 2}, {2, 3, 4}, {3, 5, 6}, {4, 7, 8}}));
  doc.Section(SectionBuilder().HeaderU16(42, 2).HeaderU16(46, 4).Build());
  doc.Section(SectionBuilder().HeaderU16(42, 3).Build());
  doc.Section(SectionBuilder().HeaderU16(42, 2).Build());
  doc.Section(SectionBuilder().Story(0x4, Story(u"F4")).Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  ASSERT_EQ(p->sectionTable_.size(), 4u);
  for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(p.Section(s).slots[kSlotHeader].block, nullptr) << s;
  // Section 1 shows section 4's footer; 2 and 3 get the empty footer that stops it, 4 its own.
  EXPECT_EQ(p.Section(0).slots[kSlotFooter].block, p.HostStory(4, kStoryFooter));
  EXPECT_EQ(p.Section(1).slots[kSlotFooter].block, Empty());
  EXPECT_EQ(p.Section(3).slots[kSlotFooter].block, p.HostStory(4, kStoryFooter));
}

TEST_F(SectionWriter, PageNumberStartComesFromTheFirstPageNumberField) {
  // The header of section 1 holds a page-number field starting at 5 (format 0 in the high bits).
  const auto header = BlockBuilder(u"Page").TypedField(3, (1u << 16) | 5).Build();
  DocBuilder doc;
  doc.Block(Body({u"a\n", u"b\n", u"c"}, {{1, 1, 2}, {2, 3, 4}, {3, 5, 6}}));
  doc.Section(SectionBuilder().Story(0x1, header).Build());
  doc.Section(SectionBuilder().Story(0x1, Story(u"Other")).Build());
  // A restart of its own, with nothing to say about its start: 1.
  doc.Section(SectionBuilder().HeaderU32(38, kEqualColumnsFlags | kRestart).Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  ASSERT_EQ(p->sectionTable_.size(), 3u);
  EXPECT_EQ(p.Section(0).pageNumberStart, 5u);
  EXPECT_EQ(p.Section(0).writerFlags & (kSectionRestartsNumbers | kSectionStartSettled),
            kSectionRestartsNumbers | kSectionStartSettled);
  EXPECT_EQ(p.Section(1).pageNumberStart, 1u);
  EXPECT_EQ(p.Section(1).writerFlags & kSectionRestartsNumbers, 0u);
  EXPECT_EQ(p.Section(2).pageNumberStart, 1u);
  EXPECT_EQ(p.Section(2).writerFlags & kSectionRestartsNumbers, kSectionRestartsNumbers);
}

TEST_F(SectionWriter, PageGeometryAgainstTheDocument) {
  // A margin of -1 takes the document's; margins wider than the page leave the text the whole width;
  // a header distance that is negative becomes 567.
  DocBuilder doc;
  doc.Block(Body({u"a\n", u"b"}, {{1, 1, 2}, {2, 3, 4}}));
  doc.Section(SectionBuilder().Story(0x1, Story(u"H")).HeaderU16(30, 0xFFFF).HeaderU16(14, 0xFFF0).Build());
  doc.Section(SectionBuilder().HeaderU16(30, 7000).HeaderU16(34, 7000).HeaderU32(22, 0).Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  const ExportSectionRec& a = p.Section(0);
  EXPECT_EQ(a.marginLeft, 1800);  // the document information's
  EXPECT_EQ(a.textWidth, 12240 - 1800 - 1800);
  EXPECT_EQ(a.headerDistance, 567u);
  EXPECT_EQ(a.footerDistance, 720u);
  const ExportSectionRec& b = p.Section(1);
  EXPECT_EQ(b.pageWidth, 12240u);  // 0 is the document's width
  EXPECT_EQ(b.textWidth, 12240);
  EXPECT_EQ(b.marginLeft, 0);
  EXPECT_EQ(b.marginRight, 0);
}

TEST_F(SectionWriter, SectionMapInBodyPositions) {
  // Block 1 "a\nb" holds section 1 (positions 1-2) and the start of section 2 (3-4); block 2 "cd"
  // continues section 2 (5-7) and holds section 3 (8-9, its block positions 3 and 4 moved behind).
  DocBuilder doc;
  doc.Block(Body({u"a\n", u"b"}, {{1, 1, 2}, {2, 3, 4}}));
  doc.Block(Body({u"cd\n", u"e"}, {{2, 1, 3}, {3, 4, 5}}));
  for (int i = 0; i < 3; ++i) doc.Section(SectionBuilder().Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  ASSERT_EQ(p->sectionMap_.size(), 3u);
  const uint32_t expected[3][3] = {{1, 1, 2}, {2, 3, 7}, {3, 8, 9}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p->sectionMap_[i].section, expected[i][0]);
    EXPECT_EQ(p->sectionMap_[i].first, expected[i][1]);
    EXPECT_EQ(p->sectionMap_[i].last, expected[i][2]);
  }
  // Section 2 continues from one block into the next: one record.
  EXPECT_EQ(p->sectionTable_.size(), 3u);
  struct Lookup {
    uint32_t position, section, next;
  };
  for (const Lookup& l : {Lookup{1, 1, 3}, Lookup{2, 1, 3}, Lookup{3, 2, 8}, Lookup{7, 2, 8}, Lookup{9, 3, 0}, Lookup{12, 0, 0}}) {
    uint32_t section = 0;
    EXPECT_EQ(p->FindSection(l.position, section), l.next) << l.position;
    EXPECT_EQ(section, l.section) << l.position;
  }
}

TEST_F(SectionWriter, SectionLookupInLongMapsAgreesWithTheStretches) {
  // The lookup of a position: the section of the last stretch before the first one that starts
  // after it, when that stretch covers the position, and that next start. Long maps are searched
  // by halving; the answers must be those of going through the stretches one by one, at every
  // position, with gaps between stretches, stretches of one position and stretches that start
  // where the one before starts.
  DocBuilder doc;
  doc.Block(Body({u"a"}, {{1, 1, 2}}));
  doc.Section(SectionBuilder().Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  std::vector<SectionMapRec> map;
  uint32_t at = 1;
  for (uint16_t s = 1; s <= 300; ++s) {
    const uint32_t length = s % 7 == 0 ? 0 : s % 5;  // 0: one position, the next stretch starts there too
    map.push_back(SectionMapRec{s, at, at + length});
    at += length + (s % 11 == 0 ? 3 : s % 7 == 0 ? 0 : 1);  // gaps now and then
  }
  p->sectionMap_.assign(map.begin(), map.end());
  for (uint32_t position = 0; position <= at + 2; ++position) {
    uint32_t expectedSection = 99, expectedNext = 0;
    for (const SectionMapRec& e : map) {
      if (e.first > position) {
        expectedNext = e.first;
        break;
      }
      if (position <= e.last) expectedSection = e.section;
    }
    for (bool sorted : {true, false}) {
      p->sectionMapSorted_ = sorted;
      uint32_t section = 99;
      ASSERT_EQ(p->FindSection(position, section), expectedNext) << position << " " << sorted;
      ASSERT_EQ(section, expectedSection) << position << " " << sorted;
    }
  }
}

TEST_F(SectionWriter, InconsistentMarks) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> blocks;
    int sections;
    int code;
  };
  const std::vector<Case> cases = {
      {"a mark numbered beyond the section records", {Body({u"a\n", u"b"}, {{1, 1, 2}, {3, 3, 4}})}, 2, 1},
      {"a mark numbered 0", {Body({u"a"}, {{0, 1, 2}})}, 1, 1},
      {"a first mark that does not start at 1", {Body({u"a"}, {{1, 2, 2}})}, 1, 1},
      {"a first mark without a last position", {Body({u"a"}, {{1, 1, 0}})}, 1, 1},
      {"a block without marks after one with marks", {Body({u"a"}, {{1, 1, 2}}), Body({u"b"}, {})}, 1, 1},
      {"marks against a document without section records", {Body({u"a"}, {{1, 1, 2}})}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocBuilder doc;
    for (const auto& b : c.blocks) doc.Block(b);
    for (int i = 0; i < c.sections; ++i) doc.Section(SectionBuilder().Build());
    Prepared p(doc.Build());
    EXPECT_EQ(p.Code(), c.code);
  }
}

TEST_F(SectionWriter, ABodyWithoutMarksIsSectionOne) {
  // No marks at all: one section, which covers every body position, from the first section record
  // (or, without records, one that takes the document's page).
  for (int records : {0, 2}) {
    SCOPED_TRACE(records);
    DocBuilder doc;
    doc.Block(Body({u"a\n", u"b"}, {})).Block(Body({u"c"}, {}));
    for (int i = 0; i < records; ++i) doc.Section(SectionBuilder().Story(0x1, Story(u"H")).Build());
    Prepared p(doc.Build());
    ASSERT_EQ(p.Code(), 0);
    ASSERT_EQ(p->sectionTable_.size(), 1u);
    EXPECT_EQ(p->sectionCount_, 1u);
    EXPECT_EQ(p.Section(0).sectionNumber, 1u);
    EXPECT_EQ(p.Section(0).marginLeft, 1800);
    EXPECT_EQ(p.Section(0).pageWidth, 12240u);
    EXPECT_EQ(p.Section(0).slots[kSlotHeader].block != nullptr, records != 0);
    for (uint32_t position : {1u, 4u, 1000u}) {
      uint32_t section = 0;
      EXPECT_EQ(p->FindSection(position, section), 0u);
      EXPECT_EQ(section, 1u);
    }
    p->StartSection(0, true);
    EXPECT_NE(p.Written().find("\\pgwsxn12240\\pghsxn15840\\marglsxn1800"), std::string::npos);
  }
}

TEST_F(SectionWriter, SectionFormatting) {
  // Section 1: three columns of their own widths and gaps, a restart at 5 from its header's
  // page-number field, and a page border around the header with only a top line in the automatic
  // colour. Section 2: two equal columns with the default gap and a line between, landscape, no break.
  DocBuilder doc;
  doc.Block(Body({u"a\n", u"b"}, {{1, 1, 2}, {2, 3, 4}}));
  doc.Section(SectionBuilder()
                  .Story(0x1, BlockBuilder(u"P").TypedField(3, 5).Build())
                  .Columns({2000, 2100, 2200}, {300, 400})
                  .Border({0, 15, 0, 0}, {0, 24, 0, 0}, {0x40000000, 0x40000000, 0x40000000, 0x40000000}, 0x2)
                  .Build());
  // Its bottom margin is not given, and the document's is negative: written with its sign.
  doc.Section(SectionBuilder()
                  .EqualColumns(2, 720, 15)
                  .HeaderU32(38, 0x20 | 0x100 | 0x800 | 0x40000000u)
                  .HeaderU16(36, 0xFFFF)
                  .Build());
  std::vector<uint8_t> info = hostdoc::DefaultDocInfo();
  StoreU16(info.data() + 18, static_cast<uint16_t>(-100));
  doc.DocInfo(info);
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  p->currentSection_ = &p->sectionTable_[0];
  p->WriteSectionFormat(true);
  p->currentSection_ = &p->sectionTable_[1];
  p->WriteSectionFormat(false);
  EXPECT_EQ(p.Written(),
            "\r\n\\pgnrestart\\pgnstarts5\\headery720\\footery720\\pgwsxn12240\\pghsxn15840"
            "\\marglsxn1800\\margtsxn1440\\margrsxn1800\\margbsxn1440"
            "\\cols3\\colsx300\\colno1\\colw2000\\colsr300\\colno2\\colw2100\\colsr400\\colno3\\colw2200"
            "\\pgbrdropt32\\pgbrdrhead\\pgbrdrt\\brdrs\\brdrw15\\brsp24"
            "\r\n\\sect\\sectd\\sbknone\\headery720\\footery720\\pgwsxn12240\\pghsxn15840"
            "\\marglsxn1800\\margtsxn1440\\margrsxn1800\\margbsxn-100\\lndscpsxn\\cols2\\colsx720\\linebetcol"
            "\\pgbrdropt0 ");
}

TEST_F(SectionWriter, PageBorderColoursComeFromTheColourTable) {
  // A left border in red, measured from the text, on every page but the first.
  DocBuilder doc;
  doc.Block(Body({u"a"}, {{1, 1, 2}}));
  doc.Section(SectionBuilder()
                  .Border({10, 0, 0, 0}, {31, 0, 0, 0}, {0x0000FF, 0x40000000, 0x40000000, 0x40000000}, 0x10 | 0x1)
                  .Build());
  const std::string rtf = Export(doc.Build());
  EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\pgbrdropt2\\pgbrdrl\\brdrs\\brdrw10\\brsp31\\brdrcf1"), std::string::npos) << rtf;
}

TEST_F(SectionWriter, ColumnsBeyondWhatRtfTakes) {
  // 47 columns of width 100 and no gaps of their own: 45 are written, the last with the width of
  // columns 45 to 47.
  std::vector<uint32_t> widths(47, 100);
  DocBuilder doc;
  doc.Block(Body({u"a"}, {{1, 1, 2}}));
  doc.Section(SectionBuilder().Columns(widths, {}).Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  p->WriteSectionFormat(true);
  const std::string rtf = p.Written();
  EXPECT_NE(rtf.find("\\cols45\\colsx720\\colno1\\colw100\\colsr720\\colno2"), std::string::npos);
  EXPECT_NE(rtf.find("\\colno44\\colw100\\colsr720\\colno45\\colw300\\pgbrdropt0 "), std::string::npos);
}

TEST_F(SectionWriter, CaptureStoresEachSectionAndReplaysIt) {
  Prepared p(DocBuilder().Block(Body({u"a"}, {{1, 1, 2}})).Section(SectionBuilder().Build()).Build());
  ASSERT_EQ(p.Code(), 0);
  CFOutput& out = p->out_;
  out.PutKeyword(kCwPar);  // a blank is pending when the capture begins
  p->BeginCapture();
  out.PutLiteral("\r\n");
  out.PutGroupKeyword(kCwHeader);
  out.PutString("one");
  out.PutLiteral("}");
  p->StoreCapture(1);
  out.PutLiteral("\r\n");
  out.PutGroupKeyword(kCwFooter);
  out.PutString("two");
  out.PutLiteral("}");
  p->EndCapture(2);
  // The blank is pending again, and nothing captured reached the output.
  out.PutString("x");
  p->WriteSectionCaptures(2);
  p->WriteSectionCaptures(1);
  p->WriteSectionCaptures(3);  // nothing stored
  EXPECT_EQ(p.Written(), "\\par x\r\n{\\footer two}\r\n{\\header one}");
  ASSERT_EQ(p->capturedBlocks_.size(), 2u);
  EXPECT_EQ(p->capturedBlocks_[0].section, 1u);
}

TEST_F(SectionWriter, StartSectionOutsideTheTableFails) {
  Prepared p(DocBuilder().Block(Body({u"a"}, {{1, 1, 2}})).Section(SectionBuilder().Build()).Build());
  ASSERT_EQ(p.Code(), 0);
  int code = 0;
  try {
    p->StartSection(5, false);  // no section covers position 6
  } catch (const CFError& e) {
    code = e.Code();
  }
  EXPECT_EQ(code, 9);
}

TEST_F(SectionWriter, HeadersAreReplayedAfterTheirSectionsFormatting) {
  // Two sections with different headers: each header group stands right after its own section's
  // formatting and nowhere else; the first section writes no "sect".
  DocBuilder doc;
  doc.Block(Body({u"Alpha\n", u"Beta"}, {{1, 1, 6}, {2, 7, 11}}));
  doc.Section(SectionBuilder().Story(0x1, Story(u"First head")).Build());
  doc.Section(SectionBuilder().Story(0x1, Story(u"Second head")).Build());
  int16_t code = -1;
  const std::string rtf = Export(doc.Build(), &code);
  ASSERT_EQ(code, 0);
  const size_t first = rtf.find("First head");
  const size_t second = rtf.find("Second head");
  ASSERT_NE(first, std::string::npos) << rtf;
  ASSERT_NE(second, std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("First head", first + 1), std::string::npos);
  EXPECT_EQ(rtf.find("Second head", second + 1), std::string::npos);
  const size_t sect = rtf.find("\\sect\\sectd");
  ASSERT_NE(sect, std::string::npos);
  EXPECT_EQ(rtf.find("\\sect\\sectd", sect + 1), std::string::npos);
  // Section 1: its formatting, then its header, then the text "a"; section 2 likewise.
  const size_t a = rtf.find("Alpha");
  const size_t b = rtf.find("Beta");
  const size_t margins1 = rtf.find("\\margbsxn1440");
  const size_t margins2 = rtf.find("\\margbsxn1440", margins1 + 1);
  EXPECT_LT(margins1, first);
  EXPECT_LT(first, a);
  EXPECT_LT(a, sect);
  EXPECT_LT(sect, margins2);
  EXPECT_LT(margins2, second);
  EXPECT_LT(second, b);
  // The header is a group of its own right after the formatting words.
  EXPECT_NE(rtf.find("\r\n{\\header", margins1), std::string::npos);
}

TEST_F(SectionWriter, HeaderAndFooterObjectsAreListedBeforeTheMainTexts) {
  // A header object whose extension gives z -3 (behind the text), and a footer object without one.
  std::vector<uint8_t> extension(44, 0);
  StoreU32(extension.data() + 12, static_cast<uint32_t>(-3));
  std::vector<uint8_t> behind = hostdoc::FixedObject(extension);
  StoreU32(behind.data() + 0, 44);
  DocBuilder doc;
  doc.Block(Body({u"a\n", u"b"}, {{1, 1, 2}, {2, 3, 4}}));
  doc.Section(SectionBuilder().Story(0x1, Story(u"H")).Objects(0x100, {behind}).Build());
  doc.Section(SectionBuilder().Story(0x4, Story(u"F")).Objects(0x400, {hostdoc::FixedObject({1, 2, 3})}).Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  ASSERT_EQ(p->sectionObjects_.size(), 2u);
  EXPECT_EQ(p->mainFixedObjectFirst_, 2u);
  EXPECT_TRUE(p->out_.HasFlag(ExportFlags::kZOrder));
  const SectionObjectRec& header = p->sectionObjects_[0];
  EXPECT_EQ(header.flags, kObjectInHeaderFooter | kObjectPageAnchored | kObjectBehindText);
  EXPECT_EQ(header.section, 0u);
  EXPECT_EQ(header.slot, kSlotHeader);
  EXPECT_EQ(header.block, p.Section(0).slots[kSlotHeader].block);
  EXPECT_EQ(header.data, header.record + 36);
  const SectionObjectRec& footer = p->sectionObjects_[1];
  EXPECT_EQ(footer.flags, kObjectInHeaderFooter | kObjectPageAnchored);
  EXPECT_EQ(footer.section, 1u);
  EXPECT_EQ(footer.slot, kSlotFooter);
  EXPECT_EQ(p.Section(1).slots[kSlotFooter].firstObjectIndex, 1u);
  EXPECT_EQ(p.Section(1).slots[kSlotFooter].objectCount, 1u);
}

TEST_F(SectionWriter, AJoinedBlockTakesNoBodyPositions) {
  // "Alpha" ends its block inside a paragraph and the next block is that paragraph's mark alone: the
  // body writer writes nothing for that block, so the section starting in the third block starts
  // where the body writer gets to it.
  DocBuilder doc;
  doc.Block(Body({u"Alpha"}, {{1, 1, 6}}));
  doc.Block(BlockBuilder(u"\n").ParaRun({1, 1, 1}).ParaRun({1, 2, 2}).SectionMark({1, 1, 2}).Build());
  doc.Block(Body({u"Gamma\n", u"Delta"}, {{1, 1, 6}, {2, 7, 12}}));
  doc.Section(SectionBuilder().Build()).Section(SectionBuilder().Build());
  Prepared p(doc.Build());
  ASSERT_EQ(p.Code(), 0);
  ASSERT_EQ(p->sectionMap_.size(), 2u);
  EXPECT_EQ(p->sectionMap_[0].last, 12u);  // 6 of the first block, 6 of the third
  EXPECT_EQ(p->sectionMap_[1].first, 13u);
  const std::string rtf = Export(doc.Build());
  const size_t sect = rtf.find("\\sect\\sectd");
  ASSERT_NE(sect, std::string::npos) << rtf;
  EXPECT_LT(rtf.find("Gamma"), sect);
  EXPECT_LT(sect, rtf.find("Delta"));
}

TEST_F(SectionWriter, SectionsComeBackThroughTheReader) {
  // Import, export, import again: the section records and their stories come back. What differs on
  // purpose is the length of the second record: the empty first-page footer the import fills in for
  // a title page is the 246-byte empty block the first time and a story packed like any other the
  // second time.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
      "\\sectd\\pgnrestart\\headery708\\footery600\\cols2\\colsx500\\linebetcol\n"
      "{\\header\\pard\\plain Head one\\par}{\\footer\\pard\\plain Foot one\\par}\n"
      "\\pard\\plain First section\\par\n"
      "\\sect\\sectd\\sbknone\\titlepg\\lndscpsxn\\pgwsxn15840\\pghsxn12240"
      "\\cols3\\colno1\\colw2000\\colsr300\\colno2\\colw2100\\colsr400\\colno3\\colw2200\n"
      "{\\headerf\\pard\\plain First page head\\par}\n"
      "\\pard\\plain Second section\\par\n"
      "\\sect\\sectd{\\header\\pard\\plain Head three\\par}\\pard\\plain Third section\\par}";
  const contract::ImportOutcome first = contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  ASSERT_EQ(first.result, 0);
  const contract::ExportOutcome exported = contract::Export(first.document, contract::Sink::Memory);
  ASSERT_EQ(exported.result, 0) << exported.violation;
  const contract::ImportOutcome second = contract::Import(exported.rtf, contract::Source::Block);
  ASSERT_EQ(second.result, 0) << std::string(exported.rtf.begin(), exported.rtf.end());

  const hostdoc::WalkedDocument a = hostdoc::WalkHostDocument(first.document);
  const hostdoc::WalkedDocument b = hostdoc::WalkHostDocument(second.document);
  ASSERT_TRUE(a.ok && b.ok) << a.failure << b.failure;
  ASSERT_EQ(a.sections.size(), 3u);
  ASSERT_EQ(b.sections.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto header = [](const std::vector<uint8_t>& doc, const hostdoc::WalkedSection& s, size_t from, size_t to) {
      return std::vector<uint8_t>(doc.begin() + s.offset + from, doc.begin() + s.offset + to);
    };
    // Everything after the record length: flags, distances, page, margins, section flags, sources.
    EXPECT_EQ(header(first.document, a.sections[i], 4, 50), header(second.document, b.sections[i], 4, 50));
    ASSERT_EQ(a.sections[i].stories.size(), b.sections[i].stories.size());
    for (size_t k = 0; k < a.sections[i].stories.size(); ++k) {
      const auto& x = a.sections[i].stories[k];
      const auto& y = b.sections[i].stories[k];
      EXPECT_EQ(x.first, y.first);
      EXPECT_EQ(x.second.text, y.second.text);
      EXPECT_EQ(x.second.size == 246, i == 1 && x.first == 0x8);
    }
    if (i != 1) {
      EXPECT_EQ(a.sections[i].size, b.sections[i].size);
    }
  }
  ASSERT_EQ(a.blocks.size(), b.blocks.size());
  EXPECT_EQ(a.blocks[0].text, b.blocks[0].text);
}

}  // namespace
