// Random merged tables: whatever their merges, widths, nesting or cut-off ends, the import never
// answers "internal error", and what it writes the export takes (and the import takes back).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/writer_harness.h"

namespace {

// Writes random tables. The raw output of the engine is used (not a distribution), so that a seed
// gives the same documents everywhere.
class TableGenerator {
 public:
  explicit TableGenerator(uint32_t seed) : rng_(seed) {}

  std::string Document() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard Before\\par ";
    const uint32_t tables = 1 + Pick(2);
    for (uint32_t t = 0; t < tables; ++t) {
      Table(rtf, 1);
      rtf += "\\pard Between\\par ";
    }
    rtf += "}";
    // A document cut off anywhere after its start.
    if (Pick(5) == 0) rtf.resize(rtf.size() / 3 + Pick(static_cast<uint32_t>(rtf.size() - rtf.size() / 3)));
    return rtf;
  }

 private:
  uint32_t Pick(uint32_t n) { return n == 0 ? 0 : rng_() % n; }
  bool Chance(uint32_t percent) { return Pick(100) < percent; }

  // Edges on a coarse grid line up often between rows, so that vertical merges find their partner;
  // narrow and decreasing steps make the odd cases.
  int32_t Step() {
    static const int32_t steps[] = {250, 250, 500, 500, 750, 1000, 1, 10, 50, 100, 150, 216, -100};
    return steps[Pick(sizeof steps / sizeof steps[0])];
  }

  std::string Merge() {
    static const char* const merges[] = {"", "", "", "", "\\clmgf", "\\clmrg", "\\clmrg", "\\clvmgf", "\\clvmrg",
                                         "\\clvmrg", "\\clmgf\\clvmgf", "\\clmrg\\clvmgf", "\\clmgf\\clvmrg",
                                         "\\clmrg\\clvmrg"};
    return merges[Pick(sizeof merges / sizeof merges[0])];
  }

  std::string Decoration() {
    std::string s;
    if (Chance(10)) s += "\\clbrdrl\\brdrs\\brdrw" + std::to_string(10 + Pick(60));
    if (Chance(10)) s += "\\clbrdrr\\brdrs\\brdrw" + std::to_string(10 + Pick(60));
    if (Chance(5)) s += "\\clbrdrb\\brdrs\\brdrw20";
    if (Chance(5)) s += "\\clpadl" + std::to_string(Pick(300)) + "\\clpadfl3";
    if (Chance(5)) s += "\\clpadr" + std::to_string(Pick(300)) + "\\clpadfr3";
    return s;
  }

  // A row definition of n cells: "trowd", the row words and the cells' words.
  std::string RowDef(uint32_t n, bool nested) {
    std::string s = "\\trowd";
    if (Chance(70)) s += "\\trgaph" + std::to_string(Pick(4) == 0 ? Pick(400) : 108);
    if (Chance(15)) s += "\\trleft" + std::to_string(int32_t(Pick(400)) - 200);
    if (nested && Chance(20)) s += Chance(50) ? "\\trqc" : "\\trqr";
    int32_t right = nested ? 0 : int32_t(Pick(3)) * 100;
    for (uint32_t k = 0; k < n; ++k) {
      right += Step();
      s += Merge() + Decoration() + "\\cellx" + std::to_string(right);
    }
    return s + " ";
  }

  // Rows of one table at the given depth; at depth 1 each row ends with "row", deeper with the
  // nested row's properties.
  void Table(std::string& rtf, uint32_t depth) {
    const uint32_t rows = 1 + Pick(depth == 1 ? 6 : 3);
    uint32_t defined = 0;
    for (uint32_t r = 0; r < rows; ++r) {
      uint32_t cells = 1 + Pick(depth == 1 ? 6 : 3);
      std::string def;
      // A row without "trowd" reuses the definitions of the row before (the outer level only).
      if (depth == 1 && r > 0 && Chance(15)) {
        cells = defined;
      } else {
        def = RowDef(cells, depth > 1);
        defined = cells;
      }
      if (depth == 1) rtf += def;
      const uint32_t ended = cells > 1 && Chance(5) ? cells - 1 : cells;  // fewer cells than definitions
      for (uint32_t k = 0; k < ended; ++k) {
        rtf += "\\pard\\intbl";
        if (depth > 1) rtf += "\\itap" + std::to_string(depth);
        rtf += " ";
        if (depth == 1 && Chance(8)) {
          Table(rtf, 2);
          rtf += "\\pard\\intbl\\itap1 ";
        }
        if (Chance(85)) rtf += "t" + std::to_string(r) + std::to_string(k);
        if (Chance(10)) rtf += "\\par p";
        if (Chance(2)) rtf += "\\sect s";  // a section break inside a cell
        rtf += depth > 1 ? "\\nestcell " : "\\cell ";
      }
      if (depth == 1)
        rtf += "\\row ";
      else
        rtf += "{\\*\\nesttableprops" + def + "\\nestrow}{\\nonesttables\\par}";
    }
  }

  std::mt19937 rng_;
};

}  // namespace

TEST(RandomTables, ImportNeverFailsInternallyAndExportTakesItsResult) {
  constexpr uint32_t kCases = 4000;
  uint32_t failures = 0;
  for (uint32_t seed = 1; seed <= kCases && failures < 3; ++seed) {
    const std::string rtf = TableGenerator(seed).Document();
    const ImportedDoc first = ImportFromRtf(rtf);
    // More "cell" than "cellx" may give 2 (the generator writes none); nothing gives 9.
    if (first.code != 0) {
      EXPECT_NE(first.code, 9) << "seed " << seed << ": " << rtf;
      failures += first.code == 9;
      continue;
    }
    const ExportedRtf out = ExportToRtf(first.doc);
    const ImportedDoc again = out.code == 0 ? ImportFromRtf(out.rtf) : ImportedDoc{-1, {}};
    EXPECT_EQ(out.code, 0) << "seed " << seed << ": " << rtf;
    EXPECT_EQ(again.code, 0) << "seed " << seed << ": " << rtf << "\nexported: " << out.rtf;
    failures += out.code != 0 || again.code != 0;
  }
}
