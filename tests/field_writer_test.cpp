// The writer of fields: host fields in the host's own groups with their records, the copies in
// Word's form (hyperlinks, page numbers and counts, bookmarks, the raw copy), Word fields that stay
// fields, merge fields, and index and contents entries; byte for byte on host documents built by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/host_doc_builder.h"
#include "tests/support/writer_harness.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::ByteWriter;
using hostdoc::DocBuilder;
using hostdoc::ParaRunFields;
using hostdoc::RunFields;

// Character format the writer gives the text of these hand-built documents: font 0 at 24
// half-points, which is 12 points. Many expected strings are built from it, so a change in how the
// writer opens a run shows up in nearly every case.
const std::string kFormat = "\\plain\\f0\\fs24";
// Paragraph and character format at the head of a body. BodyOf strips it from the front, and the
// two-block test expects it a second time after the paragraph break.
const std::string kStart = "\\pard\\itap0\\nowidctlpar" + kFormat + " ";
// The character format is written again where the field's runs begin (before the field, which its
// text then has in effect) and where they end.
const std::string kA = "a" + kFormat;
// The blank ends the control word "fs24"; without it the text would run into the word. kA needs
// none because a brace follows there, and the cases written as plain text add their own blank.
const std::string kB = kFormat + " b";

// Units go out low byte first and no terminator is added: u"a" gives 61 00. Cases that need the
// closing zero therefore spell it out in the literal.
std::vector<uint8_t> Utf16(const std::u16string& text) { return ByteWriter().Utf16(text, false).bytes; }

// One record of a field as the tests state it. With empty data the value is what appears in the
// output, as eight hex digits; with data, the bytes appear instead, and the raw field also shows
// its value, as in "qvfielddataval7".
struct Record {
  uint8_t type;
  uint32_t value;
  std::vector<uint8_t> data;
};

// "a" + field text + "b": the middle run carries field 1 of the given kind and flags; the records
// all belong to field 1 unless an id is given.
std::vector<uint8_t> FieldBlock(const std::u16string& fieldText, uint8_t kind, const std::vector<Record>& records,
                                uint8_t flags = 0) {
  BlockBuilder block(u"a" + fieldText + u"b");
  // The positions are 16-bit, so a field text plus its two neighbours must stay below 65536 units;
  // the longest one used here has 40000.
  const uint16_t n = static_cast<uint16_t>(fieldText.size());
  block.Run(RunFields{1, 1, 1});
  // Starts count from 1. With "link", n is 4: "a" is at 1, the field covers 2 to 5 and "b" is at
  // 6. With an empty text the field run has length 0 and shares start 2 with "b", which is how
  // index and contents entries are set up.
  RunFields field{1, 2, n};
  field.fieldId = 1;
  field.fieldType = kind;
  field.fieldFlags = flags;
  block.Run(field);
  block.Run(RunFields{1, static_cast<uint16_t>(2 + n), 1});
  for (const Record& r : records) block.FieldRecord(1, r.type, r.value, r.data);
  return block.Build();
}

// The body written for one block, without its first paragraph and character formats.
std::string BodyOf(const std::vector<uint8_t>& block) {
  WriterHarness w(DocBuilder().Block(block).Build());
  EXPECT_EQ(w.Code(), 0);
  // The tables are prepared ahead of the body in each test that writes one, so keep this order
  // when adding a test.
  w.PrepareTables(false);
  w->WriteBody();
  std::string body = w.Take();
  // The prefix is removed only when it is really there. A body that starts differently stays
  // whole, and the comparison then fails with the full text in view.
  if (body.compare(0, kStart.size(), kStart) == 0) body.erase(0, kStart.size());
  return body;
}

