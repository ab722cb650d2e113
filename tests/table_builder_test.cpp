// Tables read from RTF: the host tables and cell formats each finished text block carries.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/fault_injection.h"
#include "reader/content/table_builder.h"
#include "reader/import.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"

namespace {

// A table as "RxC" then each cell as "start-end@left+width/flags", rows separated by ";".
std::string Describe(const HostTableRec& t) {
  std::string s = std::to_string(t.Rows()) + "x" + std::to_string(t.Columns()) + ":";
  for (size_t i = 0; i < t.cells.size(); ++i) {
    const TableCellRec& c = t.cells[i];
    if (i != 0) s += (i % t.Columns() == 0) ? ";" : " ";
    s += std::to_string(c.Start()) + "-" + std::to_string(c.End()) + "@" + std::to_string(c.Left()) + "+" +
         std::to_string(c.Width()) + "/" + std::to_string(c.Flags());
  }
  return s;
}

std::vector<std::string> Tables(const CFTextBlock& block) {
  std::vector<std::string> out;
  for (const HostTableRec& t : block.tables_) out.push_back(Describe(t));
  return out;
}

const char* kRow2 = R"(\trowd\cellx1000\cellx2000 )";

// The reader core run by hand opens no table builder of its own.
void Open(CFImport& im) { im.OpenTableBuilder(); }

}  // namespace

