// Interning the formats of a text block: the index a format gets is the position of the equal
// format in the block's list, or a new last position, however many formats the list holds, after
// formats were dropped from it, and when the run before has the format already.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "reader/text_block.h"

namespace {

CharFormatRec CharFormat(uint32_t n) {
  CharFormatRec f;
  f.Clear();
  f.SetHeight(static_cast<int16_t>(n % 1000));
  f.bytes[60 + (n / 1000) % 40] = static_cast<uint8_t>(1 + n / 40000);
  return f;
}

ParaFormatRec ParaFormat(uint32_t n) {
  ParaFormatRec f;
  f.Clear();
  f.SetLeftIndent(static_cast<int16_t>(n));
  return f;
}

// What interning answers by definition: the 1-based position of the equal format, or a new one.
template <class Rec>
uint16_t Expected(std::vector<Rec>& model, const Rec& format) {
  for (size_t i = 0; i < model.size(); ++i) {
    if (model[i] == format) return static_cast<uint16_t>(i + 1);
  }
  model.push_back(format);
  return static_cast<uint16_t>(model.size());
}

TEST(FormatInterning, AnswersAsASearchOfTheListThroughGrowthAndDrops) {
  CFTextBlock block;
  block.Reset(true);
  std::vector<CharFormatRec> chars;
  std::vector<ParaFormatRec> paras;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const uint32_t pick = random() % 3000;
    ASSERT_EQ(block.InternCharFormat(CharFormat(pick)), Expected(chars, CharFormat(pick))) << step;
    ASSERT_EQ(block.InternParaFormat(ParaFormat(pick % 700)), Expected(paras, ParaFormat(pick % 700))) << step;
    // Now and then a format is dropped from the lists, as an unused one is.
    if (step % 997 == 0 && !chars.empty()) {
      const size_t at = random() % chars.size();
      chars.erase(chars.begin() + static_cast<long>(at));
      block.charFormats_.erase(block.charFormats_.begin() + static_cast<long>(at));
      const size_t pat = random() % paras.size();
      paras.erase(paras.begin() + static_cast<long>(pat));
      block.paraFormats_.erase(block.paraFormats_.begin() + static_cast<long>(pat));
    }
  }
  EXPECT_EQ(block.charFormats_.size(), chars.size());
  EXPECT_EQ(block.paraFormats_.size(), paras.size());
  for (size_t i = 0; i < chars.size(); ++i) EXPECT_TRUE(block.charFormats_[i] == chars[i]) << i;
}

TEST(FormatInterning, DropsBelowTheHashedSizeAndGrowsAgain) {
  CFTextBlock block;
  block.Reset(true);
  std::vector<CharFormatRec> model;
  for (uint32_t n = 0; n < 9; ++n) ASSERT_EQ(block.InternCharFormat(CharFormat(n)), Expected(model, CharFormat(n)));
  // Two dropped: the list is short enough to be searched, then grows past the hashed size again.
  for (int k = 0; k < 2; ++k) {
    model.erase(model.begin());
    block.charFormats_.erase(block.charFormats_.begin());
  }
  for (uint32_t n : {100u, 101u, 102u, 3u, 8u, 0u, 103u, 4u})
    ASSERT_EQ(block.InternCharFormat(CharFormat(n)), Expected(model, CharFormat(n))) << n;
  // Emptied as a cleared block is, then filled again.
  block.Clear(false);
  model.clear();
  for (uint32_t n = 50; n < 80; ++n) ASSERT_EQ(block.InternCharFormat(CharFormat(n)), Expected(model, CharFormat(n)));
  for (uint32_t n = 79; n >= 50; --n) ASSERT_EQ(block.InternCharFormat(CharFormat(n)), Expected(model, CharFormat(n)));
}

TEST(FormatInterning, TheFormatOfTheLastRunIsFoundFirstAndStaysRight) {
  CFTextBlock block;
  block.Reset(true);
  for (uint32_t n = 0; n < 20; ++n) block.InternCharFormat(CharFormat(n));
  TextRunRec run;
  run.Clear();
  run.SetFormatIndex(12);
  block.runs_.push_back(run);
  EXPECT_EQ(block.InternCharFormat(CharFormat(11)), 12);
  EXPECT_EQ(block.InternCharFormat(CharFormat(3)), 4);
  EXPECT_EQ(block.InternCharFormat(CharFormat(999)), 21);
  // A last run whose index points past the list is not trusted.
  block.runs_.back().SetFormatIndex(500);
  EXPECT_EQ(block.InternCharFormat(CharFormat(5)), 6);
}

}  // namespace
