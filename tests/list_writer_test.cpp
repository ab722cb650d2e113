// Lists on export: numbered paragraphs grouped into definitions and overrides, the list and
// override tables as written, each paragraph's number text and list reference, numbered styles,
// the counting in letters and Roman numerals, and the round trip of a numbered and bulleted
// document.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/writer_harness.h"
#include "writer/export.h"
#include "writer/list_writer.h"

namespace {

std::vector<uint8_t> ImportRtf(const std::string& rtf) {
  const contract::ImportOutcome out =
      contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  EXPECT_EQ(out.result, 0) << rtf;
  EXPECT_EQ(out.violation, "");
  return out.document;
}

std::string ExportDoc(const std::vector<uint8_t>& doc) {
  const ExportedRtf out = ExportToRtf(doc);
  EXPECT_EQ(out.code, 0);
  return out.rtf;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The part of the RTF from the first "{\*\listtable" to the end of the override table.
std::string ListTables(const std::string& rtf) {
  const size_t start = rtf.find("{\\*\\listtable");
  if (start == std::string::npos) return "";
  const size_t overrides = rtf.find("{\\*\\listoverridetable", start);
  const size_t end = rtf.find("\r\n", overrides);
  return rtf.substr(start, end - start);
}

const char kHead[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech\\fcharset2 Symbol;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}";
const char kDecimalList[] =
    "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'04\\'00.\\'01.;}}}"
    "{\\list\\listid2{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'00);}}}"
    "{\\list\\listid3{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}"
    "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3929 ?;}\\f1}}"
    "{\\list\\listid4{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}}"
    "{\\list\\listid5{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3\\listoverridecount0\\ls3}"
    "{\\listoverride\\listid4\\listoverridecount0\\ls4}{\\listoverride\\listid5\\listoverridecount0\\ls5}}";

TEST(ListWriter, CountsInLettersAndRomanNumerals) {
  struct Case {
    uint32_t value;
    const char* letters;
    const char* roman;
  };
  const Case cases[] = {
      {1, "a", "i"},      {4, "d", "iv"},     {26, "z", "xxvi"}, {27, "aa", "xxvii"},
      {52, "zz", "lii"},  {53, "aaa", "liii"}, {1994, "", "mcmxciv"}, {3999, "", "mmmcmxcix"},
      {0, "", ""},        {4000, "", ""},
  };
  for (const Case& c : cases) {
    FString text;
    FormatRoman(c.value, text, true);
    EXPECT_EQ(std::string(text.c_str()), c.roman) << c.value;
    if (c.value < 100) {
      FormatLetters(c.value, text, true);
      EXPECT_EQ(std::string(text.c_str()), c.letters) << c.value;
    }
  }
  FString upper;
  FormatRoman(1994, upper, false);
  EXPECT_EQ(std::string(upper.c_str()), "MCMXCIV");
  FormatLetters(28, upper, false);
  EXPECT_EQ(std::string(upper.c_str()), "BB");
}

TEST(ListWriter, ConsecutiveParagraphsShareOneList) {
  const std::string rtf = ExportDoc(ImportRtf(std::string(kHead) + kDecimalList +
                                              "\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\pard\\ls1 three\\par}"));
  // Every level of the definition: the paragraph's, and the ones after it made from it. The
  // paragraph's level shows the numbers above it (its list's second level does), and so do they.
  const auto hex = [](int v) {
    char s[8];
    std::snprintf(s, sizeof s, "\\'%02x", v);
    return std::string(s);
  };
  std::string expected = "{\\*\\listtable{\\list\\listtemplateid1";
  for (int i = 0; i < 9; ++i) {
    std::string text, numbers;
    for (int k = 0; k <= i; ++k) {
      text += hex(k) + ".";
      numbers += hex(2 * k + 1);
    }
    expected += "{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1\\levelspace0\\levelindent0{\\leveltext" +
                hex(2 * i + 2) + text + ";}{\\levelnumbers" + numbers + ";}\\f0\\fs24\\b0\\i0\\strike0\\ul0\\cf0\\cb0}";
  }
  expected += "{\\listname;}\\listid1}}\r\n{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
  EXPECT_EQ(ListTables(rtf), expected);
  EXPECT_EQ(Count(rtf, "\\listtemplateid"), 1u);
  EXPECT_EQ(Count(rtf, "{\\listoverride\\"), 1u);
  EXPECT_EQ(Count(rtf, "\\ls1\\ilvl0"), 3u);
  EXPECT_NE(rtf.find("{\\listtext\\pard"), std::string::npos);
  for (const char* number : {"{\\listtext\\pard\\plain\\f0\\fs24 1.\\tab}", "\\fs24 2.\\tab}", "\\fs24 3.\\tab}"})
    EXPECT_NE(rtf.find(number), std::string::npos) << number;
}

TEST(ListWriter, NewDefinitionsAndOverrides) {
  struct Case {
    const char* body;
    size_t definitions, overrides;
  };
  const Case cases[] = {
      // A different kind at the same level: a definition of its own.
      {"\\pard\\ls1 a\\par\\pard\\ls2 b\\par}", 2, 2},
      // Two bullet codes: two definitions.
      {"\\pard\\ls3 a\\par\\pard\\ls3\\ilvl1 b\\par\\pard\\ls3 c\\par}", 1, 1},
      // Bullets differing in colour only: one definition, two overrides.
      {"\\pard\\ls3 a\\par\\pard\\ls3 {\\cf1 b}\\par}", 1, 2},
      // Two decimal lists in turn: the numbering restarts at each change, in a new definition.
      {"\\pard\\ls4 a\\par\\pard\\ls5 b\\par\\pard\\ls4 c\\par}", 3, 3},
      // A simple level after a hierarchical one of the same kind: not the same level.
      {"\\pard\\ls1 a\\par\\pard\\ls4 b\\par}", 2, 2},
      // Letters after decimal numbers at the same level continue neither: their own definition;
      // the decimal paragraph after them goes on in the first one.
      {"\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls1 c\\par}", 2, 2},
  };
  for (const Case& c : cases) {
    const std::string rtf = ExportDoc(ImportRtf(std::string(kHead) + kDecimalList + c.body));
    EXPECT_EQ(Count(rtf, "\\listtemplateid"), c.definitions) << c.body;
    EXPECT_EQ(Count(rtf, "{\\listoverride\\"), c.overrides) << c.body;
  }
}

TEST(ListWriter, HierarchicalLevelsAndBullets) {
  const std::string rtf = ExportDoc(
      ImportRtf(std::string(kHead) + kDecimalList + "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls3 c\\par}"));
  // Level 2 shows the numbers of levels 1 and 2.
  EXPECT_NE(rtf.find("{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\fs24 1.\\tab}\\pard\\itap0"), std::string::npos);  // the own number only
  // A bullet at level 1: its number text and the old-style group beside the reference.
  EXPECT_NE(rtf.find("{\\pntext\\pard\\plain\\f1\\fs24\\'b7\\tab}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}"), std::string::npos);
  // The old-style group goes before the reference, where no reader takes it for more of the list
  // before.
  EXPECT_NE(rtf.find("{\\*\\pn\\pnlvlblt\\ilvl0\\ls"), std::string::npos);
  EXPECT_EQ(rtf.find("\\ilvl0{\\*\\pn"), std::string::npos);
  EXPECT_NE(rtf.find("\\pnulnone\\pncf0\\pncb0{\\pntxtb\\'b7}}\\ls"), std::string::npos);
}

TEST(ListWriter, DocumentsWithoutNumberingWriteNoListTables) {
  const std::string rtf = ExportDoc(ImportRtf(std::string(kHead) + kDecimalList + "\\pard plain\\par}"));
  EXPECT_EQ(rtf.find("listtable"), std::string::npos);
  EXPECT_EQ(rtf.find("listtext"), std::string::npos);
  // Numbering of the old kind is written the old way alone: a list table that no paragraph uses
  // makes some readers show the first list's bullet for it.
  const std::string old = ExportDoc(ImportRtf(std::string(kHead) +
                                              "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}\\fi-283\\li283 one\\par two\\par"
                                              "\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}dot\\par}"));
  EXPECT_EQ(old.find("listtable"), std::string::npos) << old;
  EXPECT_EQ(old.find("\\ls"), std::string::npos) << old;
  for (const char* number : {"\\fs24 1\\tab}", "\\fs24 2\\tab}", "\\'b7}"})
    EXPECT_NE(old.find(number), std::string::npos) << number << "\n" << old;
}

TEST(ListWriter, NumberedStylesGetListsOfTheirOwn) {
  const std::string source = std::string(kHead) +
                             "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1\\ilvl0 Numbered;}}" + kDecimalList +
                             "\\pard\\s1\\ls1 a\\par}";
  const std::vector<uint8_t> doc = ImportRtf(source);
  const std::string rtf = ExportDoc(doc);
  EXPECT_NE(rtf.find("\\nowidctlpar\\ls1\\ilvl0\\f0\\fs24\\b0\\i0\\strike0\\ul0\\cf0\\cb0 Numbered;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\ls2\\ilvl0"), std::string::npos);  // the paragraph's own list comes after

  // The override a style list would get as number 2047 is left empty.
  WriterHarness h(doc);
  ASSERT_EQ(h.Code(), 0);
  h.PrepareTables();
  uint32_t style = 0;
  for (uint32_t i = 1; i <= h->styles_.size(); ++i)
    if (h->styles_[i - 1].listOverride != 0) style = i;
  ASSERT_NE(style, 0u);
  h->lists_.overrides.resize(2045);
  h->AddStyleList(style);
  h->AddStyleList(style);
  EXPECT_EQ(h->lists_.overrides.size(), 2048u);
  EXPECT_EQ(h->lists_.overrides[2046].definition, 0u);
  EXPECT_EQ(h->styles_[style - 1].listOverride, 2048u);
  h.Take();
  h->WriteListTable();
  EXPECT_NE(h.Take().find("{\\listoverride\\listid0\\listoverridecount0\\ls2047}"), std::string::npos);
}

// The numbering parts and level texts of a host document's body paragraphs, as one line each.
std::vector<std::string> Numbering(const std::vector<uint8_t>& d) {
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(d);
  EXPECT_TRUE(doc.ok) << doc.failure;
  std::vector<std::string> out;
  for (const hostdoc::WalkedBlock& block : doc.blocks) {
    const size_t runs = block.offset + block.mainPart[2];
    for (uint16_t i = 0; i < block.paraRunCount(); ++i) {
      std::string line;
      if (block.optionalPart[2] != SIZE_MAX) {
        const uint16_t format = static_cast<uint16_t>(d[runs + 6 * i] | d[runs + 6 * i + 1] << 8);
        const size_t at = block.offset + block.optionalPart[2] + 32 * size_t(format - 1);
        for (size_t k = 0; k < 16; ++k) line += std::to_string(d[at + k]) + " ";
        for (size_t k : {16, 18}) {
          const uint16_t name = static_cast<uint16_t>(d[at + k] | d[at + k + 1] << 8);
          line += "|";
          if (name != 0 && name <= block.names.size())
            for (char16_t ch : block.names[name - 1]) line += static_cast<char>(ch);
        }
      }
      out.push_back(line);
    }
  }
  return out;
}

// The visible number of every paragraph of the body, in order: the text of its "listtext" or
// "pntext" group without the control words, "-" for a paragraph without one.
std::vector<std::string> NumberTexts(const std::string& rtf) {
  std::vector<std::string> numbers;
  const size_t body = rtf.find("\\sectd");
  size_t from = body == std::string::npos ? 0 : body;
  for (size_t mark = rtf.find("\\par", from); mark != std::string::npos; mark = rtf.find("\\par", mark + 4)) {
    const char next = mark + 4 < rtf.size() ? rtf[mark + 4] : ' ';
    if (next >= 'a' && next <= 'z') continue;  // "pard" and the like
    const std::string paragraph = rtf.substr(from, mark - from);
    from = mark + 4;
    size_t group = paragraph.find("{\\listtext");
    if (group == std::string::npos) group = paragraph.find("{\\pntext");
    if (group == std::string::npos) {
      numbers.push_back("-");
      continue;
    }
    std::string text;
    for (size_t i = group + 1; i < paragraph.size() && paragraph[i] != '}';) {
      if (paragraph[i] == '\\' && i + 1 < paragraph.size() && paragraph[i + 1] >= 'a' && paragraph[i + 1] <= 'z') {
        ++i;
        while (i < paragraph.size() && ((paragraph[i] >= 'a' && paragraph[i] <= 'z') || paragraph[i] == '-' ||
                                        (paragraph[i] >= '0' && paragraph[i] <= '9')))
          ++i;
        if (i < paragraph.size() && paragraph[i] == ' ') ++i;
        continue;
      }
      if (paragraph[i] != ' ') text += paragraph[i];
      ++i;
    }
    numbers.push_back(text);
  }
  return numbers;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
  return s;
}

// List 100 with a decimal level and a level without a number; override 1 of it, and override 2
// with the override level given.
std::string RestartTables(const std::string& overrideLevel) {
  return "{\\*\\listtable{\\list\\listid100{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
         "{\\listlevel\\levelnfc255\\levelstartat1{\\leveltext\\'00;}}}}"
         "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
         "{\\listoverride\\listid100\\listoverridecount1" +
         overrideLevel + "\\ls2}}";
}

TEST(ListWriter, RestartedListsAndLevelsWithoutNumbers) {
  struct Case {
    std::string tables, body;
    const char* numbers;
  };
  const std::string three = "\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\pard\\ls1 c\\par";
  const std::string two = "\\pard\\ls2 d\\par\\pard\\ls2 e\\par";
  const std::string startAt5 = RestartTables("{\\lfolevel\\listoverridestartat\\levelstartat5}");
  const Case cases[] = {
      // A second override that sets its start restarts the list there.
      {RestartTables("{\\lfolevel\\listoverridestartat\\levelstartat1}"), three + two, "1. 2. 3. 1. 2."},
      {startAt5, three + two, "1. 2. 3. 5. 6."},
      {RestartTables("{\\lfolevel\\listoverridestartat\\levelstartat1"
                     "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}}"),
       three + two, "1. 2. 3. 1. 2."},
      // The override's paragraphs first: they begin at its start.
      {startAt5, two, "5. 6."},
      // A start inside the override level without "listoverridestartat" counts for nothing.
      {RestartTables("{\\lfolevel\\levelstartat5}"), three + two, "1. 2. 3. 4. 5."},
      // A level without a number: the paragraph shows none, and the list goes on counting after it.
      {startAt5, "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1 c\\par", "1. - 2."},
      {startAt5, "\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1 a\\par", "- 1."},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> first = ImportRtf(std::string(kHead) + c.tables + c.body + "}");
    const std::string rtf = ExportDoc(first);
    EXPECT_EQ(Joined(NumberTexts(rtf)), c.numbers) << c.tables << c.body << "\n" << rtf;
    // The numbering survives export and import, and from then on the written numbers stay.
    const std::vector<uint8_t> second = ImportRtf(rtf);
    EXPECT_EQ(Numbering(second), Numbering(first)) << c.tables << c.body << "\n" << rtf;
    EXPECT_EQ(Joined(NumberTexts(ExportDoc(second))), c.numbers) << c.tables << c.body;
  }
}

TEST(ListWriter, EveryNumberTakesTheFontAndSizeOfItsParagraph) {
  struct Case {
    const char* body;
    std::vector<std::string> formats;  // of each number, in the order written
  };
  const Case cases[] = {
      {"\\pard\\ls1\\fs20 a\\par\\pard\\ls1\\fs28 b\\par\\pard\\ls1 {\\fs28 c}{\\fs16 d}\\par\\pard\\ls1\\fs28 e\\par}",
       {"\\f0\\fs20", "\\f0\\fs28", "\\f0\\fs28", "\\f0\\fs28"}},
      // A story's first number, and the body's after it, which takes nothing from the story.
      {"{\\header\\pard\\ls1\\fs20 h\\par}\\pard\\ls1\\fs28 a\\par}", {"\\f0\\fs20", "\\f0\\fs28"}},
      {"{\\footer\\pard\\ls1\\fs20 f\\par}\\pard\\ls1\\fs28 a\\par}", {"\\f0\\fs20", "\\f0\\fs28"}},
      {"\\pard\\ls1\\fs28 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt\\pard\\ls1\\fs16 s\\par}}}\\par}",
       {"\\f0\\fs28", "\\f0\\fs16"}},
  };
  for (const Case& c : cases) {
    const std::string rtf = ExportDoc(ImportRtf(std::string(kHead) + kDecimalList + c.body));
    std::vector<std::string> formats;
    for (size_t at = rtf.find("{\\listtext\\pard\\plain"); at != std::string::npos;
         at = rtf.find("{\\listtext\\pard\\plain", at + 1)) {
      const size_t from = at + std::string("{\\listtext\\pard\\plain").size();
      formats.push_back(rtf.substr(from, rtf.find(' ', from) - from));
    }
    EXPECT_EQ(formats, c.formats) << c.body << "\n" << rtf;
  }
}

TEST(ListWriter, NumberedAndBulletedDocumentsRoundTrip) {
  const std::string source = std::string(kHead) + kDecimalList +
                             "\\pard\\ls1 one\\par\\pard\\ls1\\ilvl1 one.one\\par\\pard\\ls1 two\\par"
                             "\\pard\\ls2 a\\par\\pard\\ls2 b\\par\\pard\\ls3 dot\\par\\pard\\ls3\\ilvl1 ring\\par"
                             "\\pard\\ls4 again\\par\\pard plain\\par}";
  const std::vector<uint8_t> first = ImportRtf(source);
  const std::string rtf = ExportDoc(first);
  const std::vector<uint8_t> second = ImportRtf(rtf);
  EXPECT_EQ(Numbering(first), Numbering(second)) << rtf;
  EXPECT_EQ(ListTables(ExportDoc(second)), ListTables(rtf));

  // The paragraph formats, their numbering parts and the block's names of the fixture come back
  // byte for byte.
  const std::vector<uint8_t> fixture = contract::ReadFile(std::string(RTFFILTER_SOURCE_DIR) + "/tests/fixtures/lists.rtf");
  const std::vector<uint8_t> once = ImportRtf(std::string(fixture.begin(), fixture.end()));
  const std::vector<uint8_t> twice = ImportRtf(ExportDoc(once));
  const hostdoc::WalkedDocument x = hostdoc::WalkHostDocument(once), y = hostdoc::WalkHostDocument(twice);
  ASSERT_TRUE(x.ok && y.ok);
  ASSERT_EQ(x.blocks.size(), y.blocks.size());
  const auto part = [](const std::vector<uint8_t>& d, const hostdoc::WalkedBlock& b, bool optional, int i) {
    const size_t at = optional ? b.optionalPart[i] : b.mainPart[i];
    const size_t length = optional ? b.optionalLength[i] : b.mainLength[i];
    return at == SIZE_MAX ? std::vector<uint8_t>() : std::vector<uint8_t>(d.begin() + b.offset + at, d.begin() + b.offset + at + length);
  };
  for (size_t i = 0; i < x.blocks.size(); ++i) {
    EXPECT_EQ(x.blocks[i].text, y.blocks[i].text);
    EXPECT_EQ(x.blocks[i].names, y.blocks[i].names);
    for (int main : {2, 3}) EXPECT_EQ(part(once, x.blocks[i], false, main), part(twice, y.blocks[i], false, main)) << main;
    // Numbering parts come back whole, those of the list table and old-style ones alike.
    const std::vector<uint8_t> a = part(once, x.blocks[i], true, 2), b = part(twice, y.blocks[i], true, 2);
    ASSERT_EQ(a.size(), 32u * x.blocks[i].paraFormatCount());
    EXPECT_EQ(a, b) << "block " << i;
  }

  // Old-style numbering comes back as it was, its texts as characters around the number; from
  // then on it stays as it is.
  const std::vector<uint8_t> old = ImportRtf(std::string(kHead) +
                                             "{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4\\pnindent360{\\pntxta .}}IV\\par V\\par}");
  const std::vector<uint8_t> listed = ImportRtf(ExportDoc(old));
  const std::vector<std::string> a = Numbering(listed);
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[0].substr(0, 16), "6 0 1 0 9 2 0 4 ");
  EXPECT_EQ(a, Numbering(old));
  EXPECT_EQ(Numbering(ImportRtf(ExportDoc(listed))), a);
}

}  // namespace