TEST(TableBuilder, TablesOfABlock) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;
    std::vector<std::string> tables;
  };
  const std::vector<Case> cases = {
      {"two rows without vertical merges are two host tables",
       std::string("{\\rtf1") + kRow2 + R"(A\cell B\cell\row)" + kRow2 + R"(C\cell D\cell\row})",
       "A|B|C|D|$",
       {"1x2:1-2@0+1000/0 3-4@1000+1000/0", "1x2:5-6@0+1000/0 7-8@1000+1000/0"}},
      {"a second row without trowd reuses the definitions",
       std::string("{\\rtf1") + kRow2 + R"(A\cell B\cell\row C\cell D\cell\row})",
       "A|B|C|D|$",
       {"1x2:1-2@0+1000/0 3-4@1000+1000/0", "1x2:5-6@0+1000/0 7-8@1000+1000/0"}},
      {"horizontal merge: the head spans, the merged-away text is deleted",
       R"({\rtf1\trowd\trgaph108\clmgf\cellx1000\clmrg\cellx2000 A\cell B\cell\row})",
       "A|$",
       {"1x2:1-2@0+2000/4 3-2@1000+1000/1"}},
      {"three merged cells: the continuations end empty where the head's text ends",
       R"({\rtf1\trowd\trgaph108\clmgf\cellx1000\clmrg\cellx2000\clmrg\cellx3000\cellx4000 A\cell B\cell C\cell D\cell\row})",
       "A|D|$",
       {"1x4:1-2@0+3000/4 3-2@1000+1000/5 3-2@2000+1000/1 3-4@3000+1000/0"}},
      {"merged cells of other formatting and of two paragraphs",
       R"({\rtf1\trowd\clmgf\cellx1000\clmrg\cellx2000\clmrg\cellx3000\clmrg\cellx4000 A\cell B\par B2\cell {\b C}\cell D\cell\row})",
       "A|$",
       {"1x4:1-2@0+4000/4 3-2@1000+1000/5 3-2@2000+1000/5 3-2@3000+1000/1"}},
      {"two merges in a row, and a row after them",
       R"({\rtf1\trowd\clmgf\cellx1000\clmrg\cellx2000\clmrg\cellx3000\clmgf\cellx4000\clmrg\cellx5000\clmrg\cellx6000 )"
       R"(A\cell B\cell C\cell D\cell E\cell F\cell\row)"
       R"(\trowd\clmgf\cellx1000\clmrg\cellx2000\clmrg\cellx3000\cellx4000 G\cell H\cell I\cell J\cell\row})",
       "A|D|G|J|$",
       {"1x6:1-2@0+3000/4 3-2@1000+1000/5 3-2@2000+1000/1 3-4@3000+3000/4 5-4@4000+1000/5 5-4@5000+1000/1",
        "1x4:5-6@0+3000/4 7-6@1000+1000/5 7-6@2000+1000/1 7-8@3000+1000/0"}},
      {"a clmgf cell without clmrg stays plain",
       R"({\rtf1\trowd\clmgf\cellx1000\cellx2000 A\cell B\cell\row})",
       "A|B|$",
       {"1x2:1-2@0+1000/0 3-4@1000+1000/0"}},
      {"vertical merge joins two rows into one host table",
       R"({\rtf1\trowd\clvmgf\cellx1000\cellx2000 A\cell B\cell\row)"
       R"(\trowd\clvmrg\cellx1000\cellx2000 C\cell D\cell\row})",
       "A|B|D|$",
       {"2x2:1-2@0+1000/0 3-4@1000+1000/0;5-4@0+1000/2 5-6@1000+1000/0"}},
      {"vertical merge at different cell indexes: a filler splits the cell before the upper run",
       R"({\rtf1\trowd\cellx1000\clvmgf\cellx2000 A\cell B\cell\row)"
       R"(\trowd\cellx500\cellx1000\clvmrg\cellx2000 C\cell D\cell E\cell\row})",
       "A|B|C|D|$",
       {"2x3:1-2@0+1000/4 3-2@500+500/1 3-4@1000+1000/0;5-6@0+500/0 7-8@500+500/0 9-8@1000+1000/2"}},
      {"vertical merge under a horizontal one: the lower cell is split to match",
       R"({\rtf1\trowd\clmgf\clvmgf\cellx1000\clmrg\clvmgf\cellx2000\cellx3000 A\cell B\cell F\cell\row)"
       R"(\trowd\clvmrg\cellx2000\cellx3000 C\cell G\cell\row})",
       "A|F|G|$",
       {"2x3:1-2@0+2000/4 3-2@1000+1000/1 3-4@2000+1000/0;5-4@0+1000/6 5-4@1000+1000/3 5-6@2000+1000/0"}},
      {"more cells after the lower run: the upper row's next cell is split",
       R"({\rtf1\trowd\clvmgf\cellx1000\cellx2000 A\cell B\cell\row)"
       R"(\trowd\clvmrg\cellx1000\cellx1500\cellx2000 C\cell D\cell E\cell\row})",
       "A|B|D|E|$",
       {"2x3:1-2@0+1000/0 3-4@1000+1000/4 5-4@1500+500/1;5-4@0+1000/2 5-6@1000+500/0 7-8@1500+500/0"}},
      {"rows of different cell counts are separate tables",
       std::string("{\\rtf1") + kRow2 + R"(A\cell B\cell\row\trowd\cellx500\cellx1000\cellx1500 C\cell D\cell E\cell\row})",
       "A|B|C|D|E|$",
       {"1x2:1-2@0+1000/0 3-4@1000+1000/0", "1x3:5-6@0+500/0 7-8@500+500/0 9-10@1000+500/0"}},
      {"a negative trleft moves the table to 0, and the row after it",
       R"({\rtf1\trowd\trleft-108\cellx1000 A\cell\row\trowd\cellx1000 B\cell\row})",
       "A|B|$",
       {"1x1:1-2@0+1108/0", "1x1:3-4@108+1000/0"}},
      {"two vertical merges that cannot both line up: the one that does not fit is not joined",
       R"({\rtf1\trowd\trgaph108\clvmgf\cellx500\cellx1000\cellx2000\clvmgf\cellx3000 A\cell X\cell Y\cell B\cell\row)"
       R"(\trowd\trgaph108\clvmrg\cellx500\cellx2000\clvmrg\cellx3000\cellx4000 G\cell Z\cell H\cell W\cell\row})",
       "A|X|Y|B|Z|H|W|$",
       {"2x4:1-2@0+500/0 3-4@500+500/0 5-6@1000+1000/0 7-8@2000+1000/0;"
        "9-8@0+500/2 9-10@500+1500/0 11-12@2000+1000/0 13-14@3000+1000/0"}},
      {"a merge head narrower than its paddings, with nothing to merge, keeps a width of 0",
       R"({\rtf1\trowd\trgaph108\cellx100\clmgf\cellx200\clvmgf\cellx700 A\cell B\cell C\cell\row)"
       R"(\trowd\trgaph108\cellx100\clmgf\cellx200\clvmrg\cellx700 D\cell E\cell F\cell\row})",
       "A|B|C|D|E|$",
       {"2x3:1-2@0+216/0 3-4@216+0/0 5-6@216+484/0;7-8@0+216/0 9-10@216+0/0 11-10@216+484/2"}},
      {"a nested table in a horizontally merged cell is narrowed to the merged width",
       R"({\rtf1\trowd\trgaph108\clmgf\cellx2000\clmrg\cellx4000\cellx6000\pard\intbl\itap2 B\nestcell C\nestcell)"
       R"({\*\nesttableprops\trowd\trgaph108\cellx2500\cellx5000\nestrow}{\nonesttables\par}\pard\intbl\itap1 \cell X\cell Y\cell\row})",
       "B|C|Y|$",
       {"1x3:1-4@0+4000/4 5-4@2000+2000/1 5-6@4000+2000/0", "1x2:1-2@0+1891/0 3-4@1891+1891/0"}},
      {"the same nested table in a plain cell of that width",
       R"({\rtf1\trowd\trgaph108\cellx4000\cellx6000\pard\intbl\itap2 B\nestcell C\nestcell)"
       R"({\*\nesttableprops\trowd\trgaph108\cellx2500\cellx5000\nestrow}{\nonesttables\par}\pard\intbl\itap1 \cell Y\cell\row})",
       "B|C|Y|$",
       {"1x2:1-4@0+4000/0 5-6@4000+2000/0", "1x2:1-2@0+1891/0 3-4@1891+1891/0"}},
      {"nested table: outer first, nested after it, inside its cell",
       R"({\rtf1\trowd\cellx3000\cellx6000 A\cell\pard\intbl\itap2 B\nestcell C\nestcell)"
       R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par}\pard\intbl\itap1\cell\row})",
       "A|B|C|$",
       {"1x2:1-2@0+3000/0 3-6@3000+3000/0", "1x2:3-4@0+1000/0 5-6@1000+1000/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(c.rtf, Open);
    ASSERT_EQ(run.Parse(), 0);
    ASSERT_EQ(run.blocks().size(), 1u);
    EXPECT_EQ(ReaderRun::Text(run.blocks()[0]), c.text);
    EXPECT_EQ(Tables(run.blocks()[0]), c.tables);
  }
}

