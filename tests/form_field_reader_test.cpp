// Form fields on import: the "formfield" words and the "datafield" block fill the form field, which
// becomes the property text of its Word field; the FFDATA reader on hostile blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/field_names.h"
#include "common/sorted_search.h"
#include "hostdoc/form_field_tables.h"
#include "reader/content/form_field_reader.h"
#include "rtffilter/rtffilter.h"
#include "tests/field_test_import.h"

namespace {

// Imports small RTF documents holding Word form fields and compares the property text kept for
// each field with an expected string. Most documents are put together from kHead, a field made by
// FormField and a little text, then sent through fieldtest::Import with option bits; Text, Records
// and Runs turn the resulting block into strings. Binary blocks enter as hex inside a datafield
// group or go straight to formfield::ParseFFData. The tests share constants and helpers but no
// changing state, and a failed import ends its test before the block is read.
constexpr uint32_t kKeep = RTF_OPT_KEEP_WORD_FIELDS;
// The group is left open: a test appends its body, \par and the closing brace. The blank after \f0
// ends that control word and adds no text.
const std::string kHead = R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fswiss Arial;}}\f0 )";

// The result is the single letter R. With x in front and y behind, the text xRy shows that the
// groups left nothing in the text.
std::string FormField(const std::string& name, const std::string& inside) {
  return "{\\field{\\*\\fldinst " + name + inside + "}{\\fldrslt R}}";
}

struct ReaderCase {
  const char* label;
  std::string body;
  // Zero leaves out RTF_OPT_KEEP_WORD_FIELDS, and the expected records are then empty.
  uint32_t bits;
  // Field name and properties joined by bars. A property without a usable value is missing rather
  // than written empty.
  const char* records;
};

// The width in %02x keeps a leading zero, so 5 becomes 05 and the digits stay paired.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02x", b);
    out += buffer;
  }
  return out;
}

// An 8-bit FFDATA block: bit word, maximum length, size, 0, then the given tail.
std::vector<uint8_t> EightBit(uint16_t bits, int16_t maximum, std::vector<uint8_t> tail) {
  // Words go low byte first, so bits 0x0405 become 05 04. The four bytes not listed are zeroed by
  // the initializer and form the size and the word after it.
  const uint8_t head[8] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(maximum), uint8_t(uint16_t(maximum) >> 8)};
  // tail is a copy of the argument, so putting the head in front leaves the caller's bytes alone.
  tail.insert(tail.begin(), head, head + 8);
  return tail;
}

