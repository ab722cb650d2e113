// The writer keeps the character formats it loaded last, with their fonts, found again by the bytes
// they came from. Runs that take turns among more formats than it keeps, in blocks that number the
// same formats differently, still come out in their own fonts and properties: the RTF written reads
// back as the same runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/entry_contract.h"
#include "tests/support/reader_driver.h"
#include "tests/support/writer_harness.h"

namespace {

// Each run of text with its font face, size, weight, italic and underline.
std::string Describe(const std::string& rtf) {
  ReaderRun run(rtf);
  EXPECT_EQ(run.Parse(), 0);
  std::string out;
  for (const CFTextBlock& block : run.blocks()) {
    for (const TextRunRec& r : block.runs_) {
      if (r.Length() == 0) continue;
      const CharFormatRec& f = block.charFormats_[r.FormatIndex() - 1u];
      std::string face;
      for (uint32_t i = 0; i < f.FaceLength(); ++i) face += static_cast<char>(f.FaceChar(i));
      for (uint32_t i = 0; i < r.Length(); ++i) out += static_cast<char>(block.text_[r.Start() - 1u + i]);
      out += "[" + face + " " + std::to_string(f.Height()) + " " + std::to_string(f.Weight()) + " " +
             std::to_string(f.Italic()) + " " + std::to_string(f.Underline()) + "]";
    }
    out += "/";
  }
  return out;
}

TEST(CharFormatCache, RunsKeepTheirFormatsAcrossBlocksAndManyFormats) {
  const char* words[] = {"{\\f1 alpha}", "{\\b beta}", "{\\f2\\i gamma}", "{\\f1\\fs32 delta}",
                         "{\\ul eps}",   "{\\f2\\b\\i zeta}", "{\\f1\\ul eta}"};
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}{\\f2\\fmodern Courier "
      "New;}}\\f0\\fs24 ";
  // Every paragraph takes the words in another order, so that the blocks number the formats apart.
  for (int p = 0; p < 400; ++p) {
    for (int w = 0; w < 14; ++w) rtf += std::string(words[(p + w * (1 + p % 3)) % 7]) + " text ";
    rtf += "\\par\n";
  }
  rtf += "}";
  const contract::ImportOutcome first =
      contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  ASSERT_EQ(first.result, 0);
  const ExportedRtf exported = ExportToRtf(first.document);
  ASSERT_EQ(exported.code, 0);
  const std::string before = Describe(rtf), after = Describe(exported.rtf);
  EXPECT_GT(std::count(before.begin(), before.end(), '/'), 3);
  EXPECT_TRUE(before == after) << "the runs differ after " << std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first - before.begin() << " bytes";
}

}  // namespace