TEST(TableBuilder, CellFormats) {
  // Identical cells share one format; borders take from the paddings; the exchange of the left and
  // top cell paddings in documents of other writers.
  ReaderRun run(R"({\rtf1\trowd\trgaph108\clbrdrl\brdrs\brdrw30\cellx1000\clpadl50\clpadfl3\cellx2000)"
                R"(\cellx3000 A\cell B\cell C\cell\row})",
                Open);
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& block = run.blocks()[0];
  ASSERT_EQ(block.tables_.size(), 1u);
  ASSERT_EQ(block.cellFormats_.size(), 3u);
  const auto format = [&](size_t cell) { return block.cellFormats_[block.tables_[0].cells[cell].FormatIndex() - 1]; };
  EXPECT_EQ(format(0).Border(kSideLeft), 30);
  EXPECT_EQ(format(0).Padding(kSideLeft), 78);  // 108 net of the border
  EXPECT_EQ(format(1).Padding(kSideTop), 50);   // "clpadl" is the top padding here
  EXPECT_EQ(format(1).Padding(kSideLeft), 108);
  EXPECT_EQ(format(2).Padding(kSideLeft), 108);
  EXPECT_EQ(format(2).Background(), kTableNoBackground);
  EXPECT_EQ(format(2).BorderColor(kSideLeft), kTableColorNotSet);

  ReaderRun shared(std::string("{\\rtf1") + kRow2 + R"(A\cell B\cell\row\intbl C\cell D\cell\row})", Open);
  ASSERT_EQ(shared.Parse(), 0);
  EXPECT_EQ(shared.blocks()[0].tables_.size(), 2u);
  EXPECT_EQ(shared.blocks()[0].cellFormats_.size(), 1u);
}

TEST(TableBuilder, MalformedTables) {
  struct Case {
    const char* name;
    std::string rtf;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"more cells than cellx", R"({\rtf1\trowd\cellx1000 A\cell B\cell\row})", 2},
      {"cell without any cellx", R"({\rtf1\trowd A\cell\row})", 2},
      {"a row with no cell stores nothing", R"({\rtf1\trowd\cellx1000\row x\par})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(c.rtf, Open);
    EXPECT_EQ(run.Parse(), c.code);
  }
}