// One byte per character, for the merge field whose name is stored as 8-bit text rather than
// UTF-16.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The literals carry the "s" suffix because their zeros are part of the data; a plain literal
// would be cut at the first one. In the page number case the value (6 << 16) | 1 is 0x00060001:
// its upper half, 6, selects "ROMAN", and the Word result is the number 1 in that form, "I", not
// the host's text "7". The link target skips the leading line breaks and takes "name", up to the
// next break.
TEST(FieldWriter, HostFieldsAndTheirWordCopies) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    std::string expected;
  } cases[] = {
      {"a hyperlink: the host's group with the text, then the HYPERLINK field with the text as its result",
       FieldBlock(u"link", 1, {{1, 0, Utf16(u"a\0"s)}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype1\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype1"
       "\\qvfieldbin\\qvfielddata \r\n61000000}{\\*\\qvfieldtext link{\\*\\qvfieldend}}"
       "{\\field{\\*\\fldinst{ HYPERLINK \"a\" }}{\\fldrslt{link}}}}" + kB},
      {"a background colour: its value as eight digits, the text plainly",
       FieldBlock(u"red", 5, {{5, 0x00FF0000, {}}}),
       kA + "{\\*\\qvfieldstart\\qvfieldtype5\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype5"
       "\\qvfielddata 00ff0000}red{\\*\\qvfieldend}" + kB},
      {"a page number with only a type-0 record goes back as a field of the host's own",
       FieldBlock(u"7", 3, {{0, 0x01020304, {}}}),
       kA + "{\\*\\qvfieldstart\\qvfieldtype0\\qvfieldflags128\\qvfielddata 01020304}7{\\*\\qvfieldend}" + kB},
      {"a kind without records, likewise",
       FieldBlock(u"7", 4, {}),
       kA + "{\\*\\qvfieldstart\\qvfieldtype0\\qvfieldflags0}7{\\*\\qvfieldend}" + kB},
      {"a kind without a meaning of its own, likewise, without its record",
       FieldBlock(u"7", 12, {{12, 5, {}}}),
       kA + "{\\*\\qvfieldstart\\qvfieldtype0\\qvfieldflags0}7{\\*\\qvfieldend}" + kB},
      {"a page number in upper-case roman",
       FieldBlock(u"7", 3, {{3, (6u << 16) | 1, {}}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype3\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype3"
       "\\qvfielddata 00060001}{\\*\\qvfieldtext 7{\\*\\qvfieldend}}"
       "{\\field{\\*\\fldinst{ PAGE \\\\* ROMAN }}{\\fldrslt{I}}}}" + kB},
      {"a page count in decimal",
       FieldBlock(u"9", 9, {{9, 3u << 16, {}}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype9\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype9"
       "\\qvfielddata 00030000}{\\*\\qvfieldtext 9{\\*\\qvfieldend}}"
       "{\\field{\\*\\fldinst{ NUMPAGES \\\\* Arabic }}{\\fldrslt{1}}}}" + kB},
      {"a raw field: its record in the start group, the later records in groups of their own, the text copied",
       FieldBlock(u"raw", 0, {{0, 7, {1, 2, 3, 4, 5}}, {6, 0, {}}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype0\\qvfieldflags128\\qvfielddataval7\\qvfielddata \r\n"
       "0102030405}{\\*\\qvfielddatadef\\qvfielddatatype6\\qvfielddata 00000000}"
       "{\\*\\qvfieldtext raw{\\*\\qvfieldend}}raw}" + kB},
      {"a link target: the bookmark pair around the text, named by the first line of the data",
       FieldBlock(u"here", 4, {{4, 0, Utf16(u"\n\nname\nmore\0"s)}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype4\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype4"
       "\\qvfielddata \r\n0a000a006e0061006d0065000a006d006f00720065000000}{\\*\\qvfieldtext here{\\*\\qvfieldend}}"
       "{\\*\\bkmkstart name}here{\\*\\bkmkend name}}" + kB},
      {"a hyperlink with an anchor",
       FieldBlock(u"t", 1, {{1, 0, Utf16(u"x#top\0"s)}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype1\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype1"
       "\\qvfielddata \r\n7800230074006f0070000000}{\\*\\qvfieldtext t{\\*\\qvfieldend}}"
       "{\\field{\\*\\fldinst{ HYPERLINK \"x\" \\\\l \"top\"}}{\\fldrslt{t}}}}" + kB},
      {"an anchor link: the switch alone",
       FieldBlock(u"t", 2, {{2, 0, Utf16(u"top\0"s)}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype2\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype2"
       "\\qvfielddata \r\n74006f0070000000}{\\*\\qvfieldtext t{\\*\\qvfieldend}}"
       "{\\field{\\*\\fldinst{ HYPERLINK \\\\l \"top\"}}{\\fldrslt{t}}}}" + kB},
      {"a hyperlink of one character writes no Word copy",
       FieldBlock(u"t", 1, {{1, 0, Utf16(u"a")}}),
       kA + "{\\qvfielddef{\\*\\qvfieldstart\\qvfieldtype1\\qvfieldflags0}{\\*\\qvfielddatadef\\qvfielddatatype1"
       "\\qvfieldbin\\qvfielddata \r\n6100}{\\*\\qvfieldtext t{\\*\\qvfieldend}}}" + kB},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyOf(c.block), c.expected) << c.what;
}

// One backslash of the target becomes four in the output: it is doubled for the field instruction,
// and each of the two is then escaped for RTF. The C++ literal doubles them once more, hence eight
// in the source.
TEST(FieldWriter, HyperlinkTargetBackslashesAreDoubledInTheInstruction) {
  using namespace std::string_literals;
  const std::string body = BodyOf(FieldBlock(u"t", 1, {{1, 0, Utf16(u"c:\\d\\e.doc\0"s)}}));
  EXPECT_NE(body.find("{\\field{\\*\\fldinst{ HYPERLINK \"c:\\\\\\\\d\\\\\\\\e.doc\" }}{\\fldrslt{t}}}"),
            std::string::npos)
      << body;
}

// The data of kind 7 is a list of items, each ended by a zero, with an empty item closing the
// list. Switches become control words: in "Cx" the letter C goes out as its code, "xef67", and the
// "x" follows as text; level 2 becomes "tcl2". In the item ending in a tab, the first blank ends
// "tab" and the second is the one before the braces. A backslash is written as an escaped pair in
// the entry itself but as \'5c in the "see" text.
TEST(FieldWriter, WordFieldsMergeFieldsAndEntries) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<uint8_t> data;
    // Empty for index and contents entries, whose words come from the record and not from the text
    // of the run.
    std::u16string text;
    std::string expected;
  } cases[] = {
      {"a Word field: its items after one blank each", 7, Utf16(u"REF\0bm\0\\h\0\0"s), u"x",
       kA + "{\\field{\\*\\fldinst{ REF bm \\\\h }}{\\fldrslt{x}}}" + kB},
      {"a name the table does not know is written all the same", 7, Utf16(u"MYFIELD\0x\0\0"s), u"x",
       kA + "{\\field{\\*\\fldinst{ MYFIELD x }}{\\fldrslt{x}}}" + kB},
      {"an instruction ending in a control word keeps its blank before the braces", 7, Utf16(u"SET\0x\t\0\0"s),
       u"v", kA + "{\\field{\\*\\fldinst{ SET x\\tab  }}{\\fldrslt{v}}}" + kB},
      {"EMBED is not written as a field", 7, Utf16(u"EMBED\0x\0\0"s), u"x", kA + " x" + kB},
      {"a record without data is not either", 7, {}, u"x", kA + " x" + kB},
      {"a merge field in UTF-16", 8, Utf16(u"Name\0\0"s), u"x",
       kA + "{\\field\\fldlock{\\*\\fldinst {Name}}{\\fldrslt{x}}}" + kB},
      {"a merge field in 8-bit text", 8, Bytes("Nam"), u"x",
       kA + "{\\field\\fldlock{\\*\\fldinst {Nam}}{\\fldrslt{x}}}" + kB},
      {"an index entry in bold", 7, Utf16(u"XE\0\"entry\"\0\\b\0\0"s), u"", kA + "{\\v{\\xe\\bxe entry}}" + kB},
      {"an index entry with every switch", 7,
       Utf16(u"XE\0 \"e\" \0\\f \"Cx\"\0\\i\0\\t \"see x\"\0\\r \"bm\"\0\\y \"yo\"\0\\q z\0\0"s), u"",
       kA + "{\\v{\\xe\\ixe e{\\txe see x}{\\rxe bm}{\\*\\pxe yo}\\xef67 x}}" + kB},
      {"quoted items lose the backslashes that stand before a backslash or a quote", 7,
       Utf16(u"XE\0\"a\\\\b\\\"c\"\0\\t \"x\\\\y\"\0\0"s), u"",
       kA + "{\\v{\\xe a\\\\b\"c{\\txe x\\'5cy}}}" + kB},
      {"an index entry whose first item is a switch writes nothing", 7, Utf16(u"XE\0\\b\0\0"s), u"", kA + kB},
      {"a contents entry with type and level", 7, Utf16(u"TC\0\"Head\"\0\\f \"C\"\0\\l 2\0\0"s), u"",
       kA + "{\\v{\\tc\\tcl2 Head\\tcf67}}" + kB},
      {"level 1 is not written", 7, Utf16(u"TC\0\"Head\"\0\\l 1\0\0"s), u"", kA + "{\\v{\\tc Head}}" + kB},
      {"no page number", 7, Utf16(u"TC\0\"H\"\0\\n\0\0"s), u"", kA + "{\\v{\\tcn H}}" + kB},
  };
  // The kind serves twice, as the type of the field and as the type of its single record; the two
  // must agree for the record to be the field's own.
  for (const Case& c : cases) EXPECT_EQ(BodyOf(FieldBlock(c.text, c.kind, {{c.kind, 0, c.data}})), c.expected) << c.what;
}

TEST(FieldWriter, AFieldGoesOnIntoTheNextBlock) {
  using namespace std::string_literals;
  // Each block carries the field's record, as the import keeps it; the field is written once, and its
  // copy in Word's form comes from the record of the block where it began.
  auto block = [](const std::u16string& before, const std::u16string& inField, const std::u16string& after,
                  const std::u16string& target) {
    // The lambda cuts the block's text into up to three runs and leaves out the empty ones, so the
    // first block has no run after the field and the second has none before it.
    BlockBuilder b(before + inField + after);
    const uint16_t at = static_cast<uint16_t>(before.size() + 1), n = static_cast<uint16_t>(inField.size());
    if (!before.empty()) b.Run(RunFields{1, 1, static_cast<uint16_t>(before.size())});
    RunFields field{1, at, n};
    // Both blocks use id 1. The shared id is what makes the second run a continuation of the open
    // field and not a new one.
    field.fieldId = 1;
    field.fieldType = 1;
    b.Run(field);
    if (!after.empty()) b.Run(RunFields{1, static_cast<uint16_t>(at + n), static_cast<uint16_t>(after.size())});
    // The two blocks name different targets, so the output shows which block's record was used.
    b.FieldRecord(1, 1, 0, Utf16(target + u"\0"s));
    // A block that ends with a paragraph mark has the empty paragraph after it as its last.
    const uint16_t length = static_cast<uint16_t>(before.size() + inField.size() + after.size());
    // The paragraph runs give first and last positions, both included. For "ali" plus the mark the
    // length is 4: one paragraph covers 1 to 4 and the empty one is 5 to 5.
    if (after.empty()) b.ParaRun(ParaRunFields{1, 1, length}).ParaRun(ParaRunFields{1, static_cast<uint16_t>(length + 1), static_cast<uint16_t>(length + 1)});
    return b.Build();
  };
  WriterHarness w(DocBuilder().Block(block(u"a", u"li\n", u"", u"first")).Block(block(u"", u"nk", u"b", u"second")).Build());
  w.PrepareTables(false);
  w->WriteBody();
  const std::string body = w.Take();
  // Equal first and last positions mean that the second block did not start the host's group
  // again.
  EXPECT_EQ(body.find("\\qvfielddef"), body.rfind("\\qvfielddef")) << body;
  // The result holds both halves with the paragraph break and its format between them. The four
  // braces close the result's text, the result, the Word field and the host's group, in that
  // order.
  EXPECT_NE(body.find("HYPERLINK \"first\" }}{\\fldrslt{li\\par" + kStart + "nk}}}}" + kB), std::string::npos) << body;
}

// Calls the page count writer directly, so the output is the Word field alone without the host's
// group. Formats 2, 3 and 8 all end as "Arabic".
TEST(FieldWriter, PageNumberFormats) {
  struct Case {
    uint32_t hostFormat;
    const char* switchName;
    const char* result;
  } cases[] = {{2, "Arabic", "1"}, {3, "Arabic", "1"}, {4, "alphabetic", "a"}, {5, "ALPHABETIC", "A"},
               {6, "ROMAN", "I"},  {7, "roman", "i"},  {8, "Arabic", "1"}};
  for (const Case& c : cases) {
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"x").Build()).Build());
    w.PrepareTables(false);
    ExportFieldRec record;
    // The format sits in the upper 16 bits: format 6 gives 0x00060009. The 9 in the lower half
    // must leave no trace in the instruction or the result.
    record.value = (c.hostFormat << 16) | 9;
    w->WritePageCountField(&record);
    EXPECT_EQ(w.Take(), std::string("{\\field{\\*\\fldinst{ NUMPAGES \\\\* ") + c.switchName + " }}{\\fldrslt{" +
                            c.result + "}}}")
        << c.hostFormat;
  }
}

// A link is shortened only if it shares drive, server or scheme and host with the base; otherwise
// it comes back unchanged, as does one equal to the base folder. Letter case is ignored in Windows
// paths and in host names but counts in URL paths: from "a/b/" to "a/B/c.htm" the link is
// "../B/c.htm". File URLs become paths first, with "%20" decoded. Mode 0x10 drops the query and
// the fragment, leaving "x" of "x?q=1#f".
TEST(FieldWriter, RelativeLinks) {
  struct Case {
    const char16_t* base;
    const char16_t* target;
    uint32_t mode;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\docs\\", u"C:\\docs\\sub\\a.doc", 0, u"sub\\a.doc"},
      {u"C:\\docs\\", u"D:\\x\\a.doc", 0, u"D:\\x\\a.doc"},
      {u"C:\\docs\\sub\\", u"c:\\DOCS\\other\\a.doc", 0, u"..\\other\\a.doc"},
      {u"C:\\docs\\", u"C:\\docs\\", 0, u"C:\\docs\\"},
      {u"\\\\server\\share\\dir\\", u"\\\\SERVER\\share\\dir\\f.txt", 0, u"f.txt"},
      {u"\\\\server\\share\\", u"\\\\other\\share\\f.txt", 0, u"\\\\other\\share\\f.txt"},
      {u"C:\\docs\\", u"file:///C:/docs/a%20b.doc", 0, u"a b.doc"},
      {u"", u"file:///C:/x/y.doc", 0, u"C:\\x\\y.doc"},
      {u"", u"sub/a.doc", 0, u"sub\\a.doc"},
      {u"http://host/", u"sub/a.htm", 0, u"sub/a.htm"},
      {u"http://host/a/b/", u"http://host/a/B/c.htm", 0, u"../B/c.htm"},
      {u"http://host/a/", u"https://host/a/x", 0, u"https://host/a/x"},
      {u"http://host/a/", u"http://other/a/x", 0, u"http://other/a/x"},
      {u"http://host/a/", u"http://HOST/a/x?q=1#f", 0, u"x?q=1#f"},
      {u"http://host/a/", u"http://host/a/x?q=1#f", 0x10, u"x"},
      {u"http://host", u"http://host/a/b", 0, u"a/b"},
      {u"C:\\docs\\", u"mailto:someone@host", 0, u"mailto:someone@host"},
      {u"C:\\docs\\", u"", 0, u""},
  };
  for (const Case& c : cases) {
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"x").Build()).Build());
    w->basePath_ = c.base;
    // The base is set by hand here, so its parsed location has to be filled in as well before a
    // link is made relative to it.
    ParseLocation(w->basePath_, w->basePathLocation_, kParseFolder | kParseFolderAppend);
    FWString target = c.target;
    // The target is rewritten in place, and the length returned is that of the new text in UTF-16
    // units, without a terminator.
    const uint32_t length = w->MakeRelativeLink(target, c.mode);
    EXPECT_EQ(std::u16string(target.c_str()), std::u16string(c.expected)) << "case " << (&c - cases);
    EXPECT_EQ(length, std::u16string(c.expected).size());
  }
}

TEST(FieldWriter, ClosingAField) {
  // A long field text: its copy is cut back after the field, so it does not hold the memory on.
  const std::u16string longText(40000, u'\u4E2D');
  {
    // The count of 2 keeps the zero after "a" in the target; without it the string would end at
    // the first zero.
    WriterHarness w(DocBuilder().Block(FieldBlock(longText, 1, {{1, 0, Utf16(std::u16string(u"a\0", 2))}})).Build());
    w.PrepareTables(false);
    w->WriteBody();
    // The text takes 80000 bytes as UTF-16. After the field the buffer is back at 65536 and empty,
    // ready for the next field.
    EXPECT_EQ(w->out_.FieldText().Size(), 0x10000u);
    EXPECT_EQ(w->out_.FieldText().Length(), 0u);
    EXPECT_EQ(w->openFieldId_, 0);
  }
  // A form field's bookmark is closed with the field, whatever its mode.
  {
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"x").Build()).Build());
    w.PrepareTables(false);
    // Field state is set directly and WriteFieldEnd is called on its own, so the output holds
    // nothing but what closing adds.
    w->openFieldId_ = 3;
    w->formFieldBookmark_ = u"Text1";
    w->out_.Flags() |= ExportFlags::kFormFieldBookmarkOpen;
    w->WriteFieldEnd();
    EXPECT_EQ(w.Take(), "{\\*\\bkmkend Text1}");
    // Flag and name are both cleared; if either stayed, a later field could end this bookmark a
    // second time.
    EXPECT_FALSE(w->out_.HasFlag(ExportFlags::kFormFieldBookmarkOpen));
    EXPECT_TRUE(w->formFieldBookmark_.empty());
  }
  // A paragraph format written inside a raw field's text is repeated with the copy, so the format
  // is written again after it.
  {
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"x").Build()).Build());
    w.PrepareTables(false);
    w->ResetParaState();
    w->openFieldId_ = 1;
    // In this mode closing writes the end mark, then one brace for the field text and one for the
    // host's group. The copy between those braces is empty here because no text was written.
    w->fieldEndMode_ = 2;
    w->out_.Flags() |= ExportFlags::kParaFormatInFieldCopy;
    w->WriteFieldEnd();
    // Searching backwards from position 0 can match at the very start only, so this tests a prefix
    // and leaves the rest of the paragraph format open.
    EXPECT_EQ(w.Take().rfind("{\\*\\qvfieldend}}}\\pard", 0), 0u);
    EXPECT_FALSE(w->out_.HasFlag(ExportFlags::kParaFormatInFieldCopy));
  }
}

TEST(FieldWriter, RecordsAreReadOnlyWithinTheirPart) {
  // A record is a 14-byte head (id, type, three zeros, value, data length) followed by its data.
  // This one has 2 bytes of data, 16 bytes in all.
  std::vector<uint8_t> part = ByteWriter().U16(1).U8(1).Zeros(3).U32(0).U32(2).U16(0x61).bytes;
  // The head is complete, but it claims 100 bytes of data where 2 are left. Its data starts at
  // offset 30 of a 32-byte part and would end at 130.
  const std::vector<uint8_t> cut = ByteWriter().U16(1).U8(4).Zeros(3).U32(0).U32(100).U16(0x62).bytes;
  part.insert(part.end(), cut.begin(), cut.end());
  FieldRecordWalker walk(part.data(), static_cast<uint32_t>(part.size()), 5);
  ExportFieldRec r;
  ASSERT_TRUE(walk.Next(r));
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.length, 2u);
  // A record that does not fit is refused whole, not shortened to the bytes that remain.
  EXPECT_FALSE(walk.Next(r));  // its data would reach past the part
}

}  // namespace
