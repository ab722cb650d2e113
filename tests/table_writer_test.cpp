// The table writer: host tables of a block written as RTF rows and cells, nested tables, merges,
// cell formats, and malformed table records refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::CellFields;
using hostdoc::CellFormatFields;
using hostdoc::DocBuilder;
using hostdoc::ParaFormatFields;
using hostdoc::ParaRunFields;

// A block of paragraphs (each but the last ends with its mark at the position after its text), in
// one paragraph format; the tables and cell formats are added by the caller.
BlockBuilder Paragraphs(const std::vector<std::u16string>& texts) {
  std::u16string text;
  std::vector<ParaRunFields> runs;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Positions count from 1 and an end is inclusive. For "a" and "after" the text is "a\nafter",
    // 7 characters long: the first run is 1-2, with its mark at 2, and the second is 3-8, where 8
    // is the position just past the text. The cells and section marks in the tests below are given
    // in these same positions.
    const uint16_t start = static_cast<uint16_t>(text.size() + 1);
    text += texts[i];
    if (i + 1 < texts.size()) text += u'\n';
    runs.push_back(ParaRunFields{1, start, static_cast<uint16_t>(text.size() + (i + 1 < texts.size() ? 0 : 1))});
  }
  BlockBuilder block(text);
  block.ParaFormat(ParaFormatFields{});
  for (const ParaRunFields& r : runs) block.ParaRun(r);
  return block;
}

// What the body writer makes of one block; code receives the error code (0 when none).
std::string BodyOf(const BlockBuilder& block, int* code = nullptr) {
  DocBuilder doc;
  doc.Block(block.Build());
  WriterHarness w(doc.Build());
  // Malformed tables must pass this point too: their refusal is expected from writing the body,
  // not from opening the document.
  EXPECT_EQ(w.Code(), 0);
  // The tables are prepared before the body is written. This call stands outside ErrorOf, so code
  // reports what WriteBody raises and nothing earlier.
  w.PrepareTables(false);
  const int c = ErrorOf([&] { w->WriteBody(); });
  if (code != nullptr) *code = c;
  // After an error the partial output is dropped, so a case that expects RTF fails against an
  // empty string.
  return c == 0 ? w.Take() : std::string();
}

// The row words up to the cells of a row without paddings, heights or row flags.
std::string RowWords(unsigned row, bool last, const std::string& paddings = "") {
  // The row number and the band number are the same here. Rows count from 0 within each written
  // table, so a table that is cut in two starts again at 0.
  std::string s = "\\trowd\\irow" + std::to_string(row) + "\\irowband" + std::to_string(row);
  if (last) s += "\\lastrow";
  // The paddings go between the row's widths and the padding units. The tests compare whole
  // strings, so the place of each word matters as much as its value.
  s += "\\trgaph0\\trleft0\\trftsWidth1\\trftsWidthB3\\trftsWidthA3" + paddings +
       "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
  return s;
}
// Width and right edge are separate because a merged cell can be wider than its column: the head
// of a merge over two columns of 1000 has width 2000 but still ends at 1000. The merge words go in
// through before, ahead of the alignment.
std::string CellWords(int width, int cellx, const std::string& before = "") {
  return before + "\\clvertalt\\clftsWidth3\\clwWidth" + std::to_string(width) + "\\cellx" + std::to_string(cellx);
}
// No trailing space: a case adds one before text, to end the last control word, and an empty cell
// goes straight on with "\\cell".
const std::string kInTable = "\\pard\\intbl\\nowidctlpar";
// Expected once in a body, before its first text. Later paragraphs and cells keep the same
// character format, so the words are not repeated.
const std::string kPlain = "\\plain\\f0\\fs24";
const std::string kAfter = "\\pard\\itap0\\nowidctlpar after";

