// Field instructions on import: which fields stay Word fields and the items of their data, the
// host's list of kept names, merge mode, and the helpers of format switches, bookmark names and
// field arguments.
#include <gtest/gtest.h>

#include <string>

#include "reader/content/field_instruction.h"
#include "rtffilter/rtffilter.h"
#include "tests/field_test_import.h"

namespace {

// Checks how an instruction is cut into a kept field's data, and which fields are kept at all.
// CheckField puts one instruction with the result r between x and y, imports it and compares the
// text and the records, so xry means that the result stayed and xy that it was dropped. The last
// two tests call the helpers directly, without an import.
constexpr uint32_t kKeep = RTF_OPT_KEEP_WORD_FIELDS;
constexpr uint32_t kMerge = RTF_OPT_MERGE_FIELDS;
const std::string kHead = R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0 )";

struct FieldCase {
  const char* instruction;
  uint32_t bits;
  const char* text;
  const char* records;
};

// A null names means that the host gives no list of kept fields. A failed ASSERT leaves this
// helper alone, so the caller's loop goes on with its next case.
void CheckField(const FieldCase& c, const char16_t* names = nullptr) {
  SCOPED_TRACE(c.instruction);
  const std::string rtf = kHead + "x{\\field{\\*\\fldinst " + c.instruction + "}{\\fldrslt r}}y\\par}";
  const fieldtest::Imported im = fieldtest::Import(rtf, c.bits, names);
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  EXPECT_EQ(fieldtest::Text(im.doc.blocks[0]), c.text);
  EXPECT_EQ(fieldtest::Records(im.doc.blocks[0]), c.records);
}

TEST(FieldInstructions, KeptFieldsCarryTheirNameArgumentsAndSwitches) {
  // The name is stored in upper case and a format name in its table spelling: \* ARABIC becomes \*
  // Arabic. A picture switch without its argument is left out, so DATE \@ keeps just DATE. An
  // unknown first word counts as the bookmark of a REF, and with both option bits set MERGEFIELD
  // stays type 7 instead of 8.
  const FieldCase cases[] = {
      {R"(REF bm \\h)", kKeep, "xry|", R"(1:7:0:REF|bm|\h)"},
      {R"(SEQ Figure \\* ARABIC \\s 1)", kKeep, "xry|", R"(1:7:0:SEQ|Figure|\* Arabic|\s 1)"},
      {R"(DATE \\@)", kKeep, "xry|", "1:7:0:DATE"},
      {R"(DATE \\@ "d.M.yyyy" \\* MERGEFORMAT)", kKeep, "xry|", R"(1:7:0:DATE|\@ "d.M.yyyy"|\* MERGEFORMAT)"},
      {R"(  ref "a b"  bm)", kKeep, "xry|", R"(1:7:0:REF|"a b"|bm)"},
      {"MyBookmark", kKeep, "xry|", "1:7:0:REF|MyBookmark"},
      {"NUMPAGES", kKeep, "xry|", "1:7:0:NUMPAGES"},
      // Page numbers never stay Word fields; in the body their result is dropped.
      {R"(PAGE \\* roman)", kKeep, "xy|", ""},
      {"", kKeep, "xy|", ""},
      {"REF bm", 0, "xry|", ""},
      // Merge mode: a name the table does not know, and MERGEFIELD, become text fields.
      {"MyBookmark", kMerge, "xry|", "1:8:0:MyBookmark"},
      {"MERGEFIELD  Name ", kMerge, "xry|", "1:8:0:Name"},
      {"MERGEFIELD Name", kMerge | kKeep, "xry|", "1:7:0:MERGEFIELD|Name"},
  };
  for (const FieldCase& c : cases) CheckField(c);
}

