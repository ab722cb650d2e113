// The host section records of whole imports, read back by the independent walker: the header of
// each record, its columns and page border, and the header and footer stories settled across
// sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/little_endian.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_walker.h"
#include "tools/host_memory.h"

namespace {

constexpr size_t kEmptyBlock = 246;

struct Imported {
  int16_t result = -1;
  std::vector<uint8_t> bytes;
  hostdoc::WalkedDocument doc;

  // Fields of section i's record, by their offset in the record.
  uint16_t U16(size_t i, size_t at) const { return LoadU16(bytes.data() + doc.sections[i].offset + at); }
  uint32_t U32(size_t i, size_t at) const { return LoadU32(bytes.data() + doc.sections[i].offset + at); }
  uint32_t SectionFlags(size_t i) const { return U32(i, 38); }
  // The columns block and the page border follow the header and the stories before them.
  size_t ColumnsAt(size_t i) const {
    size_t at = 50;
    for (const auto& story : doc.sections[i].stories)
      if (story.first & 0xF) at += story.second.size;
    return at;
  }
  // The story of section i that the record flag selects; null when the record has none.
  const hostdoc::WalkedBlock* Story(size_t i, uint16_t flag) const {
    for (const auto& story : doc.sections[i].stories)
      if (story.first == flag) return &story.second;
    return nullptr;
  }
};

Imported Import(const std::string& rtf) {
  Imported out;
  ImportIoRec io{};
  io.version = 1800;
  HostBlock block(rtf.data(), rtf.size());
  out.result = VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0);
  if (io.output != nullptr) {
    HostBlock doc = HostBlock::Adopt(io.output);
    out.bytes.assign(doc.Data(), doc.Data() + doc.Size());
    out.doc = hostdoc::WalkHostDocument(out.bytes);
  }
  return out;
}

// Imports rtf and expects a host document that walks, with the given number of sections.
#define IMPORT_OK(name, rtf, sections)                  \
  Imported name = Import(rtf);                          \
  ASSERT_EQ(name.result, 0) << (rtf);                   \
  ASSERT_TRUE(name.doc.ok) << name.doc.failure;         \
  ASSERT_EQ(name.doc.sectionCount, (sections)) << (rtf)

TEST(SectionRecords, WithoutStoriesARecordIsItsThreeFixedParts) {
  IMPORT_OK(d, R"({\rtf1 a\sect b})", 2);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(d.doc.sections[i].size, 122u);
    EXPECT_EQ(d.doc.sections[i].recordFlags, 0x4000);
    EXPECT_EQ(d.U32(i, 4), 50u) << "header length";
    EXPECT_EQ(d.U16(i, 14), 720) << "header distance";
    EXPECT_EQ(d.U16(i, 18), 720) << "footer distance";
    EXPECT_EQ(d.U32(i, 22), 12240u);
    EXPECT_EQ(d.U32(i, 26), 15840u);
    EXPECT_EQ(d.U16(i, 30), 1800);
    EXPECT_EQ(d.U16(i, 32), 1440);
    // A new page, portrait, one column, page numbers going on.
    EXPECT_EQ(d.SectionFlags(i), 0x200u | 0x80000000u | 0x20u | 0x800u);
    EXPECT_EQ(d.U16(i, 50), 1) << "one column";
    EXPECT_EQ(d.U16(i, 78), 44) << "page border size";
    EXPECT_EQ(d.U32(i, 78 + 18), 0x40000000u) << "border colour not set";
    EXPECT_EQ(d.U32(i, 78 + 34), 1u) << "measured from the text";
  }
  // The body block's marks end the two sections.
  ASSERT_EQ(d.doc.blocks.size(), 1u);
  EXPECT_EQ(d.doc.blocks[0].markCount, 2);
}