TEST(TableWriter, RowsCellsAndMerges) {
  struct Case {
    const char* what;
    BlockBuilder block;
    std::string rtf;
  };
  // Formats are numbered from 1 in the order they are added. This one is 1, which a cell uses when
  // it names none; the bordered one is 2 in the case that adds both.
  CellFormatFields plain;
  CellFormatFields bordered;  // a left border of 15 and a left padding of 100
  bordered.borders[0] = 15;
  bordered.paddings[0] = 100;
  const std::string cells2 = CellWords(1000, 1000) + CellWords(1000, 2000);
  // A row's definition is expected twice, before its cells and again before "\\row", so these
  // strings appear in pairs below. A nested row has it once, inside its nested properties.
  const std::string row0 = RowWords(0, false) + cells2, row1 = RowWords(1, true) + cells2;
  const std::string merged = RowWords(0, true) + CellWords(2000, 1000, "\\clmgf") + CellWords(1000, 2000, "\\clmrg");
  // The 115 is the left padding of 100 plus the border of 15. The first cell's space is written as
  // the row's padding, so the second cell, which has none, must set its own back to 0.
  const std::string vtop = RowWords(0, false, "\\trpaddl115") + "\\clvmgf\\clvertalt\\clbrdrl\\brdrs\\brdrw15" +
                           "\\clftsWidth3\\clwWidth1000\\cellx1000" +
                           "\\clvertalt\\clpadt0\\clpadft3\\clftsWidth3\\clwWidth1000\\cellx2000";
  // The lower cell has no borders of its own: the merge carries the top cell's left border and space.
  const std::string vlow = RowWords(1, true) + "\\clvmrg\\clvertalt\\clbrdrl\\brdrs\\brdrw15\\clpadt115\\clpadft3" +
                           "\\clftsWidth3\\clwWidth1000\\cellx1000" + CellWords(1000, 2000);
  // A cell is given as start, end, left edge, width, format index and merge flags. Flag 1
  // continues a horizontal merge, 2 continues a vertical one and 4 heads a horizontal one. The top
  // of a vertical merge has no flag; it follows from the continuation below it. An end one before
  // the start, as in {3, 2}, is a cell without text. A table whose range lies within a cell of
  // another is nested in it.
  std::vector<Case> cases = {
      {"a 2x2 table followed by text",
       Paragraphs({u"a", u"b", u"c", u"d", u"after"})
           .CellFormat(plain)
           .Table1Cells(2, 2, {{1, 2, 0, 1000}, {3, 4, 1000, 1000}, {5, 6, 0, 1000}, {7, 8, 1000, 1000}}),
       row0 + kInTable + kPlain + " a\\cell b\\cell" + row0 + "\\row" + row1 + kInTable + " c\\cell d\\cell" + row1 +
           "\\row" + kAfter},
      {"a horizontal merge: the continuation ends at once",
       Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 2, {{1, 2, 0, 2000, 1, 4}, {3, 2, 1000, 1000, 1, 1}}),
       merged + kInTable + kPlain + " a\\cell" + kInTable + "\\cell" + merged + "\\row" + kAfter},
      {"merge flags that do not fit are dropped: continuations with text, a head in the last column",
       Paragraphs({u"a", u"b", u"after"})
           .CellFormat(plain)
           .Table1Cells(1, 2, {{1, 2, 0, 1000, 1, 1 | 4}, {3, 4, 1000, 1000, 1, 1 | 4}}),
       RowWords(0, true) + cells2 + kInTable + kPlain + " a\\cell b\\cell" + RowWords(0, true) + cells2 + "\\row" +
           kAfter},
      {"a vertical continuation in the first row is an empty cell without merge words",
       Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 2, {{1, 2, 0, 1000}, {3, 2, 1000, 1000, 1, 2}}),
       RowWords(0, true) + cells2 + kInTable + kPlain + " a\\cell" + kInTable + "\\cell" + RowWords(0, true) + cells2 +
           "\\row" + kAfter},
      {"a vertical merge carries the top cell's borders down",
       Paragraphs({u"a", u"b", u"d", u"after"})
           .CellFormat(plain)
           .CellFormat(bordered)
           .Table1Cells(2, 2, {{1, 2, 0, 1000, 2}, {3, 4, 1000, 1000}, {5, 4, 0, 1000, 1, 2}, {5, 6, 1000, 1000}}),
       vtop + kInTable + kPlain + " a\\cell b\\cell" + vtop + "\\row" + vlow + kInTable + "\\cell" + kInTable +
           " d\\cell" + vlow + "\\row" + kAfter},
      {"a nested table in the first cell, the cell going on after it",
       Paragraphs({u"x", u"y", u"z", u"after"})
           .CellFormat(plain)
           .Table1Cells(1, 2, {{1, 4, 0, 1000}, {5, 6, 1000, 1000}})
           .Table1Cells(1, 1, {{1, 2, 0, 500}}),
       RowWords(0, true) + cells2 + "\\pard\\intbl\\itap2\\nowidctlpar" + kPlain +
           " x\\nestcell{\\nonesttables\\par}\\pard\\intbl\\itap2\\nowidctlpar{\\*\\nesttableprops" + RowWords(0, true) +
           CellWords(500, 500) + "\\nestrow}{\\nonesttables\\par}" + kInTable + " y\\cell z\\cell" + RowWords(0, true) +
           cells2 + "\\row" + kAfter},
      {"a nested table that ends its enclosing cell",
       Paragraphs({u"x", u"after"})
           .CellFormat(plain)
           .Table1Cells(1, 1, {{1, 2, 0, 1000}})
           .Table1Cells(1, 1, {{1, 2, 0, 500}}),
       RowWords(0, true) + CellWords(1000, 1000) + "\\pard\\intbl\\itap2\\nowidctlpar" + kPlain +
           " x\\nestcell{\\nonesttables\\par}\\pard\\intbl\\itap2\\nowidctlpar{\\*\\nesttableprops" + RowWords(0, true) +
           CellWords(500, 500) + "\\nestrow}{\\nonesttables\\par}" + kInTable + "\\cell" + RowWords(0, true) +
           CellWords(1000, 1000) + "\\row" + kAfter},
      {"a table in the middle of a paragraph cuts it; the line break before it goes",
       Paragraphs({u"x\vy", u"after"}).CellFormat(plain).Table1Cells(1, 1, {{3, 4, 0, 1000}}),
       "\\pard\\itap0\\nowidctlpar" + kPlain + " x\\par" + RowWords(0, true) + CellWords(1000, 1000) + kInTable +
           " y\\cell" + RowWords(0, true) + CellWords(1000, 1000) + "\\row" + kAfter},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyOf(c.block), c.rtf) << c.what;
}