// \ffres1 gives w:checked true, while 25 stands for no result, so the protected check box has a
// w:default but no w:checked. \ffsize1 with \ffhps24 gives a size and turns w:sizeAuto to false.
// Blanks around a list entry go away, and a result of 25 or a default of 30 leaves no item in a
// drop-down.
TEST(FormFieldReader, FormFieldWordsBecomeThePropertyText) {
  // \ffownhelp writes the help text without a type, whereas \ffownstat0 marks the status text as
  // autotext. A field whose groups are ignored still gets its basic items, so the missing name is
  // what shows that the words were skipped.
  const ReaderCase cases[] = {
      {"check box", FormField("FORMCHECKBOX", R"({\*\formfield\fftype1\ffres1\ffdefres0{\*\ffname Check1}})"), kKeep,
       R"(1:7:0:FORMCHECKBOX|w:name w:val="Check1"|w:enabled w:val="true"|w:calcOnExit w:val="false"|)"
       R"(w:checked w:val="true"|w:sizeAuto w:val="true")"},
      {"protected check box of fixed size, checked by default",
       FormField("FORMCHECKBOX", R"({\*\formfield\fftype1\ffprot\ffsize1\ffhps24\ffdefres1\ffres25\ffrecalc})"), kKeep,
       R"(1:7:0:FORMCHECKBOX|w:enabled w:val="false"|w:calcOnExit w:val="true"|w:default w:val="true"|)"
       R"(w:size w:val="24"|w:sizeAuto w:val="false")"},
      {"drop-down", FormField("FORMDROPDOWN", R"({\*\formfield\fftype2\ffres2{\*\ffl one}{\*\ffl  two }{\*\ffl three}})"),
       kKeep,
       R"(1:7:0:FORMDROPDOWN|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:listEntry w:val="one"|)"
       R"(w:listEntry w:val="two"|w:listEntry w:val="three"|w:result w:val="2")"},
      {"drop-down without result, default beyond the list",
       FormField("FORMDROPDOWN", R"({\*\formfield\fftype2\ffres25\ffdefres30{\*\ffl a}})"), kKeep,
       R"(1:7:0:FORMDROPDOWN|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:listEntry w:val="a")"},
      {"text with own help, autotext status, escapes",
       FormField("FORMTEXT", R"({\*\formfield\fftype0\ffownhelp\ffownstat0\ffmaxlen20\fftypetxt1)"
                             R"({\*\ffdeftext a"b&c}{\*\ffhelptext Help}{\*\ffstattext Stat}{\*\ffentrymcr In}})"),
       kKeep,
       R"(1:7:0:FORMTEXT|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:entryMacro w:val="In"|)"
       R"(w:helpText w:val="Help"|w:statusText w:type="autotext" w:val="Stat"|w:default w:val="a&quot;b&amp;c"|)"
       R"(w:maxLength w:val="20"|w:type w:val="number")"},
      {"text format as a case name",
       FormField("FORMTEXT", R"({\*\formfield\fftype0{\*\ffformat Grossbuchstaben}})"), kKeep,
       R"(1:7:0:FORMTEXT|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:format w:val="Uppercase"|)"
       R"(w:type w:val="regular")"},
      {"small letters of a case name",
       FormField("FORMTEXT", R"({\*\formfield\fftype0\fftypetxt9{\*\ffformat lowercase}})"), kKeep,
       R"(1:7:0:FORMTEXT|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:format w:val="Lowercase"|)"
       R"(w:type w:val="regular")"},
      {"without the option the groups are skipped",
       FormField("FORMCHECKBOX", R"({\*\formfield\fftype1{\*\ffname Check1}})"), 0, ""},
      {"text words outside a formfield group are skipped", FormField("FORMTEXT", R"({\*\ffname X})"), kKeep,
       R"(1:7:0:FORMTEXT|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:type w:val="regular")"},
      {"a second formfield group counts nothing",
       FormField("FORMTEXT", R"({\*\formfield{\*\ffname A}}{\*\formfield{\*\ffname B}})"), kKeep,
       R"(1:7:0:FORMTEXT|w:name w:val="A"|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:type w:val="regular")"},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.label);
    const fieldtest::Imported im = fieldtest::Import(kHead + "x" + c.body + "y\\par}", c.bits);
    // A fatal check leaves the whole test, so blocks[0] is not read from a document that failed to
    // import or parse.
    ASSERT_EQ(im.result, 0);
    ASSERT_TRUE(im.doc.ok) << im.doc.failure;
    // The result text must survive even where the field is not kept and the records are empty.
    EXPECT_EQ(fieldtest::Text(im.doc.blocks[0]), "xRy|");
    EXPECT_EQ(fieldtest::Records(im.doc.blocks[0]), c.records);
  }
}

