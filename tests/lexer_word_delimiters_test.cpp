// Control words and parameters are read in one step when a character of one byte ends them (a plain
// byte, or a backslash that starts the next word); every other ending takes the character-by-character
// path. Both must give the same tokens, whatever comes after the word or its digits.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/lexer_driver.h"

namespace {

TEST(LexerWordDelimiters, EveryEndingOfAWordOrParameter) {
  const struct {
    std::string input;
    const char* expected;
  } cases[] = {
      // After a word.
      {R"(\b\i x)", R"(\b \i "x")"},
      {R"(\b\'e9x)", R"(\b "\xe9x")"},
      {R"(\b\\x)", R"(\b "\x5cx")"},
      {R"(\b\{x\}y)", R"(\b "{x}y")"},
      {R"(\b\-x\_y)", R"(\b "\x1fx-y")"},
      {R"(\b\~x)", R"(\b \~ "x")"},
      {"\\b\\\nx", R"(\b \par "x")"},
      {"\\b\\\r\nx", R"(\b \par "x")"},
      {"\\b\\\rx", R"(\b \par "x")"},
      {R"(\b\)", R"(\b)"},
      {R"(\b~ x\b* y)", R"(\? "x" \? "y")"},
      {R"(\b{x}\i}y)", R"(\b { "x" } \i } "y")"},
      // After a parameter.
      {R"(\fs24\b x)", R"(\fs24 \b "x")"},
      {R"(\fs24\'e9)", R"(\fs24 "\xe9")"},
      {R"(\fs24\\x)", R"(\fs24 "\x5cx")"},
      {R"(\fs24\{x)", R"(\fs24 "{x")"},
      {"\\fs24\\\nx", R"(\fs24 \par "x")"},
      {R"(\fs24\)", R"(\fs24)"},
      {R"(\li-720\fi-\sa- x)", R"(\li-720 \fi0 \sa0 "x")"},
      {R"(\fs24{x}\fs2}y)", R"(\fs24 { "x" } \fs2 } "y")"},
      // Long words and parameters, on both sides of the lengths read in one step.
      {R"(\abcdefghijklmnop x\abcdefghijklmnopq x\listoverridetable x)", R"(\? "x" \? "x" \listoverridetable "x")"},
      {"\\fs" + std::string(31, '0') + "24 x", R"(\fs24 "x")"},
      {"\\fs" + std::string(32, '0') + "24 x", R"(\fs24 "x")"},
      {"\\fs" + std::string(33, '1') + " x", R"(\fs2147483647 "x")"},
      {"\\li-" + std::string(40, '9') + " x\\fi4294967295 x\\fi-2147483648 x", R"(\li-2147483648 "x" \fi2147483647 "x" \fi-2147483648 "x")"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeTokens(LexBytes(c.input)), c.expected) << c.input;
}

}  // namespace