// A table that a section break cuts between its rows is written as two tables.
TEST(TableWriter, SectionBreakBetweenRowsSplitsTheTable) {
  BlockBuilder b = Paragraphs({u"a", u"b", u"c", u"d", u"after"});
  b.CellFormat(CellFormatFields{});
  b.Table1Cells(4, 1, {{1, 2, 0, 1000}, {3, 4, 0, 1000}, {5, 6, 0, 1000}, {7, 8, 0, 1000}});
  // The rows end at 2, 4, 6 and 8, so the first section, 1-4, holds rows a and b, and the second,
  // 5-14, holds c, d and the text after the table.
  b.SectionMark({1, 1, 4}).SectionMark({2, 5, 14});
  std::string rtf;
  for (unsigned row = 0; row < 4; ++row) {
    // Rows 0 to 3 are numbered 0, 1, 0, 1, and the second of each pair is marked as the last row.
    // The cut shows in this numbering alone: no word for the break itself is expected.
    const std::string def = RowWords(row % 2, row % 2 == 1) + CellWords(1000, 1000);
    rtf += def + kInTable + (row == 0 ? kPlain : "") + " " + char('a' + row) + "\\cell" + def + "\\row";
  }
  EXPECT_EQ(BodyOf(b), rtf + kAfter);
}

TEST(TableWriter, MalformedTablesAreRefused) {
  struct Case {
    const char* what;
    BlockBuilder block;
    int code;
  };
  const CellFormatFields plain;
  BlockBuilder deep = Paragraphs({u"a", u"after"}).CellFormat(plain);
  // All 65 tables have the same range. Equal ranges count as nesting, not as overlap, so each
  // table adds one level.
  for (int i = 0; i < 65; ++i) deep.Table1Cells(1, 1, {{1, 2, 0, 1000}});
  // Some refusals depend on exact positions. The overlapping tables cover 1-2 and 2-4, so they
  // share position 2 and neither encloses the other. The continuation with nothing above it starts
  // at 500 while the cell above starts at 0; in a first row such a cell is accepted as empty. The
  // last section break falls after position 2, inside a cell that runs from 1 to 3.
  std::vector<Case> cases = {
      {"a cell format index past the block's formats",
       Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 1, {{1, 2, 0, 1000, 2}}), 1},
      {"a cell format index of 0", Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 1, {{1, 2, 0, 1000, 0}}),
       1},
      {"a cell past the block's text",
       Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 1, {{1, 900, 0, 1000}}), 1},
      {"tables nested 65 deep", deep, 1},
      {"a table of no columns", Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 0, {}), 1},
      {"a first cell starting at 0", Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 1, {{0, 2, 0, 1000}}),
       1},
      {"a first cell starting after the last cell's end",
       Paragraphs({u"a", u"after"}).CellFormat(plain).Table1Cells(1, 1, {{5, 2, 0, 1000}}), 1},
      {"overlapping tables",
       Paragraphs({u"a", u"b", u"after"})
           .CellFormat(plain)
           .Table1Cells(1, 1, {{1, 2, 0, 1000}})
           .Table1Cells(1, 2, {{2, 3, 0, 1000}, {4, 4, 1000, 1000}}),
       1},
      {"a vertical continuation with nothing above it",
       Paragraphs({u"a", u"after"})
           .CellFormat(plain)
           .Table1Cells(2, 1, {{1, 2, 0, 1000}, {3, 2, 500, 1000, 1, 2}}),
       1},
      {"a section break inside a one-row table",
       Paragraphs({u"ab", u"after"}).CellFormat(plain).Table1Cells(1, 1, {{1, 3, 0, 1000}}).SectionMark({1, 1, 2}).SectionMark(
           {2, 3, 9}),
       1},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a case passes only on a code that BodyOf has stored.
    int code = -1;
    BodyOf(c.block, &code);
    EXPECT_EQ(code, c.code) << c.what;
  }
  // Through the entry point the malformed document gives result 1 and no RTF.
  DocBuilder doc;
  // This relies on the order of the list: the first case names cell format 2 in a block that has
  // one.
  doc.Block(cases[0].block.Build());
  EXPECT_EQ(ExportToRtf(doc.Build()).code, 1);
}