TEST(SectionRecords, HeaderFields) {
  struct Case {
    const char* words;
    size_t at;
    uint32_t value;
  } cases[] = {
      // A distance that reaches half the page becomes 720, or 0 on a small page.
      {R"(\headery8000)", 14, 720},
      {R"(\headery500)", 14, 500},
      {R"(\pghsxn1400\footery800)", 18, 0},
      // Margins that leave no room are dropped in pairs; negative ones are 0.
      {R"(\marglsxn7000\margrsxn7000)", 30, 0},
      {R"(\marglsxn7000\margrsxn7000)", 34, 0},
      {R"(\margtsxn8000\margbsxn8000)", 32, 0},
      {R"(\marglsxn-5)", 30, 0},
      {R"(\margrsxn70000\pgwsxn100000)", 34, 0xFFFF},
      {R"(\sbknone\lndscpsxn\pgnrestart)", 38, 0x100u | 0x40000000u | 0x20u | 0x400u},
      {R"(\sbkcol)", 38, 0x100u | 0x80000000u | 0x20u | 0x800u},
      {R"(\cols3\colsx500)", 38, 0x200u | 0x80000000u | 0x20u | 0x800u},
      {R"(\cols3\colno1)", 38, 0x200u | 0x80000000u | 0x800u},
  };
  for (const Case& c : cases) {
    const std::string rtf = std::string("{\\rtf1") + c.words + " a}";
    IMPORT_OK(d, rtf, 1);
    const uint32_t value = c.at == 38 ? d.U32(0, c.at) : d.U16(0, c.at);
    EXPECT_EQ(value, c.value) << c.words << " at " << c.at;
  }
}

TEST(SectionRecords, Columns) {
  struct Case {
    const char* words;
    uint16_t flags;
    uint16_t columns;
    uint16_t line;
    uint32_t gap;
    std::vector<uint32_t> widthsAndGaps;
  } cases[] = {
      {R"(\cols2\colsx500)", 0x4000, 2, 0, 500, {}},
      {R"(\cols2\colsx500\linebetcol)", 0x4000, 2, 15, 500, {}},
      {R"(\cols2\colsx500\colno1\colw4000)", 0x7000, 2, 0, 0, {4000, 4070, 500}},
      {R"(\cols3\colno3\cols2\cols3\colw700)", 0x4000, 3, 0, 720, {}},
  };
  for (const Case& c : cases) {
    const std::string rtf = std::string("{\\rtf1") + c.words + " a}";
    IMPORT_OK(d, rtf, 1);
    EXPECT_EQ(d.doc.sections[0].recordFlags, c.flags) << c.words;
    EXPECT_EQ(d.doc.sections[0].size, 122u + 4 * c.widthsAndGaps.size()) << c.words;
    const size_t at = d.ColumnsAt(0);
    EXPECT_EQ(d.U16(0, at), c.columns) << c.words;
    EXPECT_EQ(d.U16(0, at + 2), c.line) << c.words;
    EXPECT_EQ(d.U32(0, at + 8), c.gap) << c.words;
    for (size_t k = 0; k < c.widthsAndGaps.size(); ++k)
      EXPECT_EQ(d.U32(0, at + 28 + 4 * k), c.widthsAndGaps[k]) << c.words << " entry " << k;
  }
}

TEST(SectionRecords, PageBorder) {
  IMPORT_OK(d,
            R"({\rtf1{\colortbl;\red255\green0\blue0;}\pgbrdrhead\pgbrdropt1)"
            R"(\pgbrdrt\brdrs\brdrw30\brsp20\brdrcf1\pgbrdrl\brdrdb\brdrw10 a})",
            1);
  const size_t at = d.ColumnsAt(0) + 28;
  EXPECT_EQ(d.U16(0, at + 2), 20) << "left: double";
  EXPECT_EQ(d.U16(0, at + 4), 30) << "top";
  EXPECT_EQ(d.U16(0, at + 12), 20) << "top space";
  EXPECT_EQ(d.U32(0, at + 22), 0x0000FFu) << "top colour";
  EXPECT_EQ(d.U32(0, at + 26), 0x40000000u) << "right colour";
  EXPECT_EQ(d.U32(0, at + 34), 2u | 8u | 1u) << "around the header, first page only, from the text";
}

