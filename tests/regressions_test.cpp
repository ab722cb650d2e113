// Inputs that once broke a promise of the entry points (tests/fixtures/regressions/), the fixtures and
// the real documents of other projects, run again on every road they can take. Each call must keep
// the contract, and the roads that carry the same bytes must agree: a block and a file give the same
// result and the same document; an export into memory and into a file give the same RTF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/entry_contract.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(dir, error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir, error))
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

const fs::path kRegressions = fs::path(RTFFILTER_SOURCE_DIR) / "tests" / "fixtures" / "regressions";
const fs::path kFixtures = fs::path(RTFFILTER_SOURCE_DIR) / "tests" / "fixtures";
const fs::path kRealDocuments = fs::path(RTFFILTER_SOURCE_DIR) / ".." / "shared" / "corpus";

void ImportOnEveryRoad(const fs::path& file) {
  SCOPED_TRACE(file.string());
  std::vector<uint8_t> bytes = contract::ReadFile(file.string());
  contract::ImportOptions everyOption;
  everyOption.withOptionsRecord = true;
  everyOption.optionBits = RTF_OPT_TITLE_BLOCK | RTF_OPT_HOST_LINKS | RTF_OPT_BACKCOLOR_FIELDS |
                           RTF_OPT_KEEP_WORD_FIELDS | RTF_OPT_MERGE_FIELDS;

  contract::ImportOutcome block = contract::Import(bytes, contract::Source::Block);
  EXPECT_EQ(block.violation, "") << "block, result " << block.result;
  contract::ImportOutcome viaFile = contract::Import(bytes, contract::Source::File);
  EXPECT_EQ(viaFile.violation, "") << "file, result " << viaFile.result;
  EXPECT_EQ(viaFile.result, block.result) << "a file and a block with the same bytes";
  EXPECT_TRUE(viaFile.document == block.document) << "a file and a block with the same bytes";
  contract::ImportOutcome text = contract::Import(bytes, contract::Source::Text);
  EXPECT_EQ(text.violation, "") << "text pointer, result " << text.result;
  contract::ImportOutcome options = contract::Import(bytes, contract::Source::Block, everyOption);
  EXPECT_EQ(options.violation, "") << "block with every option, result " << options.result;
}

void ExportOnEveryRoad(const fs::path& file) {
  SCOPED_TRACE(file.string());
  std::vector<uint8_t> bytes = contract::ReadFile(file.string());
  contract::ExportOutcome memory = contract::Export(bytes, contract::Sink::Memory);
  EXPECT_EQ(memory.violation, "") << "memory, result " << memory.result;
  // Whatever is wrong with a host document, the answer is that it is malformed.
  EXPECT_TRUE(memory.result == 0 || memory.result == 1) << "memory, result " << memory.result;
  contract::ExportOutcome viaFile = contract::Export(bytes, contract::Sink::File);
  EXPECT_EQ(viaFile.violation, "") << "file, result " << viaFile.result;
  EXPECT_EQ(viaFile.result, memory.result);
  EXPECT_TRUE(viaFile.rtf == memory.rtf) << "a file and memory receive the same RTF";
  if (memory.result == 0) {
    contract::ImportOutcome again = contract::Import(memory.rtf, contract::Source::Block);
    EXPECT_EQ(again.violation, "") << "the export's RTF imported again, result " << again.result;
  }
}

TEST(Regressions, EveryKeptInputKeepsTheContract) {
  for (const fs::path& file : FilesIn(kRegressions, ".rtf")) ImportOnEveryRoad(file);
  for (const fs::path& file : FilesIn(kRegressions, ".hdoc")) ExportOnEveryRoad(file);
}

TEST(Regressions, ParagraphsPastTheTextAreMalformed) {
  // 1400 bytes whose second paragraph claims 64000 positions past a 29-character text: the export
  // wrote a paragraph mark for each of them (8 MB of RTF) instead of refusing the document.
  const std::vector<uint8_t> bytes = contract::ReadFile((kRegressions / "paragraph-past-the-text.hdoc").string());
  EXPECT_EQ(contract::Export(bytes, contract::Sink::Memory).result, 1);
}

TEST(Regressions, FixturesAndRealDocumentsKeepTheContract) {
  std::vector<fs::path> files;
  for (const fs::path& file : FilesIn(kFixtures, ".rtf"))
    if (file.parent_path() != kRegressions) files.push_back(file);
  std::vector<fs::path> real = FilesIn(kRealDocuments, ".rtf");
  files.insert(files.end(), real.begin(), real.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    ImportOnEveryRoad(file);
    // What the import makes, the export must take.
    contract::ImportOutcome imported = contract::Import(contract::ReadFile(file.string()), contract::Source::Block);
    if (imported.result != 0) continue;
    SCOPED_TRACE(file.string() + ", exported");
    contract::ExportOutcome exported = contract::Export(imported.document, contract::Sink::Memory);
    EXPECT_EQ(exported.violation, "") << "result " << exported.result;
    // ... writes it as RTF, and that RTF reads back.
    EXPECT_EQ(exported.result, 0);
    if (exported.result != 0) continue;
    contract::ImportOutcome again = contract::Import(exported.rtf, contract::Source::Block);
    EXPECT_EQ(again.violation, "");
    EXPECT_EQ(again.result, 0) << "the exported RTF imported again";
  }
}

}  // namespace
