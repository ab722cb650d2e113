// Lists and paragraph numbering on import: the list and override tables, the level texts (bullets,
// the texts around a number, hierarchical levels), restart and continue between paragraphs, the
// references that do not resolve, and old-style "pn" numbering with its default levels. Each case
// imports a whole document and reads the numbering parts back with the independent walker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdoc/list_format_tables.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"

namespace {

// The numbering part of one paragraph, with the texts it names from the block's names.
struct Numbered {
  uint16_t kind = 0, level = 0, flags = 0, start = 0, charBefore = 0, charAfter = 0, size = 0;
  uint8_t follow = 0, bullet = 0;
  std::u16string before, after;
};

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Every paragraph of every body block, in order.
std::vector<Numbered> Paragraphs(const std::string& rtf) {
  const contract::ImportOutcome out =
      contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  EXPECT_EQ(out.result, 0) << rtf;
  EXPECT_EQ(out.violation, "");
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(out.document);
  EXPECT_TRUE(doc.ok) << doc.failure;
  std::vector<Numbered> paras;
  const std::vector<uint8_t>& d = out.document;
  for (const hostdoc::WalkedBlock& block : doc.blocks) {
    const size_t runs = block.offset + block.mainPart[2];
    for (uint16_t i = 0; i < block.paraRunCount(); ++i) {
      Numbered n;
      n.kind = 1;
      if (block.optionalPart[2] != SIZE_MAX) {
        const size_t at = block.offset + block.optionalPart[2] + 32 * size_t(U16(d, runs + 6 * i) - 1);
        n.kind = U16(d, at);
        n.level = U16(d, at + 2);
        n.follow = d[at + 4];
        n.flags = U16(d, at + 5);
        n.start = U16(d, at + 7);
        n.charBefore = U16(d, at + 9);
        n.charAfter = U16(d, at + 11);
        n.bullet = d[at + 13];
        n.size = U16(d, at + 14);
        const uint16_t before = U16(d, at + 16), after = U16(d, at + 18);
        if (before != 0 && before <= block.names.size()) n.before = block.names[before - 1];
        if (after != 0 && after <= block.names.size()) n.after = block.names[after - 1];
      }
      paras.push_back(n);
    }
  }
  return paras;
}

const char kHead[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech\\fcharset2 Symbol;}{\\f2\\froman Times;}}";

// A list table with one list of the given levels, and overrides 1..n of it (or of the lists given).
std::string ListTable(const std::vector<std::string>& lists, int overrides) {
  std::string s = "{\\*\\listtable";
  for (size_t i = 0; i < lists.size(); ++i) s += "{\\list\\listid" + std::to_string(100 + i) + lists[i] + "}";
  s += "}{\\*\\listoverridetable";
  for (int i = 1; i <= overrides; ++i) {
    const size_t list = lists.size() == 1 ? 0 : size_t(i - 1) % lists.size();
    s += "{\\listoverride\\listid" + std::to_string(100 + list) + "\\listoverridecount0\\ls" + std::to_string(i) + "}";
  }
  return s + "}";
}

const char kDecimal[] = "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}";
const char kDecimalTwo[] = "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'04\\'00.\\'01.;}}";
const char kLetters[] = "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'03(\\'00);}}";

TEST(ListReader, BulletsTakeTheirCodeFromTheLevelText) {
  struct Case {
    const char* level;
    uint8_t bullet;
  };
  const Case cases[] = {
      {"{\\listlevel\\levelnfc23\\fs20{\\leveltext\\'01\\u-3913 ?;}\\f1}", 0xB7},  // private use, Symbol font
      {"{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b0;}\\f0}", 0xB0},             // degree sign, mapped
      {"{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\f0}", 183},           // outside the symbol range
      {"{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f0}", 0xB7},         // mapped from U+00B7
      {"{\\listlevel\\levelnfc23{\\leveltext;}}", 183},                             // no character at all
  };
  for (const Case& c : cases) {
    const std::string rtf = std::string(kHead) + ListTable({c.level}, 1) + "\\pard\\ls1 one\\par}";
    const std::vector<Numbered> p = Paragraphs(rtf);
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(p[0].kind, 2) << c.level;
    EXPECT_EQ(p[0].bullet, c.bullet) << c.level;
    EXPECT_EQ(p[0].level, 1);
    EXPECT_EQ(p[0].follow, 9);
  }
  const std::vector<Numbered> sized = Paragraphs(std::string(kHead) + ListTable({cases[0].level}, 1) + "\\pard\\ls1 a\\par}");
  EXPECT_EQ(sized[0].size, 200);  // "fs" 20 inside the level, in twips
}