// The bit word 0x0405 splits into type 1 in bits 0 and 1, result 1 from bit 2 on, and the
// fixed-size bit 0x0400. Its own-text bits 0x0180 are clear, so the help text comes out as
// autotext.
TEST(FormFieldReader, DataFieldBlocks) {
  // Check box: type 1, result 1, fixed size, name "Box", default 1, format "", help "H".
  const std::string checkBox =
      Hex(EightBit(0x0405, 0, {3, 'B', 'o', 'x', 0, 1, 0, 0, 0, 1, 'H', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A hyperlink's data: a byte, then the class id (17 bytes, the fewest that hold it).
  const std::string hyperlink = "00d0c9ea79f9bace118c8200aa004ba90b";
  // Text field in the Unicode layout: marker, bits 0, maximum -5, size 0, name "T", default "d", format "".
  const std::string unicode = "ffffffff0000fbff00000100540000000100640000000000000000000000000000000000000000";
  // Block and words fill one record: \ffres0 after the block turns the checked state off and
  // \ffownhelp drops the autotext mark, while name, default and fixed size stay. The maximum of -5
  // in the Unicode layout gives no w:maxLength, and the unreadable data leave a plain text field.
  const ReaderCase cases[] = {
      {"8-bit check box", FormField("FORMCHECKBOX", "{\\*\\datafield " + checkBox + "}"), kKeep,
       R"(1:7:0:FORMCHECKBOX|w:name w:val="Box"|w:enabled w:val="true"|w:calcOnExit w:val="false"|)"
       R"(w:helpText w:type="autotext" w:val="H"|w:default w:val="true"|w:checked w:val="true"|)"
       R"(w:sizeAuto w:val="false")"},
      {"formfield words after the data change them",
       FormField("FORMCHECKBOX", "{\\*\\datafield " + checkBox + "}{\\*\\formfield\\ffres0\\ffownhelp}"), kKeep,
       R"(1:7:0:FORMCHECKBOX|w:name w:val="Box"|w:enabled w:val="true"|w:calcOnExit w:val="false"|)"
       R"(w:helpText w:val="H"|w:default w:val="true"|w:checked w:val="false"|w:sizeAuto w:val="false")"},
      {"hyperlink data are dropped",
       FormField("FORMCHECKBOX", "{\\*\\datafield " + hyperlink + "}{\\*\\formfield\\fftype1\\ffres0}"), kKeep,
       R"(1:7:0:FORMCHECKBOX|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:checked w:val="false"|)"
       R"(w:sizeAuto w:val="true")"},
      {"Unicode layout", FormField("FORMTEXT", "{\\*\\datafield " + unicode + "}"), kKeep,
       R"(1:7:0:FORMTEXT|w:name w:val="T"|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:default w:val="d"|)"
       R"(w:type w:val="regular")"},
      {"unreadable data", FormField("FORMTEXT", "{\\*\\datafield 0300010203}"), kKeep,
       R"(1:7:0:FORMTEXT|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:type w:val="regular")"},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.label);
    const fieldtest::Imported im = fieldtest::Import(kHead + "x" + c.body + "y\\par}", c.bits);
    ASSERT_EQ(im.result, 0);
    ASSERT_TRUE(im.doc.ok) << im.doc.failure;
    EXPECT_EQ(fieldtest::Text(im.doc.blocks[0]), "xRy|");
    EXPECT_EQ(fieldtest::Records(im.doc.blocks[0]), c.records);
  }
}

// A leak would show as w:enabled false or as the name Old, which the first field sets.
TEST(FormFieldReader, AFieldNeverTakesTheValuesOfAnEarlierOne) {
  // The text field is not kept, so nothing uses its values; the check box has none of its own.
  const std::string rtf = kHead + FormField("FORMTEXT", R"({\*\formfield\ffprot{\*\ffname Old}})") +
                          FormField("FORMCHECKBOX", "") + "\\par}";
  // The last argument names just the check box. Its explicit \0 and the end of the literal put two
  // zeros after the name.
  const fieldtest::Imported im = fieldtest::Import(rtf, kKeep, u"FORMCHECKBOX\0");
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  EXPECT_EQ(fieldtest::Records(im.doc.blocks[0]),
            R"(1:7:0:FORMCHECKBOX|w:enabled w:val="true"|w:calcOnExit w:val="false"|w:sizeAuto w:val="true")");
}

// Bookmark and field name are compared without regard to case, so ChECK1 belongs to Check1 and
// gets no record. Other matches no form field and stays as a record of type 4.
TEST(FormFieldReader, TheBookmarkOfTheFormFieldsNameIsDropped) {
  const std::string rtf = kHead + R"(x{\*\bkmkstart ChECK1})" +
                          FormField("FORMCHECKBOX", R"({\*\formfield\fftype1{\*\ffname Check1}})") +
                          R"(y{\*\bkmkstart Other}z\par})";
  const fieldtest::Imported im = fieldtest::Import(rtf, kKeep | RTF_OPT_HOST_LINKS);
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  const std::string records = fieldtest::Records(im.doc.blocks[0]);
  EXPECT_EQ(records.find("ChECK1"), std::string::npos) << records;
  EXPECT_NE(records.find(":4:0:Other"), std::string::npos) << records;
  EXPECT_NE(records.find(R"(FORMCHECKBOX|w:name w:val="Check1")"), std::string::npos) << records;
}

// A form field without text keeps its place: an empty run of its own where it can have one, one blank
// where the place is taken by a bookmark that stays.
TEST(FormFieldReader, AnEmptyFormFieldTakesNoBlankItCanDoWithout) {
  const std::string box = R"({\field{\*\fldinst { FORMCHECKBOX }{\*\formfield{\fftype1{\*\ffname C1}}}}{\fldrslt }})";
  struct Case {
    const char* what;
    std::string body;
    const char* text;
    // A run reads as position+length, then #id/type, with positions counted from 1. In "1+0#1/7
    // 1+2" the form field takes no character and the next run covers x and the paragraph end.
    // Behind bookmark B, whose empty run sits at 1, the form field gets the blank as 1+1#2/7 and
    // the text moves to 2.
    const char* runs;
  } cases[] = {
      {"at the start of the block", box + "x", "x|", "1+0#1/7 1+2"},
      {"at the start, after its own bookmark", R"({\*\bkmkstart C1})" + box + "x", "x|", "1+0#1/7 1+2"},
      {"after text and its own bookmark", R"(a{\*\bkmkstart C1})" + box + "x", "ax|", "1+1 2+0#1/7 2+2"},
      {"at the start, after a bookmark of another name", R"({\*\bkmkstart B})" + box + "x", " x|",
       "1+0#1/4 1+1#2/7 2+2"},
  };
  for (const Case& c : cases) {
    const fieldtest::Imported im = fieldtest::Import("{\\rtf1 " + c.body + "\\par}", kKeep | RTF_OPT_HOST_LINKS);
    ASSERT_EQ(im.result, 0) << c.what;
    ASSERT_TRUE(im.doc.ok) << im.doc.failure;
    EXPECT_EQ(fieldtest::Text(im.doc.blocks[0]), c.text) << c.what;
    EXPECT_EQ(fieldtest::Runs(im.doc.blocks[0]), c.runs) << c.what;
  }
}

// The FFDATA reader never reads past the block, whatever its counts say.
TEST(FormFieldReader, FFDataOfHostileShape) {
  struct DataCase {
    const char* label;
    std::vector<uint8_t> data;
    // False means the head was refused. Damage after the head shortens what is read but still
    // gives true.
    bool result;
    int32_t type;
    size_t entries;
  };
  const std::vector<uint8_t> strings = {1, 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // name, 2 bytes, 5 empty
  // Bits 0x8002 are type 2 with the list-box bit 0x8000; the list follows the strings.
  auto dropDown = [&](std::vector<uint8_t> list) {
    std::vector<uint8_t> tail = strings;
    tail.insert(tail.end(), list.begin(), list.end());
    return EightBit(0x8002, 0, tail);
  };
  // In the list of two, the offsets make a table of four bytes, so offset 4 is the first byte
  // after it. The damaged list has offset 0 inside its table, 200 past the end, and 6, where a
  // count of 5 has one letter behind it; none gives an entry. A third header word of 0 instead of
  // 1 also gives none.
  const DataCase cases[] = {
      {"ten bytes", EightBit(0x0001, 0, {0, 0}), false, CFFormField::kTypeNone, 0},
      {"type bits 3", EightBit(0x0003, 0, strings), false, CFFormField::kTypeNone, 0},
      {"name longer than the block", EightBit(0x0001, 0, {200, 'a', 'b', 'c'}), true, CFFormField::kTypeCheckBox, 0},
      {"list of two", dropDown({2, 0, 2, 0, 1, 0, 0, 0, 10, 0, 4, 0, 6, 0, 1, 'a', 1, 'b'}), true, CFFormField::kTypeDropDown,
       2},
      {"list offsets outside or inside the table",
       dropDown({3, 0, 3, 0, 1, 0, 0, 0, 10, 0, 0, 0, 200, 0, 6, 0, 5, 'a'}), true, CFFormField::kTypeDropDown, 0},
      {"list count beyond the bytes", dropDown({2, 0, 0xFF, 0xFF, 1, 0, 0, 0, 10, 0, 4, 0}), true,
       CFFormField::kTypeDropDown, 0},
      {"list header of the writer", dropDown({1, 0, 1, 0, 0, 0, 0, 0, 10, 0, 2, 0, 1, 'a'}), true,
       CFFormField::kTypeDropDown, 0},
  };
  // Every prefix of a readable list is read without reaching past its end.
  const std::vector<uint8_t> whole = dropDown({2, 0, 2, 0, 1, 0, 0, 0, 10, 0, 4, 0, 6, 0, 1, 'a', 1, 'b'});
  for (size_t n = 0; n <= whole.size(); ++n) {
    // A vector of n bytes puts the end of the memory at the cut, where a memory checker can catch
    // a read too far; a pointer into whole would hide it.
    std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n));
    CFFormField ff(1252);
    formfield::ParseFFData(ff, prefix.data(), prefix.size());
    // The last byte of the block is the letter of the second entry, so a cut anywhere leaves one
    // entry at most.
    EXPECT_LE(ff.entries.size(), n == whole.size() ? 2u : 1u) << n;
  }
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new record for each case keeps an earlier type from passing for a result.
    CFFormField ff(1252);
    EXPECT_EQ(formfield::ParseFFData(ff, c.data.data(), c.data.size()), c.result);
    EXPECT_EQ(ff.type, c.type);
    EXPECT_EQ(ff.entries.size(), c.entries);
  }
}

}  // namespace

namespace {

// The name lists are searched by halving: the writer folds case on the property and value names
// and looks the text types up through their sorted index.
TEST(FormFieldReader, NameListsAreSortedForTheirSearches) {
  // Each search must return the index it started from. A name out of order could be missed by the
  // halving, and of two equal names one would come back with the other's index.
  for (int32_t i = 0; i < 16; ++i)
    EXPECT_EQ(FindWStringNoCase(formfield::kPropNames[i], formfield::kPropNames, 16), i);
  for (int32_t i = 0; i < formfield::kValueWordCount; ++i)
    EXPECT_EQ(FindWStringNoCase(formfield::kValueWords[i], formfield::kValueWords, formfield::kValueWordCount), i);
  // kTextTypes keeps its own order and kTextTypeIndex lists it sorted, so the search has to turn
  // its hit back into a position in kTextTypes.
  for (int32_t i = 0; i < formfield::kTextTypeCount; ++i)
    EXPECT_EQ(FindWStringIndexed(formfield::kTextTypes[i], formfield::kTextTypes, formfield::kTextTypeIndex,
                                 formfield::kTextTypeCount),
              i);
}

}  // namespace
