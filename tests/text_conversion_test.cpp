// Text runs into the block: every byte of a text token becomes its unit (bytes from 0x80 up by the
// code page, control characters but tab, line, page and column breaks as blanks), sixteen bytes at a
// time where they can be; whatever the token's length and wherever its special bytes stand, the text
// is that of converting it byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/reader_driver.h"

namespace {

// The block text of one paragraph of body text.
std::string BodyText(const std::string& body) {
  ReaderRun run("{\\rtf1\\ansi\\ansicpg1252 " + body + "}");
  EXPECT_EQ(run.Parse(), 0);
  return run.blocks().empty() ? std::string() : ReaderRun::Text(run.blocks().front());
}

TEST(TextConversion, SpecialBytesAnywhereInTokensOfAnyLength) {
  const struct {
    const char* escape;  // in the RTF
    const char* text;    // in the block
  } specials[] = {{"\\'e9", "\\u00E9"}, {"\\'80", "\\u20AC"}, {"\\'01", " "}, {"\\'09", "\\u0009"}, {"\\'7f", "\\u007F"}};
  for (size_t length : {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49}) {
    for (size_t at : {size_t(0), length / 2, length - 1}) {
      for (const auto& s : specials) {
        std::string rtf, expected;
        for (size_t i = 0; i < length; ++i) {
          const char plain = static_cast<char>('a' + i % 26);
          rtf += i == at ? std::string(s.escape) : std::string(1, plain);
          expected += i == at ? std::string(s.text) : std::string(1, plain);
        }
        EXPECT_EQ(BodyText(rtf), expected + "$") << "length " << length << " at " << at << " " << s.escape;
      }
    }
  }
}

TEST(TextConversion, CapitalsUnicodeWordsAndTheLongestToken) {
  EXPECT_EQ(BodyText("{\\caps abc\\'e9 xyz}"), "ABC\\u00C9 XYZ$");
  EXPECT_EQ(BodyText("a\\u1046?\\u9?\\u1?\\u12?b"), "a\\u0416\\u0009 \\u000Cb$");
  // A run that fills the token buffer to its last bytes, with a special byte near its end.
  const std::string run = std::string(19990, 'x') + "\\'e9yyyy";
  const std::string text = BodyText(run);
  ASSERT_EQ(text.size(), 19990u + 6 + 4 + 1);
  EXPECT_EQ(text.substr(19985), "xxxxx\\u00E9yyyy$");
}

}  // namespace
