// End to end: the fixtures of tests/fixtures/ imported as a host does, walked by the independent
// walker, and dumped in readable form against their expected dumps (NAME.dump beside NAME.rtf;
// scripts/update-golden writes them again after a deliberate change). Also: the dump never reads
// outside a document, whatever its bytes, and the program's "dump" command prints the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tools/dump_format.h"

// The program's formatter is compiled into the tests as well: the tests are one executable built on
// the library, and the formatter belongs to the program.
#include "tools/dump_format.cpp"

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

const fs::path kFixtures = fs::path(RTFFILTER_SOURCE_DIR) / "tests" / "fixtures";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> ImportFixture(const std::string& name) {
  const std::vector<uint8_t> rtf = contract::ReadFile((kFixtures / name).string());
  EXPECT_FALSE(rtf.empty()) << name;
  contract::ImportOptions options = CountingOptions();
  // Fields reader: NAME.options beside a fixture holds the option bits (hexadecimal) it is read with.
  const fs::path bits = (kFixtures / name).replace_extension(".options");
  if (fs::exists(bits)) {
    options.withOptionsRecord = true;
    options.optionBits = static_cast<uint32_t>(std::stoul(ReadText(bits), nullptr, 16));
  }
  contract::ImportOutcome outcome = contract::Import(rtf, contract::Source::Block, options);
  EXPECT_EQ(outcome.result, 0) << name;
  EXPECT_EQ(outcome.violation, "") << name;
  return outcome.document;
}

// Where two texts first differ, as line numbers and lines.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string le, la;
  for (int line = 1;; ++line) {
    const bool moreE = static_cast<bool>(std::getline(e, le));
    const bool moreA = static_cast<bool>(std::getline(a, la));
    if (!moreE && !moreA) return "";
    if (!moreE || !moreA || le != la)
      return "line " + std::to_string(line) + "\n  expected: " + (moreE ? le : "(end)") + "\n  actual:   " + (moreA ? la : "(end)");
  }
}

std::vector<fs::path> GoldenFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kFixtures))
    if (entry.path().extension() == ".dump") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(GoldenDumps, EveryFixtureDumpsAsExpected) {
  const std::vector<fs::path> goldens = GoldenFiles();
  ASSERT_GE(goldens.size(), 4u);
  for (const fs::path& golden : goldens) {
    const std::string rtf = golden.stem().string() + ".rtf";
    SCOPED_TRACE(rtf);
    const std::vector<uint8_t> document = ImportFixture(rtf);
    HostDumpResult dump = FormatHostDocument(document.data(), document.size(), false);
    EXPECT_TRUE(dump.complete);
    const std::string difference = FirstDifference(ReadText(golden), dump.text);
    EXPECT_EQ(difference, "") << "the dump of " << rtf << " changed; after a deliberate change run scripts/update-golden";
  }
}

