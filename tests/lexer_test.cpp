// The lexer: characters, control words and parameters, text runs and bulk data, read over byte
// strings that end at an inaccessible page.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "common/buffer.h"
#include "common/control_word_ids.h"
#include "common/heap.h"
#include "reader/group_state.h"
#include "reader/import.h"
#include "reader/lexer.h"
#include "reader/lexer_word_lists.h"
#include "reader/token_ids.h"
#include "tests/support/lexer_driver.h"

namespace {

// The bytes of a literal, embedded NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's own closing NUL, so N - 1 drops just that one: "ab\0cd" is an array of
  // 6 and gives 5 bytes. Building the string from a plain pointer would stop at the embedded NUL
  // and give 2.
  return std::string(literal, N - 1);
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

struct LexCase {
  const char* name;
  // A std::string and not a pointer, because some rows carry NUL bytes inside the input and others
  // are runs built at run time.
  std::string input;
  LexOptions options;
  // The whole token sequence in the notation of DescribeTokens: quotes hold text, ~ marks a
  // dropped run, \? an unknown word or a skipped destination, data[] bulk bytes in hexadecimal,
  // +split a run cut at the limit, and !2 the failure that ends the listing.
  std::string expected;
};

// Sets the group state the lexer reads under, so that a single "x" can be tried as hidden or
// deleted text. The slot counts along with the flags: hidden text is kept in slots 12 and 18 and
// dropped in slot 19.
LexOptions Flags(uint32_t stateFlags, uint32_t textSlot) {
  LexOptions o;
  o.stateFlags = stateFlags;
  o.textSlot = textSlot;
  return o;
}

// With mark 1, \'ffffff8a is folded into the single byte 0x8a. With the mark off, the same input
// gives the byte 0xff followed by the plain text "ffff8a".
LexOptions Repair(uint32_t mark) {
  LexOptions o;
  o.repairMark = mark;
  return o;
}

// Has the digits after \pict read as hexadecimal data rather than as text.
LexOptions HexAfterPict() {
  LexOptions o;
  o.hexDataWord = kCwPict;
  return o;
}

TEST(Lexer, TokenizesTheEdgeCases) {
  // Three limits sit at 19999 and behave differently at 20000: a longer word fails the read, a
  // longer parameter is dropped while its word stays, and a longer text run is cut into two
  // tokens. The rows stand in pairs on both sides of the limit, so changing it means moving both.
  const LexCase cases[] = {
      // Control words, parameters and their delimiter.
      {"words with and without parameters", R"({\rtf1\ansi\b0 x\fs24 y})", {}, R"({ \rtf1 \ansi \b0 "x" \fs24 "y" })"},
      {"negative and saturated parameters", R"(\li-720\fi99999999999 \sb-99999999999 )", {},
       R"(\li-720 \fi2147483647 \sb-2147483648)"},
      {"only the first blank delimits", R"(\b  x\b1  y)", {}, R"(\b " x" \b1 " y")"},
      {"a line break ends a parameter", "\\b\n0\\fs2\r\n4", {}, R"(\b "0" \fs2 "4")"},
      {"a line break ends a word", "\\pa\nr", {}, R"(\? "r")"},
      {"words without parameters leave their blank", R"(\tab x\emdash2)", {}, R"(\tab " x" \emdash "2")"},
      {"paragraph marks", "a\\par b\\\nc\\\r\nd\\\re", {}, R"("a" \par "b" \par "c" \par "d" \par "e")"},
      {"line breaks inside text are skipped", "a\r\nb\nc\rd", {}, R"("abcd")"},
      {"a word of 19999 letters", "\\" + Repeat('a', 19999) + " x", {}, R"(\? "x")"},
      {"a word of 20000 letters fails", "\\" + Repeat('a', 20000) + " x", {}, "!2"},
      {"a parameter of 19999 digits saturates", "\\fs" + Repeat('1', 19999) + " x", {}, R"(\fs2147483647 "x")"},
      {"a parameter of 20000 digits is discarded", "\\fs" + Repeat('1', 20000) + " x", {}, R"(\fs "x")"},

      // Control symbols and escapes.
      {"escaped characters are text", R"(a\-b\_c\\d\{e\}f)", {}, R"("a\x1fb-c\x5cd{e}f")"},
      {"control symbols", R"(\~g\|h)", {}, R"(\~ "g" \! "h")"},
      {"hexadecimal escapes", R"(a\'e9b\'7B\'4g)", {}, R"("a\xe9b{?")"},
      {"an escape cut off by the end", R"(ab\'e)", {}, R"("ab")"},
      {"a backslash at the end", R"(ab\)", {}, R"("ab")"},
      {"a NUL byte ends the input", Bytes("ab\0cd"), {}, R"("ab")"},
      {"an empty input", "", {}, ""},

      // Ignorable destinations.
      {"a destination the reader knows is read", R"({\*\fldinst x})", {}, R"({ \* \fldinst "x" })"},
      {"a field result marked ignorable is read", R"({\*\fldrslt x})", {}, R"({ \* \fldrslt "x" })"},
      {"an unknown destination is skipped whole, bin data included", R"({\*\unknown {\b y}\bin2 }}z}w)", {},
       R"({ \? } "w")"},
      {"a star without a word", R"({\* x})", {}, R"({ \? " x" })"},
      {"bin data past the end of a skipped group", R"({\*\foo \bin99999 x})", {}, R"({ \?)"},

      // Text runs and the group state.
      {"a run of 19999 bytes is one token", Repeat('a', 19999) + "}", {}, R"("a"*19999 })"},
      {"a run of 20000 bytes is cut after 19999", Repeat('a', 20000) + "}", {}, R"("a"*19999+split "a" })"},
      {"a dropped run is never cut", Repeat('a', 20000) + "}", Flags(kStateDropText, 0), R"(~"a" })"},
      {"hidden text is dropped", "x", Flags(kStateHidden, kSlotBody), R"(~"x")"},
      {"hidden text counts in an index entry", "x", Flags(kStateHidden, 12), R"("x")"},
      {"hidden text counts in a contents entry", "x", Flags(kStateHidden, 18), R"("x")"},
      {"hidden text in a link is dropped", "x", Flags(kStateHidden, 19), R"(~"x")"},
      {"deleted text in an index entry is dropped", "x", Flags(kStateHidden | kStateDeleted, 12), R"(~"x")"},

      // Hexadecimal data.
      {"hex data with blanks and line breaks", "{\\pict 0a 1B\r\n\t2c}", HexAfterPict(), R"({ \pict data[0a1b2c] })"},
      {"a single digit before the brace is dropped", R"({\pict abc})", HexAfterPict(), R"({ \pict data[ab] })"},
      {"groups after hex data are skipped", R"({\pict 0a1b{\*\blipuid 99}{x}}q)", HexAfterPict(),
       R"({ \pict data[0a1b] } "q")"},
      {"hex data after a line break", "{\\pict\r\n0a}", HexAfterPict(), R"({ \pict data[0a] })"},
      {"a bad hex digit fails", R"({\pict 0g})", HexAfterPict(), R"({ \pict !2)"},
      {"the end inside groups after hex data ends the input after the data", R"({\pict 0a{x)", HexAfterPict(),
       R"({ \pict data[0a])"},
      {"hex data without a closing brace is none, and the input after it is passed over", R"({\pict 0a1b)",
       HexAfterPict(), R"({ \pict data[])"},

      // "bin" data.
      {"bin data holds braces and NUL", Bytes("{\\bin3 }\0a}b"), {}, R"({ \bin3 data[7d0061] } "b")"},
      {"bin data up to the very end", R"(\bin2 ab)", {}, R"(\bin2 data[6162])"},
      {"bin data right after an escape", R"({\bin2\{x})", {}, R"({ \bin2 data[5c7b] "x" })"},
      {"a bin count past the end reads nothing", R"({\bin99 ab})", {}, R"({ \bin99 data[] "ab" })"},
      {"a saturated bin count reads nothing", R"({\bin99999999999 ab})", {}, R"({ \bin2147483647 data[] "ab" })"},

      // The repair of sign-extended escapes.
      {"repair mark off", R"(\'ffffff8a)", {}, R"("\xffffff8a")"},
      {"repair mark on", R"(\'ffffff8a)", Repair(1), R"("\x8a")"},
      {"repair only for a high byte", R"(\'ffffff7a)", Repair(1), R"("\xffffff7a")"},
      {"repair only for lower-case digits", R"(\'ffffffA0)", Repair(1), R"("\xffffffA0")"},
      {"repair look-ahead that does not match", R"(\'ffffff8g)", Repair(1), R"("\xffffff8g")"},
      {"repair look-ahead cut off by the end", R"(\'ffff)", Repair(1), R"("\xffff")"},
  };
  for (const LexCase& c : cases) {
    EXPECT_EQ(DescribeTokens(LexBytes(c.input, c.options)), c.expected) << c.name;
  }
}

TEST(Lexer, GeneratedWordListsMatchTheirSource) {
  auto has = [](const auto& ids, uint16_t id) { return std::find(std::begin(ids), std::end(ids), id) != std::end(ids); };
  // The sizes catch an entry gained or lost; the samples below, present and absent, can catch a
  // list that has the right size but the wrong words.
  EXPECT_EQ(std::size(kNoParameterIds), 26u);
  EXPECT_EQ(std::size(kKeptIgnorableIds), 41u);
  EXPECT_TRUE(has(kNoParameterIds, kCwLquote));
  EXPECT_TRUE(has(kNoParameterIds, kCwSymBackslash));
  EXPECT_TRUE(has(kNoParameterIds, kCwQvlink));
  EXPECT_FALSE(has(kNoParameterIds, kCwSymAsterisk));
  EXPECT_TRUE(has(kKeptIgnorableIds, kCwBackground));
  EXPECT_TRUE(has(kKeptIgnorableIds, kCwQvNetCntlXML));
  EXPECT_TRUE(has(kKeptIgnorableIds, kCwUd));
  EXPECT_TRUE(has(kKeptIgnorableIds, kCwFldrslt));
  EXPECT_FALSE(has(kKeptIgnorableIds, kCwBkmkend));
}

TEST(Lexer, ParametersHaveANonNegativeForm) {
  LexResult r = LexBytes(R"(\li-720\fs24 \b0 )");
  ASSERT_EQ(r.tokens.size(), 3u);
  // A negative parameter becomes 0 in this form, not its absolute value: -720 gives 0 and not 720.
  EXPECT_EQ(r.tokens[0].parameterNonNeg, 0u);
  EXPECT_EQ(r.tokens[1].parameterNonNeg, 24u);
  EXPECT_EQ(r.tokens[2].parameterNonNeg, 0u);
}

TEST(Lexer, ANestedStoryReadsOnFromItsParent) {
  // The parent stops in the middle of its input with one escape read ahead, and two stories are
  // then opened from it in turn. Both must start at that escape, so what the first one reads must
  // not move the parent.
  const std::string input = R"(\b\'41x})";
  struct Deleter {
    // Objects made with FilterNew go back through FilterDelete; the plain delete that unique_ptr
    // uses by default would not match.
    void operator()(CFImport* p) const { FilterDelete(p); }
  };
  // Declared before the stories built on it, so it is destroyed after them.
  std::unique_ptr<CFImport, Deleter> parent(
      FilterNew<CFImport>(nullptr, plat::InvalidFileHandle(), input.c_str(), nullptr, nullptr, 0u));
  parent->OpenTextForTests(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  ASSERT_EQ(parent->GetChar(), kCharControl);
  parent->ReadControlWord();
  parent->ReadParameter();  // no parameter: the escape after "b" stays pushed back

  std::unique_ptr<CFImport, Deleter> child(FilterNew<CFImport>(parent.get(), static_cast<int>(kCwHeader)));
  // The pushed-back escape arrives decoded, as kCharEscapedByte plus the byte 0x41, which keeps it
  // apart from a plain "A" in the input.
  EXPECT_EQ(child->GetChar(), kCharEscapedByte + 0x41);

  // Undoing the push-back gives the whole escape back to the input.
  std::unique_ptr<CFImport, Deleter> other(FilterNew<CFImport>(parent.get(), static_cast<int>(kCwHeader)));
  CFBuffer data;
  // The four bytes are the raw backslash, quote, 4 and 1. ASSERT, because the next line reads four
  // bytes from the buffer.
  ASSERT_EQ(other->ReadHexData(data, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), 4), R"(\'41)");
  other->ReadText();
  EXPECT_EQ(other->tokenId_, kTokenText);
  // The length comes from textLength_, so the check does not rely on a NUL after the token. The
  // run is just "x", since the closing brace ends it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(other->tokenBuffer_.Data()), other->textLength_), "x");
}

}  // namespace