TEST(TableBuilder, OddTablesCostOnlyThemselves) {
  // Odd merges, widths, section breaks and nesting: the import goes on with the rest of the
  // document, and the export takes what it wrote.
  struct Case {
    const char* name;
    std::string rtf;
  };
  const std::string after = R"(\pard After\par})";
  const std::vector<Case> cases = {
      {"two vertical merges of one pair of rows that cannot both line up",
       R"({\rtf1\ansi\trowd\trgaph108\clvmgf\cellx500\cellx1000\cellx2000\clvmgf\cellx3000\pard\intbl A\cell X\cell Y\cell)"
       R"( B\cell\row\trowd\trgaph108\clvmrg\cellx500\cellx2000\clvmrg\cellx3000\cellx4000\pard\intbl G\cell Z\cell)"
       R"( H\cell W\cell\row)" + after},
      {"a merge head narrower than twice the gap, with nothing to merge, above a vertical merge",
       R"({\rtf1\ansi\trowd\trgaph108\cellx100\clmgf\cellx200\clvmgf\cellx700\pard\intbl A\cell B\cell C\cell\row)"
       R"(\trowd\trgaph108\cellx100\clmgf\cellx200\clvmrg\cellx700\pard\intbl D\cell E\cell F\cell\row)" + after},
      {"a section break inside a merged-away cell",
       R"({\rtf1\ansi\trowd\clmgf\cellx1000\clmrg\cellx2000\pard\intbl A\cell B\sect C\cell\row)" + after},
      {"a section break inside a plain cell",
       R"({\rtf1\ansi\trowd\cellx1000\cellx2000\pard\intbl A\cell B\sect C\cell\row)" + after},
      {"a section break between rows joined by a vertical merge",
       R"({\rtf1\ansi\trowd\clvmgf\cellx1000\cellx2000\pard\intbl A\cell B\cell\row\sect)"
       R"(\trowd\clvmrg\cellx1000\cellx2000\pard\intbl C\cell D\cell\row)" + after},
      {"cut off inside a nested row after a vertical merge",
       R"({\rtf1\ansi\trowd\clvmgf\cellx3000\pard\intbl A\cell\row\trowd\clvmrg\cellx3000\pard\intbl\itap2 B\nestcell})"},
      {"a paragraph outside the table while a nested row is open below a held row",
       R"({\rtf1\ansi\trowd\clvmgf\cellx3000\pard\intbl A\cell\row\trowd\clvmrg\cellx3000\pard\intbl\itap2 B\nestcell)"
       R"(\pard C\par)" + after},
      {"nested merges that delete all the text of a cell of an outer row joined by a vertical merge",
       R"({\rtf1\trgaph108\cellx400\clvmrg\cellx616\cellx1266\cellx1416 \cell \nestcell \clvmrg\cellx1 \nestrow\cell \cell )"
       R"(\itap2 \nesttableprops\clvmrg\cellx150 \nestrow}\cell \row \cell \cell \cell \row )"},
      {"an outer row end while a nested cell is open and no outer row was begun",
       R"({\rtf1\pard\itap2 B\nestcell\cellx100\row)" + after},
      {"the same after a cell of an outer row",
       R"({\rtf1\trowd\cellx1000\pard\intbl A\cell\itap2 B\nestcell\cellx100\row)" + after},
      {"a nested table wider than a cell that has nothing to give",
       R"({\rtf1\trowd\cellx1 A\pard\intbl\itap2 B\nestcell)"
       R"({\*\nesttableprops\trowd\cellx5000\nestrow}\pard\intbl\itap1\cell\row)" + after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportedDoc imported = ImportFromRtf(c.rtf);
    EXPECT_EQ(imported.code, 0);
    if (imported.code != 0) continue;
    const ExportedRtf exported = ExportToRtf(imported.doc);
    EXPECT_EQ(exported.code, 0);
    if (c.rtf.find("After") != std::string::npos) {
      EXPECT_NE(exported.rtf.find("After"), std::string::npos);
    }
  }
}

TEST(TableBuilder, VerticalMergeHoldsItsTablePastTheBlockSize) {
  // One cell merged down 401 rows of 30 characters: the table is held for the merge beyond the
  // size at which a block ends at a row, and comes out as one table.
  std::string rtf = "{\\rtf1";
  for (int r = 0; r < 401; ++r)
    rtf += std::string("\\trowd") + (r == 0 ? "\\clvmgf" : "\\clvmrg") + "\\cellx1000\\cellx2000\\intbl x\\cell " +
           std::string(28, 'a') + "\\cell\\row";
  rtf += "}";
  ReaderRun run(rtf, Open);
  ASSERT_EQ(run.Parse(), 0);
  std::vector<uint32_t> rows;
  for (const CFTextBlock& block : run.blocks())
    for (const HostTableRec& t : block.tables_) rows.push_back(t.Rows());
  EXPECT_EQ(rows, std::vector<uint32_t>{401});
}

TEST(TableBuilder, TableSplitAcrossBlocks) {
  // Rows of 300 characters: a new top-level row after 2048 characters starts a new block, whose
  // cells count from its own first character.
  std::string rtf = "{\\rtf1";
  for (int i = 0; i < 10; ++i) rtf += std::string(kRow2) + std::string(299, 'a') + "\\cell b\\cell\\row";
  rtf += "}";
  ReaderRun run(rtf, Open);
  ASSERT_EQ(run.Parse(), 0);
  ASSERT_GE(run.blocks().size(), 2u);
  size_t total = 0;
  for (const CFTextBlock& block : run.blocks()) {
    ASSERT_FALSE(block.tables_.empty());
    EXPECT_EQ(Describe(block.tables_[0]), "1x2:1-300@0+1000/0 301-302@1000+1000/0");
    EXPECT_LE(block.tables_.back().cells.back().End(), block.text_.size());
    total += block.tables_.size();
  }
  EXPECT_EQ(total, 10u);
}

TEST(TableBuilder, RowsOfManyMergedCellsCostNoMoreThanPlainRows) {
  // Merging deletes the text of every continuation cell: done cell by cell it moved the rest of the
  // block once per cell, so that wide merged rows cost many times their plain reading. The cost is
  // counted in characters moved: plain rows move none, merged ones no more than the text they hold.
  std::string rtf = "{\\rtf1";
  for (int r = 0; r < 10; ++r) {
    rtf += "\\trowd";
    for (int c = 1; c <= 1500; ++c) rtf += std::string(c == 1 ? "\\clmgf" : "\\clmrg") + "\\cellx" + std::to_string(c * 4);
    rtf += " ";
    for (int c = 1; c <= 1500; ++c) rtf += "x\\cell ";
    rtf += "\\row";
  }
  rtf += "}";
  ReaderRun run(rtf, Open);
  ASSERT_EQ(run.Parse(), 0);
  EXPECT_LE(run.im().textMovedByDeletions_, 10u * 1500 * 2);
}

TEST(TableBuilder, DeepNestingIsBoundedInLevelsAndWork) {
  // Tables nested depth levels deep, each level's row closed in turn, every nested table with room
  // in its cell. Up to the cap of 64 levels they are read, at a cost that grows with the depth and
  // no faster; past it the builder keeps 64 levels and the import stops as malformed.
  struct Result {
    int32_t code;
    size_t levels;
    uint64_t allocations;  // of the private heap and global blocks, where they are counted
  };
  auto nested = [](int depth) {
    auto width = [depth](int d) { return std::to_string(d == depth ? 100 : 100 + 200 * (depth - d + 1)); };
    std::string rtf = "{\\rtf1\\trowd\\cellx" + width(1) + " ";
    for (int d = 2; d <= depth; ++d) rtf += "\\pard\\intbl\\itap" + std::to_string(d) + " x\\nestcell";
    for (int d = depth; d >= 2; --d)
      rtf += "{\\*\\nesttableprops\\trowd" + std::string(d < depth ? "\\cellx100" : "") + "\\cellx" + width(d) +
             "\\nestrow}\\pard\\intbl\\itap" + std::to_string(d - 1) + (d - 1 >= 2 ? "\\nestcell" : "");
    rtf += "\\cell\\row}";
#ifndef _WIN32
    plat::FailAllocationsOver(UINT64_MAX);  // nothing fails; every allocation is counted
#endif
    ReaderRun run(rtf, Open);
    Result r{run.Parse(), run.im().Tables().Levels().size(), 0};
#ifndef _WIN32
    r.allocations = plat::AllocationFaults().counted;
    plat::ResetAllocationFaults();
#endif
    return r;
  };
  const Result half = nested(32), full = nested(kMaxTableDepth), deep = nested(100);
  EXPECT_EQ(half.code, 0);
  EXPECT_EQ(full.code, 0);
  EXPECT_EQ(full.levels, kMaxTableDepth);
  EXPECT_TRUE(deep.code == 0 || deep.code == 2) << deep.code;
  EXPECT_LE(deep.levels, kMaxTableDepth);
#ifndef _WIN32
  // Twice the depth costs about twice the allocations (a cost per level), not four times.
  EXPECT_LT(full.allocations, 3 * half.allocations) << half.allocations << " then " << full.allocations;
  EXPECT_LE(deep.allocations, full.allocations);
#endif
}

TEST(TableBuilder, FillersOfALongMisalignedChainAreBounded) {
  // Row k of a chain has k cells before one vertically merged cell at 1000..2000, so every row
  // needs a filler in all the linked rows above it: aligning a chain of n rows adds n^2/2 fillers
  // and moves about n^3/3 cells. The work per range is capped; past the cap the runs stay unjoined
  // and the tables still come out whole. Nested in one cell, the whole chain is one range.
  auto chain = [](int rows, bool nested) {
    std::string rtf = nested ? "{\\rtf1\\trowd\\cellx9000 " : "{\\rtf1";
    for (int k = 1; k <= rows; ++k) {
      std::string def = "\\trowd";
      for (int c = 1; c <= k; ++c) def += "\\cellx" + std::to_string(c * 1000 / k);
      def += (k == 1 ? "\\clvmgf" : "\\clvmrg") + std::string("\\cellx2000");
      std::string cells;
      for (int c = 0; c <= k; ++c) cells += nested ? "\\nestcell " : "x\\cell ";
      rtf += nested ? "\\pard\\intbl\\itap2 " + cells + "{\\*\\nesttableprops" + def + "\\nestrow}"
                    : def + " " + cells + "\\row";
    }
    return rtf + (nested ? "\\pard\\intbl\\itap1 y\\cell\\row}" : "}");
  };
  // Imports the chain and checks that its tables are whole; the cells of the tables the reader
  // still holds (a long body hands its first blocks on while it is read).
  auto cellsOf = [&chain](int rows, bool nested) {
    ReaderRun run(chain(rows, nested), Open);
    EXPECT_EQ(run.Parse(), 0) << rows;
    size_t tables = 0, cells = 0;
    for (const CFTextBlock& block : run.blocks()) {
      tables += block.tables_.size();
      for (const HostTableRec& t : block.tables_) {
        EXPECT_EQ(t.cells.size(), size_t(t.Rows()) * t.Columns()) << rows;
        cells += t.cells.size();
      }
    }
    EXPECT_GT(tables, 0u) << rows;
    return cells;
  };
  cellsOf(400, false);
  // The fillers of a nested chain: its cells beyond the cells it defines and the enclosing cell.
  // Twice its length, four times the fillers would be n^2 growth; the cap keeps it well below.
  auto fillers = [&cellsOf](int rows) {
    const size_t defined = size_t(rows) * (rows + 3) / 2 + 1, cells = cellsOf(rows, true);
    EXPECT_GE(cells, defined) << rows;
    return cells < defined ? 0 : cells - defined;
  };
  const size_t shorter = fillers(170), longer = fillers(340);
  EXPECT_GT(shorter, 0u);
  EXPECT_LT(longer, 3 * shorter) << shorter << " then " << longer << " fillers";
}

TEST(TableBuilder, HostDocumentCarriesTheTables) {
  const std::string rtf = std::string("{\\rtf1") + kRow2 + R"(A\cell B\cell\row)" + kRow2 + R"(C\cell D\cell\row})";
  ImportIoRec io{};
  io.version = 1800;
  HostBlock input(rtf.data(), rtf.size());
  ASSERT_EQ(VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0), 0);
  HostBlock doc = HostBlock::Adopt(io.output);
  const hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(doc.Data(), doc.Size());
  ASSERT_TRUE(walked.ok) << walked.failure;
  ASSERT_EQ(walked.blocks.size(), 1u);
  const hostdoc::WalkedBlock& block = walked.blocks[0];
  EXPECT_EQ(block.flags & 0xC00, 0xC00);
  EXPECT_EQ(block.table3Count, 2u);
  EXPECT_EQ(block.counts[6], 1u);  // one shared cell format
}
