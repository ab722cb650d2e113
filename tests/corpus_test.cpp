// Real documents: every file of the shared corpus (../shared/corpus, listed in its MANIFEST.tsv) is
// imported as a host does and must give the result code that tests/corpus_results.tsv records for
// it, within 10 seconds, without leaking a global block; a document that imports is walked as a
// host document. A change of result is a failure until the table is updated with it
// (scripts/update-golden writes the table again from the program's results).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/corpus_files.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"

namespace {

namespace fs = std::filesystem;

// Global blocks are counted where the platform can tell (not on Windows).
contract::ImportOptions CountingOptions() {
  contract::ImportOptions options;
#ifdef _WIN32
  options.countBlocks = false;
#endif
  return options;
}

const fs::path kCorpus = corpus::Directory();
const fs::path kResults = fs::path(RTFFILTER_SOURCE_DIR) / "tests" / "corpus_results.tsv";
constexpr double kSecondsPerDocument = 10.0;

TEST(Corpus, EveryRealDocumentKeepsItsResult) {
  if (!fs::is_regular_file(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << kCorpus;
  const std::vector<std::string> files = corpus::Files();
  ASSERT_FALSE(files.empty());

  std::map<std::string, int> expected;
  for (const auto& row : corpus::ReadTsv(kResults)) {
    if (row.size() < 2 || row[0] == "file") continue;
    expected[row[0]] = std::stoi(row[1]);
  }

  std::map<int, int> counts;
  std::string changed;  // table lines for the results that differ from the table
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = contract::ReadFile((kCorpus / file).string());
    const auto start = std::chrono::steady_clock::now();
    const contract::ImportOutcome outcome = contract::Import(bytes, contract::Source::Block, CountingOptions());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(outcome.violation, "") << "result " << outcome.result;
    EXPECT_LE(seconds, kSecondsPerDocument);
    ++counts[outcome.result];
    if (outcome.result == 0) {
      const hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(outcome.document);
      EXPECT_TRUE(walked.ok) << walked.failure;
      EXPECT_GE(walked.blocks.size(), 1u);
    }
    auto it = expected.find(file);
    if (it == expected.end() || it->second != outcome.result) {
      changed += file + "\t" + std::to_string(outcome.result) +
                 (it == expected.end() ? "   (not in the table)" : "   (the table says " + std::to_string(it->second) + ")") +
                 "\n";
    }
    if (it != expected.end()) expected.erase(it);
  }
  for (const auto& [file, code] : expected) changed += file + "   (in the table, not in the corpus)\n";

  std::string summary;
  for (const auto& [code, n] : counts) summary += " " + std::to_string(n) + " with " + std::to_string(code) + ";";
  std::printf("corpus: %zu documents:%s\n", files.size(), summary.c_str());
  EXPECT_EQ(changed, "") << "results differ from tests/corpus_results.tsv; when the change is meant, "
                            "run scripts/update-golden";
}

}  // namespace
