// The control-word table and the sorted-name searches: the table's order and the ids the reader
// and writer rely on, the exact probing, and each search on hits, misses, prefixes and folding.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/control_words.h"
#include "common/sorted_search.h"

namespace {

std::string Printable(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += (*s < 0x80) ? static_cast<char>(*s) : '?';
  return out;
}

TEST(ControlWordTable, IsStrictlyAscendingPrintableAscii) {
  ASSERT_EQ(kControlWordCount, 609);
  ASSERT_EQ(sizeof(ControlWordTable) / sizeof(ControlWordTable[0]), 609u);
  for (int i = 0; i < kControlWordCount; ++i) {
    const char* w = ControlWordTable[i];
    ASSERT_NE(w, nullptr) << i;
    ASSERT_GT(std::strlen(w), 0u) << i;
    for (const char* p = w; *p; ++p) EXPECT_TRUE(*p >= 0x21 && *p <= 0x7E) << i;
    // strcmp orders by unsigned bytes, a prefix before the longer word: the table's own order.
    if (i > 0) {
      EXPECT_LT(std::strcmp(ControlWordTable[i - 1], w), 0) << i << " " << w;
    }
  }
}

TEST(ControlWordTable, IdsOtherCodeReliesOn) {
  struct Case {
    uint16_t id;
    int number;
    const char* word;
  } cases[] = {
      {kCwSymAsterisk, 0, "*"},       {kCwSymHyphen, 1, "-"},        {kCwSymBackslash, 2, "\\"},
      {kCwSymUnderscore, 3, "_"},     {kCwB, 10, "b"},               {kCwBin, 24, "bin"},
      {kCwCs, 119, "cs"},             {kCwDibitmap, 125, "dibitmap"}, {kCwDo, 127, "do"},
      {kCwDs, 163, "ds"},             {kCwEmfblip, 165, "emfblip"},  {kCwHeader, 223, "header"},
      {kCwJpegblip, 239, "jpegblip"}, {kCwMacpict, 279, "macpict"},  {kCwObject, 299, "object"},
      {kCwObjemb, 300, "objemb"},     {kCwPar, 316, "par"},          {kCwPard, 317, "pard"},
      {kCwPichGoal, 365, "pichGoal"}, {kCwPichgoal, 366, "pichgoal"}, {kCwPmmetafile, 375, "pmmetafile"},
      {kCwPngblip, 401, "pngblip"},   {kCwQvChartVersion, 454, "qvChartVersion"},
      {kCwQvoptions, 474, "qvoptions"}, {kCwS, 483, "s"},           {kCwShptxt, 516, "shptxt"},
      {kCwU, 583, "u"},               {kCwUc, 584, "uc"},            {kCwWbitmap, 593, "wbitmap"},
      {kCwWmetafile, 599, "wmetafile"}, {kCwSymOpenBrace, 606, "{"}, {kCwSymCloseBrace, 607, "}"},
      {kCwSymTilde, 608, "~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.id, c.number) << c.word;
    EXPECT_STREQ(ControlWordTable[c.number], c.word);
  }
}

TEST(ControlWordTable, HostWordsAreExactlyIds454To474) {
  for (int i = 0; i < kControlWordCount; ++i)
    EXPECT_EQ(std::strncmp(ControlWordTable[i], "qv", 2) == 0, i >= 454 && i <= 474) << i << " " << ControlWordTable[i];
}

TEST(FindControlWord, FindsEveryWordAtItsId) {
  for (int i = 0; i < kControlWordCount; ++i) EXPECT_EQ(FindControlWord(ControlWordTable[i]), i) << ControlWordTable[i];
}

TEST(FindControlWord, Cases) {
  struct Case {
    const char* key;
    int32_t expected;
  } cases[] = {
      {"pard", kCwPard},
      {"par", kCwPar},
      {"pa", -1},          // prefix of several words
      {"pardx", -1},       // longer than a word
      {"pardd", -1},
      {"b", kCwB},         // not "background"
      {"ba", -1},
      {"backgroun", -1},
      {"PAR", -1},         // case matters
      {"qvObject", kCwQvObject},
      {"qvobject", -1},
      {"*", kCwSymAsterisk},
      {"-", kCwSymHyphen},
      {"\\", kCwSymBackslash},
      {"_", kCwSymUnderscore},
      {"{", kCwSymOpenBrace},
      {"}", kCwSymCloseBrace},
      {"~", kCwSymTilde},
      {"|", -1},           // between "{" and "}"
      {"!", -1},           // below the first entry
      {"zzz", -1},         // above every word, below "{"
      {"\x7F", -1},        // above the last entry
      {"", -1},
      {"\xE9", -1},        // signed: below every entry
      {"par\xE9", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindControlWord(c.key), c.expected) << '"' << c.key << '"';
}

TEST(FindControlWord, ReadsTheKeyInPlaceAndGuardsEmptyTables) {
  // The reader's token buffer: the word is terminated in place, the bytes after it are not read.
  char buffer[] = {'p', 'a', 'r', 'd', '\0', 'x', 'y'};
  EXPECT_EQ(FindControlWord(buffer), kCwPard);

  const char* one[] = {"par"};
  EXPECT_EQ(FindControlWord("par", one, 1), 0);
  EXPECT_EQ(FindControlWord("pa", one, 1), -1);
  EXPECT_EQ(FindControlWord("pard", one, 1), -1);
  EXPECT_EQ(FindControlWord("par", one, 0), -1);  // never probes an empty table
  EXPECT_EQ(FindControlWord(nullptr), -1);
}

// The probing itself: low = -1, high = count, middle truncated, until the bounds are adjacent.
TEST(SortedSearch, ProbesInTheFixedOrder) {
  struct Case {
    int32_t count;
    int32_t target;  // the index that compares equal; -2 below every entry, count above
    std::vector<int32_t> probes;
    int32_t expected;
  } cases[] = {
      {1, 0, {0}, 0},
      {1, -2, {0}, -1},
      {1, 1, {0}, -1},
      {2, -2, {0}, -1},
      {2, 2, {0, 1}, -1},
      {4, 4, {1, 2, 3}, -1},
      {4, -2, {1, 0}, -1},
      {4, 3, {1, 2, 3}, 3},
      {609, 304, {304}, 304},
      {609, 0, {304, 151, 75, 37, 18, 8, 3, 1, 0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> probes;
    int32_t got = SortedSearch(c.count, [&](int32_t i) {
      probes.push_back(i);
      if (c.target == -2) return -1;
      return c.target < i ? -1 : (c.target > i ? 1 : 0);
    });
    EXPECT_EQ(got, c.expected) << c.count << " " << c.target;
    EXPECT_EQ(probes, c.probes) << c.count << " " << c.target;
  }
  int calls = 0;
  EXPECT_EQ(SortedSearch(0, [&](int32_t) { return ++calls, 0; }), -1);
  EXPECT_EQ(calls, 0);
}

TEST(SortedSearch, ControlWordMissesTakeAtMostTenProbes) {
  for (int32_t target = -1; target <= kControlWordCount; ++target) {
    for (int side : {-1, 1}) {  // a key just below or just above the word at target
      int probes = 0;
      SortedSearch(kControlWordCount, [&](int32_t i) {
        ++probes;
        return i > target || (i == target && side < 0) ? -1 : 1;
      });
      EXPECT_LE(probes, 10) << target;
    }
  }
}

struct WideCase {
  const char16_t* key;
  int32_t expected;
};

const char16_t* const kNames[] = {u"ADDIN", u"DATE", u"HYPERLINK", u"PAGE", u"PAGEREF", u"TOC"};

TEST(FindWString, Cases) {
  const WideCase cases[] = {
      {u"ADDIN", 0}, {u"PAGE", 3}, {u"PAGEREF", 4}, {u"TOC", 5}, {u"PAG", -1}, {u"PAGEREFX", -1},
      {u"page", -1}, {u"", -1},    {u"ZZZ", -1},    {u"A", -1},  {u"\u00C4", -1},
  };
  for (const WideCase& c : cases) EXPECT_EQ(FindWString(c.key, kNames, 6), c.expected) << Printable(c.key);

  // Code units compare unsigned: a unit above 0x7FFF sorts last, not first.
  const char16_t* const wide[] = {u"Z", u"\u00C4", u"\uFF21"};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(FindWString(wide[i], wide, 3), i);
  EXPECT_EQ(FindWString(u"\uFF21", kNames, 0), -1);
  EXPECT_EQ(FindWString(nullptr, kNames, 6), -1);
}

TEST(FindWStringN, OnlyAnEntryOfTheKeysLengthMatches) {
  const char16_t text[] = u"PAGEREF x";
  EXPECT_EQ(FindWStringN(text, 4, kNames, 6), 3);   // "PAGE", not "PAGEREF"
  EXPECT_EQ(FindWStringN(text, 7, kNames, 6), 4);
  EXPECT_EQ(FindWStringN(text, 3, kNames, 6), -1);
  EXPECT_EQ(FindWStringN(text, 8, kNames, 6), -1);  // "PAGEREF "
  EXPECT_EQ(FindWStringN(text, 0, kNames, 6), -1);

  // Exactly the key's units are read: no terminator follows them.
  const std::array<char16_t, 3> toc = {u'T', u'O', u'C'};
  EXPECT_EQ(FindWStringN(toc.data(), toc.size(), kNames, 6), 5);

  // A NUL inside the counted key is a unit of the key, which no terminated entry can equal.
  const char16_t withNul[] = {u'P', u'A', u'G', u'E', u'\0', u'X'};
  EXPECT_EQ(FindWStringN(withNul, 6, kNames, 6), -1);
  EXPECT_EQ(FindWStringN(withNul, 5, kNames, 6), -1);

  const char16_t* const withEmpty[] = {u"", u"a"};
  EXPECT_EQ(FindWStringN(text, 0, withEmpty, 2), 0);
  EXPECT_EQ(FindWStringN(nullptr, 0, withEmpty, 2), 0);
}

struct EntityRec {
  const char16_t* name;
  uint16_t character;
};
const EntityRec kEntities[] = {{u"amp", u'&'}, {u"apos", u'\''}, {u"gt", u'>'},
                               {u"lt", u'<'},  {u"nbsp", 0xA0},  {u"quot", u'"'}};

// A wider record, so the stride is really taken from the record size.
struct CaseRec {
  const char16_t* name;
  uint32_t value;
  uint64_t pad;
};
const CaseRec kCaseNames[] = {
    {u"First capital", 0, 0}, {u"Lowercase", 1, 0}, {u"Title case", 2, 0}, {u"Uppercase", 3, 0}};

TEST(FindWStringInRecords, Cases) {
  const WideCase cases[] = {{u"amp", 0}, {u"lt", 3},  {u"quot", 5}, {u"l", -1},
                            {u"ltx", -1}, {u"AMP", -1}, {u"", -1},  {u"zzz", -1}};
  for (const WideCase& c : cases) {
    EXPECT_EQ(FindWStringInRecords(c.key, kEntities, 6), c.expected) << Printable(c.key);
    EXPECT_EQ(FindWStringInRecords(c.key, kEntities, sizeof(EntityRec), 6), c.expected) << Printable(c.key);
  }
  EXPECT_EQ(FindWStringInRecords(u"Title case", kCaseNames, 4), 2);
  EXPECT_EQ(FindWStringInRecords(u"Uppercase", kCaseNames, 4), 3);
  EXPECT_EQ(FindWStringInRecords(u"title case", kCaseNames, 4), -1);
  EXPECT_EQ(FindWStringInRecords(u"amp", kEntities, 2, 6), -1);  // a stride smaller than the name pointer
}

TEST(FindWStringIndexed, AnswersThePositionInTheUnsortedArray) {
  const char16_t* const strings[] = {u"PAGE", u"=", u"TOC", u"ADDIN"};
  const uint32_t index[] = {1, 3, 0, 2};  // "=" "ADDIN" "PAGE" "TOC"
  const WideCase cases[] = {{u"PAGE", 0}, {u"=", 1},   {u"TOC", 2},   {u"ADDIN", 3},
                            {u"TO", -1},  {u"toc", -1}, {u"", -1},     {u"PAGEX", -1}};
  for (const WideCase& c : cases)
    EXPECT_EQ(FindWStringIndexed(c.key, strings, index, 4), c.expected) << Printable(c.key);

  const uint32_t one[] = {2};
  EXPECT_EQ(FindWStringIndexed(u"TOC", strings, one, 1), 2);
  EXPECT_EQ(FindWStringIndexed(u"PAGE", strings, one, 1), -1);
}

TEST(FindWStringNoCase, FoldsOnlyAToZOnBothSides) {
  // Sorted with the folding: raw order would put "Mixed" first.
  const char16_t* const table[] = {u"alpha", u"Mixed", u"zeta", u"\u00FCber"};
  const WideCase cases[] = {
      {u"alpha", 0}, {u"ALPHA", 0}, {u"Alpha", 0}, {u"mixed", 1}, {u"MIXED", 1}, {u"ZETA", 2},
      {u"Zeta", 2},  {u"\u00FCBER", 3},            // the letters fold, the u-umlaut is itself
      {u"\u00DCBER", -1},                          // capital U-umlaut is not folded
      {u"alph", -1}, {u"alphas", -1}, {u"", -1},
  };
  for (const WideCase& c : cases) EXPECT_EQ(FindWStringNoCase(c.key, table, 4), c.expected) << Printable(c.key);

  // The units just outside A..Z are not folded: "@" is not "`", "[" is not "{".
  const char16_t* const outside[] = {u"`", u"{"};
  EXPECT_EQ(FindWStringNoCase(u"@", outside, 2), -1);
  EXPECT_EQ(FindWStringNoCase(u"[", outside, 2), -1);
  EXPECT_EQ(FindWStringNoCase(u"{", outside, 2), 1);
}

TEST(FindWStringInRecordsNoCase, Cases) {
  const WideCase cases[] = {{u"AMP", 0}, {u"Nbsp", 4}, {u"QUOT", 5}, {u"gt", 2}, {u"G", -1}, {u"NBSPX", -1}};
  for (const WideCase& c : cases)
    EXPECT_EQ(FindWStringInRecordsNoCase(c.key, kEntities, 6), c.expected) << Printable(c.key);
  EXPECT_EQ(FindWStringInRecordsNoCase(u"UPPERCASE", kCaseNames, 4), 3);
  EXPECT_EQ(FindWStringInRecordsNoCase(u"first CAPITAL", kCaseNames, 4), 0);
}

TEST(SortedNameSearches, OneEntryTablesProbeThatEntry) {
  const char16_t* const one[] = {u"mid"};
  const EntityRec oneRec[] = {{u"mid", 0}};
  const uint32_t index[] = {0};
  for (const char16_t* key : {u"mid", u"MID", u"a", u"z", u"mi", u"midd"}) {
    const bool exact = std::u16string(key) == u"mid";
    const bool folded = exact || std::u16string(key) == u"MID";
    EXPECT_EQ(FindWString(key, one, 1), exact ? 0 : -1) << Printable(key);
    EXPECT_EQ(FindWStringN(key, std::char_traits<char16_t>::length(key), one, 1), exact ? 0 : -1) << Printable(key);
    EXPECT_EQ(FindWStringInRecords(key, oneRec, 1), exact ? 0 : -1) << Printable(key);
    EXPECT_EQ(FindWStringIndexed(key, one, index, 1), exact ? 0 : -1) << Printable(key);
    EXPECT_EQ(FindWStringNoCase(key, one, 1), folded ? 0 : -1) << Printable(key);
    EXPECT_EQ(FindWStringInRecordsNoCase(key, oneRec, 1), folded ? 0 : -1) << Printable(key);
    // An empty table is never probed.
    EXPECT_EQ(FindWString(key, one, 0), -1);
    EXPECT_EQ(FindWStringN(key, 3, one, 0), -1);
    EXPECT_EQ(FindWStringInRecords(key, oneRec, 0), -1);
    EXPECT_EQ(FindWStringIndexed(key, one, index, 0), -1);
    EXPECT_EQ(FindWStringNoCase(key, one, 0), -1);
    EXPECT_EQ(FindWStringInRecordsNoCase(key, oneRec, 0), -1);
  }
}

}  // namespace