TEST(ListReader, NumberFormatsAndTextsAroundTheNumber) {
  const std::vector<Numbered> p = Paragraphs(std::string(kHead) + ListTable({kLetters}, 1) + "\\pard\\ls1 one\\par}");
  EXPECT_EQ(p[0].kind, 4);
  EXPECT_EQ(p[0].before, u"(");
  EXPECT_EQ(p[0].after, u")");
  EXPECT_EQ(p[0].flags, 0x6);  // continue, own number only
  EXPECT_EQ(p[0].start, 1);

  // The codes the table gives, and one it does not (read as decimal).
  for (const NumberFormatKindRec& r : kNumberFormatKinds) {
    if (r.kind == 2) continue;
    const std::string level = "{\\listlevel\\levelnfc" + std::to_string(r.code) +
                              "\\levelstartat7\\levelfollow1{\\leveltext\\'02\\'00.;}}";
    const std::vector<Numbered> q = Paragraphs(std::string(kHead) + ListTable({level}, 1) + "\\pard\\ls1 x\\par}");
    EXPECT_EQ(q[0].kind, r.kind) << r.code;
    EXPECT_EQ(q[0].start, 7);
    EXPECT_EQ(q[0].follow, 32);
  }
  const std::vector<Numbered> odd =
      Paragraphs(std::string(kHead) + ListTable({"{\\listlevel\\levelnfc47{\\leveltext\\'02\\'00.;}}"}, 1) +
                 "\\pard\\ls1 x\\par}");
  EXPECT_EQ(odd[0].kind, 3);
}

TEST(ListReader, HierarchicalLevelsShowTheNumbersAboveThem) {
  const std::string rtf = std::string(kHead) + ListTable({std::string(kDecimal) + kDecimalTwo}, 1) +
                          "\\pard\\ls1 one\\par\\pard\\ls1\\ilvl1 two\\par}";
  const std::vector<Numbered> p = Paragraphs(rtf);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[0].flags & 0xC, 0x8);  // the first level is marked by the second
  EXPECT_EQ(p[1].flags & 0xC, 0x8);
  EXPECT_EQ(p[1].level, 2);
  EXPECT_EQ(p[1].before, u"");  // the separator after level 1's number is level 1's own
  EXPECT_EQ(p[1].after, u".");

  // Placeholders out of order: a simple level that shows its own number with the text before it.
  const std::string simple = std::string(kHead) +
                             ListTable({std::string(kDecimal) + "{\\listlevel\\levelnfc0{\\leveltext\\'03-\\'01);}}"}, 1) +
                             "\\pard\\ls1\\ilvl1 two\\par}";
  const std::vector<Numbered> q = Paragraphs(simple);
  EXPECT_EQ(q[0].flags & 0xC, 0x4);
  EXPECT_EQ(q[0].before, u"-");
  EXPECT_EQ(q[0].after, u")");
}

TEST(ListReader, RestartAndContinue) {
  // One list: the first paragraph takes the slot, the next ones continue.
  const std::string one = std::string(kHead) + ListTable({kDecimal}, 1) +
                          "\\pard\\ls1 a\\par b\\par\\pard\\ls1 c\\par}";
  const std::vector<Numbered> p = Paragraphs(one);
  ASSERT_GE(p.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p[i].kind, 3) << i;
    EXPECT_EQ(p[i].flags & 0x3, 0x2) << i;
  }
  // Two lists numbered alternately at the same level restart each time the list changes.
  const std::string two = std::string(kHead) + ListTable({kDecimal, kDecimal}, 2) +
                          "\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls1 c\\par\\pard\\ls2 d\\par}";
  const std::vector<Numbered> q = Paragraphs(two);
  ASSERT_GE(q.size(), 4u);
  EXPECT_EQ(q[0].flags & 0x3, 0x2);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(q[i].flags & 0x3, 0x1) << i;
}

TEST(ListReader, ReferencesThatDoNotResolveLeaveTheParagraphUnnumbered) {
  const char* const cases[] = {
      "\\pard\\ls5 x\\par}",        // beyond the three overrides
      "\\pard\\ls1\\ilvl9 x\\par}",  // no level 10
      "\\pard\\ls0 x\\par}",
      "\\pard\\ls1\\ilvl3 x\\par}",  // the list has one level
      "\\pard\\ls-2 x\\par}",
  };
  for (const char* body : cases) {
    const std::vector<Numbered> p = Paragraphs(std::string(kHead) + ListTable({kDecimal}, 3) + body);
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(p[0].kind, 1) << body;
  }
  // An override of a list that is not in the list table.
  const std::string orphan = std::string(kHead) + "{\\*\\listtable{\\list\\listid7" + kDecimal +
                             "}}{\\*\\listoverridetable{\\listoverride\\listid8\\listoverridecount0\\ls1}}"
                             "\\pard\\ls1 x\\par}";
  EXPECT_EQ(Paragraphs(orphan)[0].kind, 1);
}