TEST(FieldInstructions, TheHostsNameListDecidesWhatIsKept) {
  // Names are parted by NULs, and the literal's own terminator after the last \0 gives a second
  // NUL at the end. The blanks and lower case of the first entry do not stop it from matching
  // NUMPAGES, while PRIVATE is not kept even when listed.
  const char16_t names[] = u"  numpages \0PRIVATE\0SDTRUN\0REF\0";
  const FieldCase cases[] = {
      {"REF bm", kKeep, "xry|", "1:7:0:REF|bm"},
      {"NUMPAGES", kKeep, "xry|", "1:7:0:NUMPAGES"},
      {"PRIVATE x", kKeep, "xry|", ""},
      {"DATE", kKeep, "xry|", ""},
  };
  for (const FieldCase& c : cases) CheckField(c, names);

  // In a header NUMPAGES is a page count unless the list names it.
  const std::string rtf = kHead + R"({\header {\field{\*\fldinst NUMPAGES}{\fldrslt 9}}\par}b\par})";
  const char16_t withoutNumPages[] = u"REF\0";
  for (const char16_t* list : {names, withoutNumPages}) {
    const fieldtest::Imported im = fieldtest::Import(rtf, kKeep, list);
    ASSERT_EQ(im.result, 0);
    ASSERT_EQ(im.doc.sections.size(), 1u);
    ASSERT_EQ(im.doc.sections[0].stories.size(), 1u);
    // Comparing pointers is enough to tell which list is in use, since the loop holds the
    // addresses of these two arrays.
    EXPECT_EQ(fieldtest::Records(im.doc.sections[0].stories[0].second),
              list == names ? "1:7:0:NUMPAGES" : "1:9:196608:");
  }
}

TEST(FieldInstructions, FormatSwitchNamesAndNumberFormats) {
  const struct {
    const char16_t* arguments;
    int32_t format;
  } cases[] = {
      {u"x \\* roman", 2},      {u"x \\* ROMAN", 1},     {u"x \\* r\u00F6misch", 2},
      {u"\\* MERGEFORMAT \\* Roman", 1},                 {u"x \\* nonsense \\* Roman", 7},
      {u"x \\s 1", 7},          {u"\"a \\* roman\"", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFieldNumberFormat(FWString(c.arguments), 7), c.format);

  FWString name = u"ARABIC";
  // The name is rewritten in place when it is known; on -1 it has to stay as it was.
  EXPECT_GE(NormalizeFormatSwitchName(name), 0);
  EXPECT_EQ(name, u"Arabic");
  name = u"nonsense";
  EXPECT_EQ(NormalizeFormatSwitchName(name), -1);
  EXPECT_EQ(name, u"nonsense");
}

TEST(FieldInstructions, HiddenBookmarkNamesAndArgumentItems) {
  // The prefix counts in its exact case and needs at least one character after it, which need not
  // be a digit: _Hlt7x is hidden, _Toc is not.
  for (const char16_t* hidden : {u"_Toc12345", u"_Hlk1", u"_Ref99", u"_Hlt7x"}) EXPECT_TRUE(IsHiddenBookmarkName(hidden));
  for (const char16_t* shown : {u"_Toc", u"_toc12345", u"Toc12345", u""}) EXPECT_FALSE(IsHiddenBookmarkName(shown));

  // Items end in a NUL that belongs to the data, so the expected strings give their length: plain
  // is 5 characters plus the NUL, 6. Quoting turns a\b"c into "a\\b\"c", and text already escaped
  // like that is not escaped twice.
  const struct {
    const char16_t* text;
    bool quote;
    std::u16string item;
  } cases[] = {
      {u"plain", false, std::u16string(u"plain\0", 6)},
      {u"plain", true, std::u16string(u"\"plain\"\0", 8)},
      {u"\"quoted\"", false, std::u16string(u"\"quoted\"\0", 9)},
      {u"a\\b\"c", true, std::u16string(u"\"a\\\\b\\\"c\"\0", 10)},
      {u"a\\\\b\\\"c", true, std::u16string(u"\"a\\\\b\\\"c\"\0", 10)},
  };
  for (const auto& c : cases) {
    FWString data;
    AppendFieldArgument(data, c.text, c.quote);
    EXPECT_EQ(std::u16string(data.begin(), data.end()), c.item);
  }
  FWString number;
  AppendFieldNumber(number, 120);
  EXPECT_EQ(number, u"120");
}

}  // namespace
