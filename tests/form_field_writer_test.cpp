// Form fields on export: the property text read back into the record, the FFDATA block built from
// it, the RTF of the field's start byte for byte, and the round trip of each kind of form field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/field_names.h"
#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"
#include "writer/form_field_writer.h"

namespace {

using namespace std::string_literals;
using hostdoc::BlockBuilder;
using hostdoc::ByteWriter;
using hostdoc::DocBuilder;
using hostdoc::RunFields;

// Checks form fields on their way out: property text parsed into a record, the record turned into
// a binary block, and the RTF written at the start of a field. Parse and Describe cover the first
// step by flattening the record to one line. BodyOfWordField builds a document block with one
// field and returns the body the writer makes of it. The last test imports, exports and imports
// again, and expects both imported documents to be equal.
const std::string kFormat = "\\plain\\f0\\fs24";
// Uses kFormat and so must stay below it, since constants in a file are initialized in order of
// definition.
const std::string kStart = "\\pard\\itap0\\nowidctlpar" + kFormat + " ";

std::vector<uint8_t> Utf16(const std::u16string& text) { return ByteWriter().Utf16(text, false).bytes; }

// "a" + "x" + "b", the "x" a Word field with the data.
std::string BodyOfWordField(const std::u16string& data) {
  // The three runs take one character each, at 1, 2 and 3. The middle run's id 1 and type 7 match
  // the first two numbers given to FieldRecord, which ties the data to the x.
  BlockBuilder block(u"axb");
  block.Run(RunFields{1, 1, 1});
  RunFields field{1, 2, 1};
  field.fieldId = 1;
  field.fieldType = 7;
  block.Run(field);
  block.Run(RunFields{1, 3, 1});
  block.FieldRecord(1, 7, 0, Utf16(data));
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  EXPECT_EQ(w.Code(), 0);
  w.PrepareTables(false);
  w->WriteBody();
  std::string body = w.Take();
  // Taking the paragraph opening off lets the expected strings begin at the a. A different opening
  // stays in and shows up in the comparison.
  if (body.compare(0, kStart.size(), kStart) == 0) body.erase(0, kStart.size());
  return body;
}

std::string Hex(const FVector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02x", b);
    out += buffer;
  }
  return out;
}