TEST(ListReader, OverrideLevels) {
  // A start-only override level takes the list's level; its own start is kept with the flag.
  const std::string startOnly =
      std::string(kHead) + "{\\*\\listtable{\\list\\listid7" + kLetters +
      "}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount1"
      "{\\lfolevel\\listoverridestartat\\levelstartat4}\\ls1}}\\pard\\ls1 x\\par}";
  const std::vector<Numbered> p = Paragraphs(startOnly);
  EXPECT_EQ(p[0].kind, 4);
  EXPECT_EQ(p[0].before, u"(");
  EXPECT_EQ(p[0].start, 4);
  // Without "listoverridestartat" the start inside the override level does not count.
  const std::string noStart =
      std::string(kHead) + "{\\*\\listtable{\\list\\listid7" + kLetters +
      "}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount1"
      "{\\lfolevel\\levelstartat4}\\ls1}}\\pard\\ls1 x\\par}";
  EXPECT_EQ(Paragraphs(noStart)[0].start, 1);
  // An override level with a level description of its own, a bullet.
  const std::string own =
      std::string(kHead) + "{\\*\\listtable{\\list\\listid7" + kDecimal +
      "}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount1"
      "{\\lfolevel\\listoverrideformat{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}}\\ls1}}"
      "\\pard\\ls1 x\\par}";
  const std::vector<Numbered> q = Paragraphs(own);
  EXPECT_EQ(q[0].kind, 2);
  EXPECT_EQ(q[0].bullet, 0xB7);
}

TEST(ListReader, OldStyleNumbering) {
  const std::string body =
      std::string(kHead) + "{\\*\\pn\\pnlvlbody\\pndec\\pnstart3\\pnindent360{\\pntxta .}}a\\par b\\par"
                           "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart3\\pnindent360{\\pntxta .}}c\\par}";
  const std::vector<Numbered> p = Paragraphs(body);
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[0].kind, 3);
  EXPECT_EQ(p[0].start, 3);
  EXPECT_EQ(p[0].level, 1);
  EXPECT_EQ(p[0].charAfter, u'.');
  EXPECT_EQ(p[0].follow, 9);  // a tab stop at the indent
  EXPECT_EQ(p[1].flags & 0x3, 0x2);
  EXPECT_EQ(p[2].flags & 0x3, 0x2);  // the same level again continues

  // The default levels: level 5 is decimal between parentheses, until a section level clears it.
  const std::vector<Numbered> five = Paragraphs(std::string(kHead) + "{\\*\\pn\\pnlvl5}x\\par}");
  EXPECT_EQ(five[0].kind, 3);
  EXPECT_EQ(five[0].charBefore, u'(');
  EXPECT_EQ(five[0].charAfter, u')');
  const std::vector<Numbered> cleared = Paragraphs(std::string(kHead) + "{\\*\\pnseclvl5}{\\*\\pn\\pnlvl5}x\\par}");
  EXPECT_EQ(cleared[0].kind, 3);
  EXPECT_EQ(cleared[0].charBefore, 0);
  EXPECT_EQ(cleared[0].charAfter, 0);
  // Each default level's format and the characters around its number.
  for (int level = 1; level <= 9; ++level) {
    const std::vector<Numbered> q =
        Paragraphs(std::string(kHead) + "{\\*\\pn\\pnlvl" + std::to_string(level) + "}x\\par}");
    const DefaultPnLevelRec& d = kDefaultPnLevels[level - 1];
    EXPECT_EQ(q[0].level, level);
    EXPECT_EQ(q[0].charBefore, d.before) << level;
    EXPECT_EQ(q[0].charAfter, d.after) << level;
  }
  EXPECT_EQ(kDefaultPnLevels[0].numberFormat, 1);  // upper-case Roman
  EXPECT_EQ(kDefaultPnLevels[4].before, u'(');

  // A bullet: the character is taken from the text after the number, else from the text before.
  const std::vector<Numbered> bullet =
      Paragraphs(std::string(kHead) + "{\\*\\pn\\pnlvlblt\\pnf1\\pnfs10\\pnindent360{\\pntxtb\\'a7}}x\\par}");
  EXPECT_EQ(bullet[0].kind, 2);
  EXPECT_EQ(bullet[0].bullet, 0xA7);
  EXPECT_EQ(bullet[0].size, 100);
}

TEST(ListReader, ListTablesInsideTheTextAreNotBodyText) {
  // Text inside the tables and a second table of either kind stay out of the body.
  const std::string rtf = std::string(kHead) + "{\\*\\listtable{\\list\\listid1 junk" + kDecimal +
                          "}}{\\*\\listoverridetable stray{\\listoverride\\listid1\\ls1}}"
                          "{\\*\\listtable{\\list\\listid2" + kLetters + "}}\\pard\\ls1 x\\par}";
  const contract::ImportOutcome out =
      contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  ASSERT_EQ(out.result, 0);
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(out.document);
  ASSERT_TRUE(doc.ok);
  EXPECT_EQ(doc.blocks[0].text.substr(0, 2), u"x\n");
  EXPECT_EQ(Paragraphs(rtf)[0].kind, 3);
}

}  // namespace
