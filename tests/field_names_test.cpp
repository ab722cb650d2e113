// Word's field vocabulary: the transcribed tables against their stated figures, and the lookups over them.
#include <gtest/gtest.h>

#include <string>

#include "common/field_names.h"
#include "common/sorted_search.h"

namespace {

// Checks the static name tables in two ways: their structure, meaning order, ranges and unique
// entries, and then the lookups that depend on it. U turns a table name into a string, so that
// comparisons go by content and not by address, and reads null as empty. Strict order is tested by
// comparing neighbours, and the alias tests follow a found row through its target, an index into
// the table of number formats.
std::u16string U(const char16_t* s) { return s == nullptr ? std::u16string() : std::u16string(s); }

// Turns A to Z into lower case by adding 32, so A (65) becomes a (97). Letters outside ASCII, such
// as the umlauts, stay as they are.
char16_t FoldUpper(char16_t u) { return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u; }
std::u16string Folded(const char16_t* s) {
  std::u16string out = U(s);
  for (auto& u : out) u = FoldUpper(u);
  return out;
}

// Neighbours suffice, since the order carries over from pair to pair, and the strict comparison
// also rejects duplicates. The order is that of UTF-16 code units, so upper-case ASCII comes
// before lower case and umlauts come after both.
template <class Rec, int32_t N>
void ExpectStrictlySorted(const Rec (&table)[N], const char* what) {
  for (int32_t i = 1; i < N; ++i) EXPECT_LT(U(table[i - 1].name), U(table[i].name)) << what << " at " << i;
}

TEST(FieldNames, FieldTableHasItsNamesAndIndexIsSorted) {
  // Code 0 has to stay without a name, because GetFieldCode returns 0 for a name it does not find.
  for (int code : {0, 1, 2, 76}) EXPECT_EQ(FieldNameTable[code], nullptr) << code;
  int named = 0;
  for (int code = 0; code < kFieldNameCount; ++code) named += FieldNameTable[code] != nullptr;
  EXPECT_EQ(named, 98);
  EXPECT_EQ(U(FieldNameTable[3]), u"REF");
  EXPECT_EQ(U(FieldNameTable[34]), u"=");
  EXPECT_EQ(U(FieldNameTable[75]), u"MERGESEQ");
  EXPECT_EQ(U(FieldNameTable[77]), u"PRIVATE");
  EXPECT_EQ(U(FieldNameTable[101]), u"SDTROW");

  // Marks the codes already met, so that the index cannot list one twice. The two ASSERTs come
  // first because code is then used as a subscript and its name is read.
  bool seen[kFieldNameCount] = {};
  for (int32_t i = 0; i < kNamedFieldCount; ++i) {
    const uint32_t code = FieldNameIndex[i];
    ASSERT_LT(code, uint32_t(kFieldNameCount));
    ASSERT_NE(FieldNameTable[code], nullptr) << code;
    EXPECT_FALSE(seen[code]) << code;
    seen[code] = true;
    if (i > 0) {
      EXPECT_LT(U(FieldNameTable[FieldNameIndex[i - 1]]), U(FieldNameTable[code])) << i;
    }
  }
  // The equals sign (0x3D) sorts before A (0x41), which puts the formula field in front of all the
  // letters.
  EXPECT_EQ(U(FieldNameTable[FieldNameIndex[0]]), u"=");
  EXPECT_EQ(U(FieldNameTable[FieldNameIndex[1]]), u"ADDIN");
  EXPECT_EQ(U(FieldNameTable[FieldNameIndex[2]]), u"ADDRESSBLOCK");
  EXPECT_EQ(U(FieldNameTable[FieldNameIndex[kNamedFieldCount - 1]]), u"XE");
}

TEST(FieldNames, GetFieldCodeIsExactAndCaseSensitive) {
  // A prefix such as RE, a longer word such as REFX and a trailing blank all give 0, and so do
  // null and the empty string. Trimming and upper-casing are therefore up to the caller.
  struct Case {
    const char16_t* name;
    int32_t code;
  } cases[] = {
      {u"HYPERLINK", 88}, {u"=", 34},       {u"hyperlink", 0}, {u"", 0},         {nullptr, 0},
      {u"XE", 4},         {u"ADDIN", 81},   {u"REF", 3},       {u"REFX", 0},     {u"RE", 0},
      {u"SDTROW", 101},   {u"FORMTEXT", 70}, {u"FORMCHECKBOX", 71}, {u"FORMDROPDOWN", 83}, {u"HYPERLINK ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFieldCode(c.name), c.code) << std::string(U(c.name).begin(), U(c.name).end());
  EXPECT_EQ(GetFieldCode(FWString(u"PAGE")), 33);
  // All six characters count. A comparison that stopped at the NUL would take this for PAGE and
  // return 33.
  EXPECT_EQ(GetFieldCode(FWString(u"PAGE\0X", 6)), 0);
  // Every named code is found by its own name.
  for (int code = 0; code < kFieldNameCount; ++code)
    if (FieldNameTable[code] != nullptr) {
      EXPECT_EQ(GetFieldCode(FieldNameTable[code]), code);
    }
}

TEST(FieldNames, FormatSwitchTablesAreSortedAndTargetsExist) {
  ExpectStrictlySorted(NumberFormatNameTable, "number formats");
  ExpectStrictlySorted(FormatSwitchCaseAliasTable, "case aliases");
  ExpectStrictlySorted(FormatSwitchAliasTable, "aliases");
  // Alias rows point into this table by position, so a row put in or taken out moves the targets
  // behind it as well as the indexes checked here.
  EXPECT_EQ(U(NumberFormatNameTable[0].name), u"AIUEO");
  EXPECT_EQ(NumberFormatNameTable[0].formatId, 20u);
  EXPECT_EQ(U(NumberFormatNameTable[4].name), u"Arabic");
  EXPECT_EQ(NumberFormatNameTable[4].formatId, 0u);
  EXPECT_EQ(NumberFormatNameTable[39].formatId, kNotNumberFormat);  // MERGEFORMAT
  EXPECT_EQ(U(NumberFormatNameTable[53].name), u"roman");
  for (const auto& a : FormatSwitchCaseAliasTable) EXPECT_LT(a.target, uint32_t(kNumberFormatNameCount));
  for (const auto& a : FormatSwitchAliasTable) {
    EXPECT_LT(a.target, uint32_t(kNumberFormatNameCount));
    // The check covers a to z alone, so the sharp s in the German alias for Upper passes.
    for (const char16_t* p = a.name; *p; ++p) EXPECT_FALSE(*p >= u'a' && *p <= u'z') << "upper-case only";
  }
}

TEST(FieldNames, AliasesLeadToTheirFormats) {
  // In the case table the spelling picks the format: alphabetisch leads to alphabetic,
  // ALPHABETISCH to ALPHABETIC. The second table holds one upper-case spelling per alias.
  struct Case {
    const char16_t* name;
    bool caseTable;
    const char16_t* target;
  } cases[] = {
      {u"alphabetisch", true, u"alphabetic"},   {u"aLPHABETISCH", true, u"alphabetic"},
      {u"ALPHABETISCH", true, u"ALPHABETIC"},   {u"r\u00f6misch", true, u"roman"},
      {u"R\u00d6MISCH", true, u"Roman"},        {u"ARABISCH", true, u"Arabic"},
      {u"ALLEINITIAL", false, u"Caps"},         {u"INITIAL", false, u"Caps"},
      {u"GRO\u00dfSCHRIFT", false, u"Upper"},   {u"W\u00c4HRUNGSTEXT", false, u"DollarText"},
      {u"ZEICHENFORMAT", false, u"CHARFORMAT"}, {u"COMFORMATO", false, u"MERGEFORMAT"},
  };
  for (const auto& c : cases) {
    const auto* table = c.caseTable ? FormatSwitchCaseAliasTable : FormatSwitchAliasTable;
    // The array size is lost once the table is a pointer, so the count has to be chosen by the
    // same flag.
    const int32_t count = c.caseTable ? kFormatSwitchCaseAliasCount : kFormatSwitchAliasCount;
    const int32_t i = FindWStringInRecords(c.name, table, count);
    ASSERT_GE(i, 0) << std::string(U(c.name).begin(), U(c.name).end());
    EXPECT_EQ(U(NumberFormatNameTable[table[i].target].name), U(c.target));
  }
  // A mixed spelling that is not listed is not found, and neither is a canonical name such as
  // Caps, so these tables cannot replace a search of the format names themselves.
  EXPECT_LT(FindWStringInRecords(u"Alphabetisch", FormatSwitchCaseAliasTable, kFormatSwitchCaseAliasCount), 0);
  EXPECT_LT(FindWStringInRecords(u"Caps", FormatSwitchAliasTable, kFormatSwitchAliasCount), 0);
}

TEST(FieldNames, CaseAndEntityTables) {
  const char16_t* canonical[] = {u"First capital", u"Lowercase", u"Title case", u"Uppercase"};
  for (int i = 0; i < kTextCaseNameCount; ++i) EXPECT_EQ(U(TextCaseNames[i]), canonical[i]);
  // One table serves the exact and the folded search, so it must be sorted both ways.
  ExpectStrictlySorted(TextCaseNameTable, "case names");
  // The two orders can differ: AC sorts before Ab exactly, but after it once folded. Strict order
  // here also means that no two entries differ in ASCII case alone.
  for (int32_t i = 1; i < kTextCaseNameTableCount; ++i)
    EXPECT_LT(Folded(TextCaseNameTable[i - 1].name), Folded(TextCaseNameTable[i].name)) << i;
  for (const auto& e : TextCaseNameTable) ASSERT_LT(e.caseValue, uint32_t(kTextCaseNameCount));
  // The English entries share the canonical text.
  for (int i = 0; i < kTextCaseNameCount; ++i) {
    const int32_t at = FindWStringInRecords(TextCaseNames[i], TextCaseNameTable, kTextCaseNameTableCount);
    ASSERT_GE(at, 0);
    // This compares addresses, not text: the entry has to use the very string of TextCaseNames.
    EXPECT_EQ(TextCaseNameTable[at].name, TextCaseNames[i]);
    EXPECT_EQ(TextCaseNameTable[at].caseValue, uint32_t(i));
  }
  // The spelling is all upper case and is found by the folded search; 3 is the position of
  // Uppercase in TextCaseNames.
  const int32_t gross = FindWStringInRecordsNoCase(u"GROSSBUCHSTABEN", TextCaseNameTable, kTextCaseNameTableCount);
  ASSERT_GE(gross, 0);
  EXPECT_EQ(TextCaseNameTable[gross].caseValue, 3u);

  ExpectStrictlySorted(XmlEntityTable, "entities");
  struct Entity {
    const char16_t* name;
    char16_t character;
  } entities[] = {{u"amp", u'&'}, {u"apos", u'\''}, {u"gt", u'>'}, {u"lt", u'<'}, {u"nbsp", u'\u00a0'}, {u"quot", u'"'}};
  for (const auto& e : entities) {
    const int32_t i = FindWStringInRecords(e.name, XmlEntityTable, kXmlEntityCount);
    ASSERT_GE(i, 0);
    EXPECT_EQ(XmlEntityTable[i].character, e.character);
  }
  EXPECT_LT(FindWStringInRecords(u"AMP", XmlEntityTable, kXmlEntityCount), 0);
}

}  // namespace