TEST(SectionRecords, StoriesAndTheirSettling) {
  struct Case {
    const char* rtf;
    std::vector<uint16_t> flags;   // record flags of each section
    std::vector<uint32_t> inherits;  // section flags 0x3F0000 of each section
  } cases[] = {
      {R"({\rtf1{\header H}{\footer F}a})", {0x4005}, {0}},
      // Sections without their own header show the previous one's.
      {R"({\rtf1{\header H}a\sect b\sect c})", {0x4001, 0x4000, 0x4000}, {0, 0x10000, 0x10000}},
      // A first-page header waits for the section that shows first pages.
      {R"({\rtf1{\headerf F}a\sect\titlepg b})", {0x4000, 0x4002}, {0, 0}},
      {R"({\rtf1{\headerf F}a\sect{\headerf G}b\sect\titlepg c})", {0x4000, 0x4000, 0x4002}, {0, 0, 0}},
      // The first page of a section with headers shows none of theirs.
      {R"({\rtf1\titlepg{\header H}a})", {0x400B}, {0}},
      {R"({\rtf1\titlepg{\headerf F}a\sect b})", {0x4002, 0x4000}, {0, 0x20000}},
      // Left and right pages come in pairs.
      {R"({\rtf1\facingp{\header H}a})", {0x4081}, {0}},
      {R"({\rtf1\facingp{\footerl L}a})", {0xC004}, {0}},
      {R"({\rtf1\facingp{\header H}a\sect b})", {0x4081, 0x4000}, {0, 0x110000}},
  };
  for (const Case& c : cases) {
    IMPORT_OK(d, c.rtf, c.flags.size());
    for (size_t i = 0; i < c.flags.size(); ++i) {
      EXPECT_EQ(d.doc.sections[i].recordFlags, c.flags[i]) << c.rtf << " section " << i + 1;
      EXPECT_EQ(d.SectionFlags(i) & 0x3F0000u, c.inherits[i]) << c.rtf << " section " << i + 1;
      // The record length counts the fixed parts, every story and the sources of left-page stories.
      size_t expected = 122;
      for (const auto& story : d.doc.sections[i].stories) expected += story.second.size;
      if (c.flags[i] & 0x80) expected += 2;
      if (c.flags[i] & 0x8000) expected += 2;
      EXPECT_EQ(d.doc.sections[i].size, expected) << c.rtf << " section " << i + 1;
    }
  }
}

TEST(SectionRecords, StoryTextsAndEmptyStories) {
  {
    IMPORT_OK(d, R"({\rtf1{\headerf First}a\sect\titlepg b})", 2);
    const hostdoc::WalkedBlock* story = d.Story(1, 0x2);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->text, u"First");
    EXPECT_EQ(story->markCount, 0) << "stories carry no section marks";
    EXPECT_EQ(story->flags & 0x80, 0);
  }
  {
    IMPORT_OK(d, R"({\rtf1\titlepg{\header Top}a})", 1);
    ASSERT_NE(d.Story(0, 0x1), nullptr);
    EXPECT_EQ(d.Story(0, 0x1)->text, u"Top");
    for (uint16_t flag : {0x2, 0x8}) {
      ASSERT_NE(d.Story(0, flag), nullptr) << flag;
      EXPECT_EQ(d.Story(0, flag)->size, kEmptyBlock) << flag;
      EXPECT_EQ(d.Story(0, flag)->text, u"") << flag;
    }
  }
  {
    IMPORT_OK(d, R"({\rtf1\facingp{\header Top}a})", 1);
    ASSERT_NE(d.Story(0, 0x80), nullptr);
    EXPECT_EQ(d.Story(0, 0x80)->size, kEmptyBlock);
    EXPECT_EQ(d.U16(0, d.ColumnsAt(0) + 28 + 44), 0) << "the left-page header's source";
  }
}

TEST(SectionRecords, AStoryWhoseFirstBlockFailedEndsTheImport) {
  // The parse goes on after the failed story, but its unfinished block cannot be written.
  EXPECT_EQ(Import("{\\rtf1 a{\\header \\intbl " + std::string(20000, 'y') + "}b}").result, 9);
  // An unfinished group is no failure: the story ends with the input.
  IMPORT_OK(d, R"({\rtf1 a\par{\header tail)", 1);
  ASSERT_NE(d.Story(0, 0x1), nullptr);
  EXPECT_EQ(d.Story(0, 0x1)->text, u"tail");
}

}  // namespace
