// Runs of plain bytes that the lexer takes in one step (text, word letters, parameter digits):
// where such a run meets a line break, an escape, the token limit or the end of the input, the
// tokens are those of reading one character at a time.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/lexer_driver.h"

namespace {

constexpr size_t kTokenChars = 19999;

TEST(LexerRuns, MeetTheTokenLimitAcrossLineBreaksAndEscapes) {
  struct Case {
    const char* name;
    std::string input;
    char lastOfFirst;   // the 19999th byte of the first token
    std::string rest;   // the text token after the cut
  } cases[] = {
      {"a line break before the last byte", std::string(kTokenChars - 1, 'a') + "\r\nbc}", 'b', "c"},
      {"a line break right at the limit", std::string(kTokenChars, 'a') + "\r\nbc}", 'a', "bc"},
      {"an escape as the last byte", std::string(kTokenChars - 1, 'a') + "\\'e9xy}", '\xe9', "xy"},
      {"an escaped brace after the limit", std::string(kTokenChars, 'a') + "\\{z}", 'a', "{z"},
  };
  for (const Case& c : cases) {
    LexResult r = LexBytes(c.input);
    ASSERT_GE(r.tokens.size(), 3u) << c.name;
    EXPECT_EQ(r.tokens[0].text.size(), kTokenChars) << c.name;
    EXPECT_EQ(r.tokens[0].text.back(), c.lastOfFirst) << c.name;
    EXPECT_EQ(r.tokens[0].splitPending, 2u) << c.name;
    EXPECT_EQ(r.tokens[1].text, c.rest) << c.name;
    EXPECT_EQ(r.tokens[0].text.find_first_of("\r\n"), std::string::npos) << c.name;
  }
}

TEST(LexerRuns, EndAtTheEndOfTheInput) {
  // The input ends at an inaccessible page: a run that read past it would fault.
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"plain text to the end", R"("plain text to the end")"},
      {"\\pard", R"(\pard)"},
      {"\\fs24", R"(\fs24)"},
      {"x\\li-720", R"("x" \li-720)"},
      {"ab\r\n", R"("ab")"},
      {"\\b\r\n0x", R"(\b "0x")"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeTokens(LexBytes(c.input)), c.expected) << c.input;
}

}  // namespace