// The host document of an import of rtf; empty when the import failed.
std::vector<uint8_t> Import(const std::string& rtf) {
  FilterProcessAttach(nullptr);
  ImportIoRec io;
  // Zeroed first, so that the fields not set here reach the filter as 0.
  std::memset(&io, 0, sizeof io);
  io.version = 1800;
  HostBlock input(rtf.data(), rtf.size());
  if (VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0) != 0) return {};
  HostBlock doc = HostBlock::Adopt(io.output);
  // The bytes are copied out, so the result does not depend on the host block that goes away here.
  return std::vector<uint8_t>(doc.Data(), doc.Data() + doc.Size());
}

// The table parts of every body block: table lists 1 to 3, the cell formats and their second parts.
std::vector<std::vector<uint8_t>> TableParts(const std::vector<uint8_t>& doc) {
  const hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(doc);
  EXPECT_TRUE(walked.ok) << walked.failure;
  std::vector<std::vector<uint8_t>> parts;
  for (const hostdoc::WalkedBlock& b : walked.blocks) {
    const uint8_t* base = doc.data() + b.offset;
    // Part offsets count from the start of the block. An absent part, marked by SIZE_MAX, is kept
    // as an empty entry, so every block gives five entries and two documents compare part by part.
    auto take = [&](size_t at, size_t length) {
      parts.push_back(at == SIZE_MAX ? std::vector<uint8_t>() : std::vector<uint8_t>(base + at, base + at + length));
    };
    take(b.mainPart[5], b.mainLength[5]);
    take(b.mainPart[6], b.mainLength[6]);
    take(b.optionalPart[5], b.optionalLength[5]);
    take(b.optionalPart[10], b.optionalLength[10]);
    take(b.optionalPart[11], b.optionalLength[11]);
  }
  return parts;
}

TEST(TableWriter, RoundTripKeepsTheHostTables) {
  const char* rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\pard\\plain before\\par"
      "\\trowd\\trgaph108\\trleft0\\clbrdrl\\brdrs\\brdrw15\\brdrcf1\\cellx2000\\clvmgf\\cellx4000"
      "\\pard\\intbl a\\cell b\\cell\\row"
      "\\trowd\\trgaph108\\trleft0\\cellx2000\\clvmrg\\cellx4000\\pard\\intbl c\\cell\\cell\\row"
      "\\pard after\\par}";
  const std::vector<uint8_t> first = Import(rtf);
  ASSERT_FALSE(first.empty());
  const std::vector<std::vector<uint8_t>> tables = TableParts(first);
  ASSERT_FALSE(tables.empty());
  // Entries 0 and 4 are main part 5 and optional part 11 of the first block. Without this check,
  // two imports that both lost the table would compare equal.
  ASSERT_TRUE(!tables[0].empty() || !tables[4].empty()) << "the import made no host table";
  const ExportedRtf exported = ExportToRtf(first);
  ASSERT_EQ(exported.code, 0);
  const std::vector<uint8_t> second = Import(exported.rtf);
  ASSERT_FALSE(second.empty()) << exported.rtf;
  // The host bytes are compared and not the RTF, because the export may word the same table
  // differently from the input.
  EXPECT_EQ(TableParts(second), tables) << exported.rtf;
}

}  // namespace
