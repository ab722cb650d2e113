// The output layer's bulk paths: plain ASCII text taken eight units at a time, and control words put
// together straight in the staging buffer. Wherever a unit that is not plain stands, and however the
// output crosses its flush threshold, the bytes are those of writing unit by unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/control_word_ids.h"
#include "writer/output.h"

namespace {

struct MemoryOutput {
  CFOutput out;
  MemoryOutput() {
    out.BeginMemoryOutput();
    out.SetCodePage(1252);
  }
  std::string Text() {
    out.FlushAndTell();
    return std::string(reinterpret_cast<const char*>(out.OutputData()), out.BytesDelivered());
  }
};

std::vector<uint8_t> Units(const std::vector<uint16_t>& units) {
  std::vector<uint8_t> bytes;
  for (uint16_t u : units) {
    bytes.push_back(static_cast<uint8_t>(u));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

TEST(OutputPlainText, StopsAtTheFirstUnitThatIsNotPlain) {
  // Units whose low byte is plain but the unit is not, the escaped characters, and the edges of 32..127.
  const uint16_t stops[] = {'\\', '{', '}', 31, 128, 0x161, 0xFF61, 0x8020};
  for (uint32_t length = 1; length <= 40; ++length) {
    for (uint32_t at = 0; at <= length; ++at) {
      for (uint16_t stop : stops) {
        std::vector<uint16_t> units;
        std::string expected;
        for (uint32_t i = 0; i < length; ++i) {
          const uint16_t plain = i % 3 == 0 ? 127 : static_cast<uint16_t>(' ' + i);
          units.push_back(i == at ? stop : plain);
          if (i < at) expected += static_cast<char>(plain);
        }
        MemoryOutput m;
        const std::vector<uint8_t> bytes = Units(units);
        EXPECT_EQ(m.out.PutPlainText(bytes.data(), length), at < length ? at : length) << length << " " << at;
        EXPECT_EQ(m.Text(), expected) << length << " " << at << " " << stop;
      }
    }
  }
}

TEST(OutputPlainText, LongTextAndWordsAcrossManyFlushes) {
  MemoryOutput m;
  std::string expected;
  std::vector<uint16_t> units;
  for (uint32_t i = 0; i < 200000; ++i) units.push_back(static_cast<uint16_t>('a' + i % 26));
  const std::vector<uint8_t> bytes = Units(units);
  EXPECT_EQ(m.out.PutPlainText(bytes.data(), static_cast<uint32_t>(units.size())), units.size());
  for (uint16_t u : units) expected += static_cast<char>(u);
  for (uint32_t i = 0; i < 30000; ++i) {
    m.out.PutKeywordUInt(kCwFs, i);
    m.out.PutKeyword(kCwB);
    m.out.PutKeywordInt(kCwLi, -1 - static_cast<int32_t>(i));
    m.out.PutGroupKeyword(kCwListoverridetable);
    m.out.PutLiteral("}");
    expected += "\\fs" + std::to_string(i) + "\\b\\li-" + std::to_string(i + 1) + "{\\listoverridetable}";
  }
  const std::string text = m.Text();
  size_t differs = 0;
  while (differs < text.size() && differs < expected.size() && text[differs] == expected[differs]) ++differs;
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_EQ(differs, expected.size()) << "first difference at byte " << differs;
}

}  // namespace