// Units from 128 up become a question mark, so different ones look alike in the output.
std::string Narrow(const FWString& text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// type/result/flags/textType/maxLength/size/default, the seven texts, the entries.
std::string Describe(const CFFormField& f) {
  // The third number is the flags in decimal: 33 is kEnabled 1 plus kAutoSize 32, 37 adds kListBox
  // 4 and 49 adds kOwnStatus 16. Brackets around the entries keep an empty one visible.
  std::string out = std::to_string(f.type) + "/" + std::to_string(f.result) + "/" + std::to_string(f.flags) + "/" +
                    std::to_string(f.textType) + "/" + std::to_string(f.maxLength) + "/" + std::to_string(f.size) +
                    "/" + std::to_string(f.defaultValue);
  for (const FWString* s : {&f.name, &f.defaultText, &f.format, &f.helpText, &f.statusText, &f.entryMacro, &f.exitMacro})
    out += "|" + Narrow(*s);
  for (const FWString& e : f.entries) out += "|[" + Narrow(e) + "]";
  return out;
}

CFFormField Parse(int32_t code, const std::u16string& entries) {
  CFFormField f(1252);
  // The s suffix keeps the embedded zeros; a plain literal would end at the first. NAME stands in
  // the place of the field name, and the added 0 makes the empty item that ends the list.
  const std::u16string items = u"NAME\0"s + entries + u"\0"s;
  formfield::ParseProperties(f, code, items.data(), items.data() + items.size());
  return f;
}

TEST(FormFieldWriter, PropertyTextIsReadBack) {
  // &#65; is read as A and &#10; as X, while the unknown &foo; and the unfinished &amp stay as
  // written. With two entries, the 40s of the drop-down fall back to result 25 and default 0. In
  // the plain form, ENABLED Off removes 1 and CalcOnExit adds 2, so 32 + 2 = 34; checked without a
  // value counts as true.
  struct Case {
    const char* what;
    // Decides the kind of record. Properties of another kind are ignored, so a check box given
    // w:result keeps 25.
    int32_t code;
    std::u16string entries;  // each ended by its 0
    // A size of 20 clears kAutoSize and takes the flags from 33 to 1, while -3 and x1 are refused
    // and leave it set. Text types must match in case: date gives 2, Date leaves 0.
    const char* record;
  } cases[] = {
      {"check box", kFieldFormCheckBox, u"w:name w:val=\"Check1\"\0w:checked w:val=\"true\"\0w:sizeAuto w:val=\"false\"\0"s,
       "1/1/1/0/0/0/0|Check1||||||"},
      {"entities in the middle of a word", kFieldFormText,
       u"w:name w:val=\"a&quot;b&amp;c\"\0w:default w:val=\"&#65;&#10;&foo;&amp\"\0"s, "0/0/33/0/0/0/0|a\"b&c|AX&foo;&amp|||||"},
      {"help text: autotext, another type word, none", kFieldFormText,
       u"w:helpText w:type=\"AUTOTEXT\" w:val=\"h\"\0w:statusText w:type=\"text\" w:val=\"s\"\0"s,
       "0/0/49/0/0/0/0||||h|s||"},
      {"empty help text is no own text", kFieldFormText, u"w:statusText w:val=\"s\"\0w:helpText w:val=\"\"\0"s,
       "0/0/49/0/0/0/0|||||s||"},
      {"drop-down limits", kFieldFormDropDown,
       u"w:listEntry w:val=\"a\"\0w:listEntry w:val=\"b\"\0w:result w:val=\"40\"\0w:default w:val=\"40\"\0"s,
       "2/25/37/0/0/0/0||||||||[a]|[b]"},
      {"drop-down default in range", kFieldFormDropDown, u"w:default w:val=\"3\"\0w:result w:val=\"1\"\0"s,
       "2/1/37/0/0/0/3|||||||"},
      {"plain form, folded booleans, a value-less entry", kFieldFormCheckBox,
       u"\\name \"My Box\"\0 ENABLED Off\0W:CalcOnExit w:val=\"TRUE\"\0checked\0default maybe\0"s,
       "1/1/34/0/0/0/0|My Box||||||"},
      {"numbers: a sign or digit first, nothing negative", kFieldFormText,
       u"w:maxLength w:val=\"+7\"\0w:size w:val=\"-3\"\0w:size w:val=\"x1\"\0w:type w:val=\"date\"\0"s,
       "0/0/33/2/7/0/0|||||||"},
      {"size clears the automatic size; text types are exact", kFieldFormText,
       u"w:size w:val=\"20\"\0w:type w:val=\"Date\"\0w:format w:val=\"F\"\0"s, "0/0/1/0/0/20/0|||F||||"},
      {"properties of another kind are ignored", kFieldFormCheckBox,
       u"w:maxLength w:val=\"5\"\0w:listEntry w:val=\"a\"\0w:type w:val=\"date\"\0w:result w:val=\"1\"\0"s,
       "1/25/33/0/0/0/0|||||||"},
      {"unknown names, an apostrophe, an unclosed value", kFieldFormText,
       u"w:colour w:val=\"red\"\0w:name w:val='x'\0w:format w:val=\"open\0"s, "0/0/33/0/0/0/0|||open||||"},
      {"an empty item ends the entries", kFieldFormText, u"w:name w:val=\"a\"\0\0w:format w:val=\"b\"\0"s,
       "0/0/33/0/0/0/0|a||||||"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(Parse(c.code, c.entries)), c.record) << c.what;
}

TEST(FormFieldWriter, TextHelpers) {
  struct Case {
    std::u16string text;
    // Leading blanks and a sign are accepted, and reading stops at the first other character, so
    // 42x gives 42. Both -1 and a number too large give 0xFFFFFFFF, so the result cannot tell them
    // apart.
    uint32_t decimal;
    // The text is what stands between & and ;, and 0 means no entity. Names are matched in exact
    // case, so Amp is not found. #10 and a number too large both give X.
    char16_t entity;
  } cases[] = {
      {u"", 0, 0},          {u" \t42x", 42, 0},     {u"-1", 0xFFFFFFFF, 0}, {u"+", 0, 0},
      {u"99999999999", 0xFFFFFFFF, 0}, {u"#65", 0, u'A'}, {u"#10", 0, u'X'}, {u"#99999999999", 0, u'X'},
      {u"#", 0, 0},         {u"#6a", 0, 0},         {u"amp", 0, u'&'},      {u"quot", 0, u'"'},
      {u"Amp", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formfield::ParseDecimalW(c.text.data(), c.text.size()), c.decimal) << Narrow(FWString(c.text.c_str()));
    EXPECT_EQ(formfield::DecodeXmlEntity(c.text.data(), c.text.size()), c.entity) << Narrow(FWString(c.text.c_str()));
  }
}

TEST(FormFieldWriter, FFDataOfTheRecord) {
  CFFormField none(1252);
  // Filled beforehand to show that a refused record also empties the output.
  FVector<uint8_t> data{1, 2};
  EXPECT_FALSE(formfield::BuildFFData(none, data));
  EXPECT_TRUE(data.empty());

  CFFormField box(1252);
  box.InitFromFieldCode(kFieldFormCheckBox);
  box.result = 1;
  // Clearing these flags sets bits 0x0200 and 0x0400; with type 1 and result 1 << 2 the word is
  // 0x0605, stored as 05 06.
  box.flags &= ~(CFFormField::kEnabled | CFFormField::kAutoSize);
  box.defaultValue = 1;
  box.name.push_back(u'B');
  ASSERT_TRUE(formfield::BuildFFData(box, data));
  // After the eight head bytes come the name as count, letter and 0, the default as a word, and
  // five empty strings of two bytes each.
  EXPECT_EQ(Hex(data), "0506000000000000" "014200" "0100" "00000000000000000000");

  // Thirty entries, the first of sixty characters; a status text of two hundred.
  CFFormField list(1252);
  list.InitFromFieldCode(kFieldFormDropDown);
  list.statusText.assign(200, u's');
  for (int i = 0; i < 30; ++i) list.entries.push_back(i == 0 ? FWString(60, u'e') : FWString(1, char16_t(u'a' + i % 26)));
  ASSERT_TRUE(formfield::BuildFFData(list, data));
  // Where the list begins: the status text is cut from 200 to 138 characters and has a count and a
  // 0 besides, so the sum is 8 + 8 + 140 + 4 = 160.
  const size_t strings = 8 + 2 + 2 + 2 + 2 + (138 + 2) + 2 + 2;
  // The checks below index into the data, so it must first be known to reach past the list header.
  ASSERT_GT(data.size(), strings + 10);
  EXPECT_EQ(data[8 + 2 + 2 + 2 + 2], 138);
  const uint8_t* head = data.data() + strings;
  // The number of entries, cut from 30 to 25, stands in the header twice.
  EXPECT_EQ(std::vector<uint8_t>(head, head + 10), (std::vector<uint8_t>{25, 0, 25, 0, 0, 0, 0, 0, 10, 0}));
  const uint8_t* table = head + 10;
  // Offsets count from the start of the table. Its 25 words take 50 bytes, so the first entry lies
  // at 50.
  EXPECT_EQ(table[0] | table[1] << 8, 50);
  EXPECT_EQ(table[50], 50);                              // the first entry cut to fifty characters
  // The second entry follows the first one's count byte and fifty characters; entries have no
  // closing 0.
  EXPECT_EQ(table[2] | table[3] << 8, 50 + 51);
  EXPECT_EQ(data.size(), strings + 10 + 50 + 51 + 24 * 2);  // every further entry one byte and its count

}

TEST(FormFieldWriter, StartOfTheFieldByteForByte) {
  // The name gives both \ffname and a bookmark pair around the whole field. In the hex, 0500 is
  // type 1 with result 1, and the 06 after the eight head bytes counts the letters of Check1.
  const std::string checkBox = BodyOfWordField(
      u"FORMCHECKBOX\0w:name w:val=\"Check1\"\0w:checked w:val=\"true\"\0w:sizeAuto w:val=\"true\"\0\0"s);
  EXPECT_EQ(checkBox, "a" + kFormat + "{\\*\\bkmkstart Check1}{\\field{\\*\\fldinst{ FORMCHECKBOX {\\*\\datafield \r\n"
                      "050000000000000006436865636b3100000000000000000000000000}{\\*\\formfield{\\fftype1\\ffres1"
                      "\\fftypetxt0{\\*\\ffname Check1}\\ffdefres0}}}}{\\fldrslt{x}}}{\\*\\bkmkend Check1}" +
                      kFormat + " b");

  // The words follow the writer's own order, not that of the properties. The help text has no type
  // word, so \ffownhelp is written; the status text is autotext, so \ffownstat is not.
  const std::string text = BodyOfWordField(
      u"FORMTEXT\0w:enabled w:val=\"false\"\0w:calcOnExit w:val=\"true\"\0w:helpText w:val=\"H\"\0"
      u"w:statusText w:type=\"autotext\" w:val=\"S\"\0w:default w:val=\"d\"\0w:format w:val=\"F\"\0"
      u"w:maxLength w:val=\"9\"\0w:type w:val=\"number\"\0w:entryMacro w:val=\"M\"\0\0"s);
  EXPECT_NE(text.find("{\\*\\formfield{\\fftype0\\ffownhelp\\ffprot\\fftypetxt1\\ffrecalc\\ffmaxlen9"
                      "{\\*\\ffdeftext d}{\\*\\ffformat F}{\\*\\ffhelptext H}{\\*\\ffstattext S}{\\*\\ffentrymcr M}}}}}"
                      "{\\fldrslt{"),
            std::string::npos)
      << text;
  // Without a w:name there is no bookmark around the field.
  EXPECT_EQ(text.find("bkmk"), std::string::npos) << text;

  std::u16string entries = u"FORMDROPDOWN\0"s;
  for (int i = 0; i < 30; ++i) {
    entries.append(u"w:listEntry w:val=\"");
    // The second entry stays empty and must still be written as a group, or the later entries
    // would move up.
    if (i != 1) entries.push_back(u'e');
    entries.append(u"\"\0"s);
  }
  entries += u"w:size w:val=\"7\"\0\0"s;
  const std::string dropDown = BodyOfWordField(entries);
  size_t groups = 0;
  // Starting at + 1 passes the group just counted; from at itself the search would find it again
  // without end.
  for (size_t at = dropDown.find("{\\*\\ffl "); at != std::string::npos; at = dropDown.find("{\\*\\ffl ", at + 1)) ++groups;
  EXPECT_EQ(groups, 25u) << dropDown;
  EXPECT_NE(dropDown.find("{\\fftype2\\ffres25\\ffsize1\\fftypetxt0\\ffhaslistbox\\ffhps7\\ffdefres0{\\*\\ffl e}{\\*\\ffl }"),
            std::string::npos)
      << dropDown;
}

std::vector<uint8_t> ImportWith(const std::string& rtf, uint32_t bits) {
  FilterProcessAttach(nullptr);
  HostOptionsRec options;
  // Zeroing the record gives the fields not set here a defined value.
  std::memset(&options, 0, sizeof options);
  options.version = 1800;
  options.optionBits = bits;
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = 1800;
  HostBlock input(rtf.data(), rtf.size());
  // The RTF comes from the memory block, so the file handle is the invalid one.
  const int16_t code = VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, &options, 0);
  // An ASSERT macro of gtest needs a function returning void, so this one records the failure and
  // returns empty bytes before the output is used.
  EXPECT_EQ(code, 0) << rtf;
  if (code != 0) return {};
  HostBlock doc = HostBlock::Adopt(io.output);
  return std::vector<uint8_t>(doc.Data(), doc.Data() + doc.Size());
}

TEST(FormFieldWriter, EachKindComesBackAsItWas) {
  const std::string head = R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fswiss Arial;}}\f0 )";
  // The fourth body has no formfield words: its hex starts with a zero head, a text field, and 02
  // 54 32 names it T2 like the bookmark in front.
  const char* bodies[] = {
      R"(a{\field{\*\fldinst FORMCHECKBOX {\*\formfield\fftype1\ffres1\ffprot\ffsize1\ffhps20{\*\ffname Check1})"
      R"({\*\ffhelptext a"b&c}}}{\fldrslt R}}b\par)",
      R"(a{\field{\*\fldinst FORMDROPDOWN {\*\formfield\fftype2\ffres1\ffdefres2{\*\ffname List}{\*\ffl one})"
      R"({\*\ffl two}{\*\ffl three}{\*\ffstattext st}\ffownstat}}{\fldrslt two}}b\par)",
      R"(a{\field{\*\fldinst FORMTEXT {\*\formfield\fftype0\fftypetxt1\ffmaxlen12\ffrecalc{\*\ffname T})"
      R"({\*\ffdeftext 12}{\*\ffformat 0.00}{\*\ffentrymcr In}{\*\ffexitmcr Out}}}{\fldrslt 12}}b\par)",
      R"(a{\*\bkmkstart T2}{\field{\*\fldinst FORMTEXT {\*\datafield )"
      R"(0000000000000000025432000000000000000000000000}}{\fldrslt}}b\par)",
      // A check box of automatic size that has a size all the same.
      R"(a{\field{\*\fldinst FORMCHECKBOX {\*\formfield\fftype1\ffhps20\ffsize0{\*\ffname Auto}}}{\fldrslt }}b\par)",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    // Both imports get the same options, so a difference between the documents comes from the
    // export in between.
    const uint32_t bits = RTF_OPT_KEEP_WORD_FIELDS | RTF_OPT_HOST_LINKS;
    const std::vector<uint8_t> first = ImportWith(head + body + "}", bits);
    const ExportedRtf exported = ExportToRtf(first);
    ASSERT_EQ(exported.code, 0);
    // Two imports that had both lost the form field would compare equal, so its presence in the
    // exported RTF is checked first.
    EXPECT_NE(exported.rtf.find("\\formfield"), std::string::npos) << exported.rtf;
    const std::vector<uint8_t> second = ImportWith(exported.rtf, bits);
    EXPECT_EQ(first, second) << exported.rtf;
  }
}

}  // namespace