TEST(GoldenDumps, ImportedFixturesWalkAsHostDocuments) {
  struct Case {
    const char* fixture;
    size_t blocks;
    std::vector<std::u16string> fragments;
  } cases[] = {
      {"plain_text.rtf", 1, {u"Plain text in one paragraph.\n", u"\x0Bwith a line break", u"\\ stay text.\n"}},
      {"formatting.rtf", 1, {u"tabs:\tleft\tcentre\tright\n"}},
      {"unicode_codepage.rtf", 1, {u"café", u"Привет", u"αβγ", u"あいう", u"你好 אב \U0001F600", u"€ euro"}},
      {"long_text.rtf", 3, {u"Paragraph 1: the quick", u"Paragraph 69:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::vector<uint8_t> document = ImportFixture(c.fixture);
    const hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(document);
    ASSERT_TRUE(walked.ok) << walked.failure;
    EXPECT_EQ(walked.version, 1800);
    EXPECT_EQ(walked.fixedObjectCount, 0);
    EXPECT_EQ(walked.fixedObjectOffset, 0u);
    ASSERT_EQ(walked.blocks.size(), c.blocks);
    std::u16string text;
    for (size_t i = 0; i < walked.blocks.size(); ++i) {
      const hostdoc::WalkedBlock& b = walked.blocks[i];
      EXPECT_TRUE(b.wide);
      EXPECT_EQ(b.flags & 0x3, 0x3);
      EXPECT_EQ(b.codePage, 1252u);
      // A block is closed at the first paragraph end once it holds 10000 characters.
      if (i + 1 < walked.blocks.size()) {
        EXPECT_GE(b.charCount, 10000);
        EXPECT_EQ(b.text.back(), u'\n');
      }
      text += b.text;
    }
    for (const std::u16string& fragment : c.fragments) EXPECT_NE(text.find(fragment), std::u16string::npos);
  }
}

TEST(Dump, NeverReadsOutsideTheDocument) {
  const std::vector<uint8_t> document = ImportFixture("formatting.rtf");
  ASSERT_FALSE(document.empty());
  // Every cut short document is reported as incomplete; a copy of exactly the bytes kept makes a
  // read past them visible to the sanitizers.
  for (size_t size = 0; size < document.size(); ++size) {
    std::vector<uint8_t> cut(document.begin(), document.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_FALSE(FormatHostDocument(cut.data(), cut.size(), size % 2 == 0).complete) << size;
  }
  // Any byte changed: the dump still ends, in either form.
  for (size_t at = 0; at < document.size(); ++at) {
    std::vector<uint8_t> changed = document;
    changed[at] = static_cast<uint8_t>(changed[at] ^ 0xA5);
    FormatHostDocument(changed.data(), changed.size(), at % 2 == 0);
  }
}

TEST(Dump, ShowsEveryPartOfADocument) {
  using namespace hostdoc;
  std::vector<uint8_t> block = BlockBuilder(u"Two\nparas")
                                   .Flags(0x3 | 0x200 | 0x400)
                                   .Run({.format = 1, .start = 1, .length = 4})
                                   .Run({.format = 1, .start = 5, .length = 5, .color = 0x0000FF})
                                   .ParaRun({.format = 1, .start = 1, .end = 4})
                                   .ParaRun({.format = 1, .start = 5, .end = 10})
                                   .Object({1, 2, 3})
                                   .CellFormat()
                                   .Field({9})
                                   .Frame({7, 7})
                                   .SectionMark({.section = 1, .start = 1, .end = 10})
                                   .Name(u"first")
                                   .Table3(1, 2)
                                   .Build();
  // Document information with a title and two strings.
  ByteWriter info;
  info.U16(48).U16(0).U32(12240).U32(15840).U16(1800).U16(1440).U16(1800).U16(1440).U32(0x80000000).U32(0);
  info.U16(12).U16(0).U16(0).U16(0).U16(2).U32(8).Zeros(6);
  info.Utf16(u"Title", true).Utf16(u"ab", true).Utf16(u"c", true);
  std::vector<uint8_t> document = DocBuilder()
                                      .Block(block)
                                      .FixedObjectRecord(FixedObject({0xAB, 0xCD}))
                                      .DocInfo(info.bytes)
                                      .Section(SectionBuilder()
                                                   .Story(0x1, BlockBuilder(u"Header").Build())
                                                   .Objects(0x100, {FixedObject()})
                                                   .Columns({4000, 4000}, {720})
                                                   .Build())
                                      .Build();
  ASSERT_TRUE(WalkHostDocument(document).ok) << WalkHostDocument(document).failure;
  const HostDumpResult dump = FormatHostDocument(document.data(), document.size(), false);
  EXPECT_TRUE(dump.complete) << dump.text;
  for (const char* line : {
           "  text: \"Two\\nparas\"\n",
           "  run 2: format 1, start 5, length 5, baseline 0, color 0x000000FF,",
           "  object 1: size 23, bytes ",
           "  cell format 1: bytes ",
           "  field 1: size 15, bytes ",
           "  frame 1: size 62, bytes ",
           "  mark 1: section 1, start 1, end 10, rest ",
           "  name 1: text \"first\"\n",
           "  object ext 1: bytes ",
           "  table 1:\n    rows: 1\n    columns: 2\n",
           "fixed object 1: offset ",
           "  title: \"Title\"\n",
           "  string 2: text \"c\"\n",
           "section 1:\n",
           "  header story:\n",
           "    text: \"Header\"\n",
           "  header object 1: offset ",
           "  column widths: \"4000 4000\"\n",
           "  column gaps: \"720\"\n",
       })
    EXPECT_NE(dump.text.find(line), std::string::npos) << line;
}

#ifndef _WIN32
}  // namespace
#include <sys/wait.h>
#include <unistd.h>
namespace {

// Runs the program; its standard output and exit status.
std::pair<std::string, int> RunTool(const std::string& arguments) {
  const fs::path out = fs::temp_directory_path() / ("rtffilter_dump_test_" + std::to_string(::getpid()) + ".out");
  const std::string command = std::string("\"") + RTFFILTER_TOOL + "\" " + arguments + " > \"" + out.string() + "\" 2>/dev/null";
  const int status = std::system(command.c_str());
  std::string text = ReadText(out);
  fs::remove(out);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Dump, TheProgramDumpsRtfAndHostDocumentsAlike) {
  const fs::path fixture = kFixtures / "plain_text.rtf";
  const auto [fromRtf, rtfStatus] = RunTool("dump \"" + fixture.string() + "\"");
  EXPECT_EQ(rtfStatus, 0);
  EXPECT_EQ(FirstDifference(ReadText(kFixtures / "plain_text.dump"), fromRtf), "");

  const std::vector<uint8_t> document = ImportFixture("plain_text.rtf");
  const fs::path hdoc = fs::temp_directory_path() / ("rtffilter_dump_test_" + std::to_string(::getpid()) + ".hdoc");
  {
    std::ofstream f(hdoc, std::ios::binary);
    f.write(reinterpret_cast<const char*>(document.data()), static_cast<std::streamsize>(document.size()));
  }
  const auto [fromHdoc, hdocStatus] = RunTool("dump \"" + hdoc.string() + "\"");
  EXPECT_EQ(hdocStatus, 0);
  EXPECT_EQ(fromHdoc, fromRtf);
  const auto [json, jsonStatus] = RunTool("dump \"" + hdoc.string() + "\" --json");
  EXPECT_EQ(jsonStatus, 0);
  EXPECT_EQ(json, FormatHostDocument(document.data(), document.size(), true).text);

  // A document cut short: what can be read is shown, with where it stops, and the status says so.
  fs::resize_file(hdoc, document.size() - 3);
  const auto [cut, cutStatus] = RunTool("dump \"" + hdoc.string() + "\"");
  EXPECT_EQ(cutStatus, 65);
  EXPECT_NE(cut.find("block 1:"), std::string::npos);
  EXPECT_NE(cut.find("error: "), std::string::npos);
  fs::remove(hdoc);
}
#endif

}  // namespace
