// Text and number services: the ASCII-only comparison, the in-place edits, the saturating parsers, the digits.
#include <gtest/gtest.h>

#include <string>

#include "common/strings.h"

namespace {

std::u16string Std(const FWString& s) { return std::u16string(s.begin(), s.end()); }

TEST(Strings, CompareNoCaseNFoldsOnlyAsciiLetters) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    uint32_t n;
    bool equal;
  } cases[] = {
      {u"arial", u"ARIAL", 32, true},
      {u"Arial", u"Arial Black", 32, false},  // the zero unit meets the blank
      {u"Arial", u"Arial Black", 5, true},
      {u"\u00e9", u"\u00c9", 32, false},  // e-acute is no ASCII letter
      {u"\u03b1", u"\u0391", 32, false},  // nor is alpha
      {u"[", u"{", 1, false},             // 0x5B and 0x7B differ by the case bit but are no letters
      {u"abc", u"xyz", 0, true},
      {u"ab\0x", u"ab\0y", 8, true},      // two zero units end the comparison
      {u"", u"", 32, true},
      {nullptr, u"", 4, true},
      {nullptr, u"a", 4, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareNoCaseN(c.a, c.b, c.n), c.equal) << (c.a ? std::u16string(c.a).size() : 0) << " n=" << c.n;
    EXPECT_EQ(CompareNoCaseN(c.b, c.a, c.n), c.equal) << "swapped, n=" << c.n;
  }
}

TEST(Strings, WideStringEdits) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } quotes[] = {
      {u"\"word\"", u"word"},
      {u"\"word", u"word"},
      {u"\"", u""},
      {u"\"\"", u""},
      {u"word\"", u"word\""},
      {u"", u""},
  };
  for (const Case& c : quotes) {
    FWString s(c.in);
    StripQuotes(s);
    EXPECT_EQ(Std(s), std::u16string(c.out)) << Std(FWString(c.in)).size();
  }

  struct Trim {
    const char16_t* in;
    const char16_t* out;
    int32_t length;
  } trims[] = {
      {u"  a b  ", u"a b", 3},
      {u"   ", u"", 0},
      {u"", u"", 0},
      {u"\t a ", u"\t a", 3},  // tabs are not spaces here
  };
  for (const Trim& c : trims) {
    FWString s(c.in);
    EXPECT_EQ(TrimSpaces(s), c.length);
    EXPECT_EQ(Std(s), std::u16string(c.out));
  }

  FWString path(u"C:/dir/file.rtf");
  ReplaceChar(path, u'/', u'\\');
  EXPECT_EQ(Std(path), u"C:\\dir\\file.rtf");

  FWString mixed(u"ab\u00e9Z1");
  EXPECT_TRUE(MakeUpperAscii(mixed));
  EXPECT_EQ(Std(mixed), u"AB\u00e9Z1");
  EXPECT_FALSE(MakeUpperAscii(mixed));
}

TEST(Strings, ParsersSaturate) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"  -12abc", -12},
      {"\t+7", 7},
      {"- 5", 0},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {"abc", 0},
      {"\n5", 0},  // only blanks and tabs are skipped
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"4294967295", 2147483647},
      {"4294967296", 2147483647},
      {"99999999999", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999", INT32_MIN},
      {"-2147483647", -2147483647},
      {"007", 7},
      {"12\xb3", 12},  // a byte at or above 0x80 is no digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    for (char16_t& unit : wide) unit = static_cast<unsigned char>(unit);
    EXPECT_EQ(WStrToInt(wide.c_str()), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(StrToInt(nullptr), 0);
  EXPECT_EQ(WStrToInt(nullptr), 0);
  EXPECT_EQ(WStrToInt(u"\uff11"), 0);  // a full-width digit is no digit
}

TEST(Strings, IntToWStrDigits) {
  struct Case {
    uint32_t value;
    uint32_t base;
    bool negative;
    const char16_t* text;
  } cases[] = {
      {0, 10, false, u"0"},
      {4294967295u, 10, false, u"4294967295"},
      {1234, 10, false, u"1234"},
      {255, 16, false, u"ff"},
      {5, 2, false, u"101"},
      {uint32_t(-42), 10, true, u"-42"},
      {0x80000000u, 10, true, u"-2147483648"},
      {1, 10, true, u"-4294967295"},  // the value is negated in 32 bits
      {35, 36, false, u"z"},
      {7, 0, false, u""},  // no base to write in
      {7, 1, false, u""},
      {7, 37, false, u""},
  };
  for (const Case& c : cases) {
    char16_t buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    IntToWStr(c.value, buffer, c.base, c.negative);
    EXPECT_EQ(std::u16string(buffer), std::u16string(c.text)) << c.value << " base " << c.base;
  }
  char16_t longest[34];
  IntToWStr(4294967295u, longest, 2, true);  // "-1"
  EXPECT_EQ(std::u16string(longest), u"-1");
  IntToWStr(4294967295u, longest, 2, false);
  EXPECT_EQ(std::u16string(longest), std::u16string(32, u'1'));
}

}  // namespace
