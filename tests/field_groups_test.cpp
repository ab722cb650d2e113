// The groups of an RTF field on import: a result marked ignorable by its writer, and fields that
// stand inside another field's instruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtffilter/rtffilter.h"
#include "tests/field_test_import.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"

namespace {

// Imports small RTF bodies under several option bits and compares what the host document then
// holds: the text, runs and field records of its first block. Describe turns these into short
// strings for the first two tests. The last test works on the raw imported bytes instead, sends
// them through export and a second import, and expects the same bytes again. kHead opens the
// document group and leaves it open, so the code that puts a body after it has to add the closing
// brace.
constexpr uint32_t kLinks = RTF_OPT_HOST_LINKS;
constexpr uint32_t kKeep = RTF_OPT_KEEP_WORD_FIELDS;
constexpr uint32_t kMerge = RTF_OPT_MERGE_FIELDS;
const std::string kHead = R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0 )";

struct Described {
  std::string text, runs, records;
};

// ASSERT needs a void function, so the check here is EXPECT and a failed import goes on to return
// "failed" with the walker's reason, which then fails the caller's comparison too. Nothing past
// the first block is described, so a body has to fit into one.
Described Describe(const std::string& body, uint32_t bits) {
  const fieldtest::Imported im = fieldtest::Import(kHead + body + "}", bits);
  EXPECT_EQ(im.result, 0) << body;
  if (im.result != 0 || !im.doc.ok || im.doc.blocks.empty()) return {"failed", im.doc.failure, ""};
  const hostdoc::WalkedBlock& b = im.doc.blocks[0];
  return {fieldtest::Text(b), fieldtest::Runs(b), fieldtest::Records(b)};
}

TEST(FieldGroups, AResultMarkedIgnorableIsTheFieldsVisibleText) {
  // Raw literals keep both backslashes, and a doubled backslash is one literal backslash in RTF,
  // so the instruction read from the second entry is DATE \@ "d.M.yyyy".
  const char* instructions[] = {
      R"(HYPERLINK "http://example.org/")",
      R"(DATE \\@ "d.M.yyyy")",
      R"(PAGEREF mark \\h)",
      R"(MERGEFIELD Name)",
  };
  const uint32_t bitsList[] = {0, kLinks, kKeep, kKeep | kLinks, kMerge};
  for (const char* instruction : instructions) {
    for (uint32_t bits : bitsList) {
      SCOPED_TRACE(std::string(instruction) + " bits " + std::to_string(bits));
      // The string stops right after it opens the result group, so the two bodies built from it
      // differ in nothing but the \* before \fldrslt.
      const std::string field = std::string("A {\\field{\\*\\fldinst ") + instruction + "}{";
      const Described plain = Describe(field + "\\fldrslt shown}} B\\par", bits);
      const Described marked = Describe(field + "\\*\\fldrslt shown}} B\\par", bits);
      // The fixed text comes first because two imports that fail in the same way would agree with
      // each other. Runs and records change with the option bits, so the unmarked form is their
      // measure.
      EXPECT_EQ(marked.text, "A shown B|");
      EXPECT_EQ(marked.text, plain.text);
      EXPECT_EQ(marked.runs, plain.runs);
      EXPECT_EQ(marked.records, plain.records);
    }
  }
}

// The example of a conditional whose condition is a merge field; nested fields are held in the
// kept instruction as their own instruction in braces.
const std::string kIfMerge = R"(IF {\field{\*\fldinst MERGEFIELD a}{\fldrslt va}} = 1 "y" "n")";

TEST(FieldGroups, AFieldInsideAnInstructionBelongsToTheInstruction) {
  // A record reads id:type:value:data, with | between the items of the data. In
  // 1:7:0:IF|{MERGEFIELD a}|=|1 the nested field is a single item in spite of its blank. Its
  // result va is expected neither in the text, which is AnB, nor in the record.
  const struct {
    const char* what;
    uint32_t bits;
    std::string body;
    const char* text;
    const char* records;
  } cases[] = {
      {"evaluated", 0, "A{\\field{\\*\\fldinst " + kIfMerge + "}{\\fldrslt n}}B\\par", "AnB|", ""},
      {"kept", kKeep, "A{\\field{\\*\\fldinst " + kIfMerge + "}{\\fldrslt n}}B\\par", "AnB|",
       R"(1:7:0:IF|{MERGEFIELD a}|=|1|"y"|"n")"},
      {"kept, the nested result marked ignorable", kKeep,
       R"(A{\field{\*\fldinst IF {\field{\*\fldinst MERGEFIELD a}{\*\fldrslt va}} = 1 "y" "n"}{\fldrslt n}}B\par)",
       "AnB|", R"(1:7:0:IF|{MERGEFIELD a}|=|1|"y"|"n")"},
      {"kept, two levels deep", kKeep,
       R"(A{\field{\*\fldinst IF {\field{\*\fldinst IF {\field{\*\fldinst MERGEFIELD a}{\fldrslt 1}} = 1 "x" "z"})"
       R"({\fldrslt x}} = "x" "y" "n"}{\fldrslt y}}B\par)",
       "AyB|", R"(1:7:0:IF|{IF {MERGEFIELD a} = 1 "x" "z"}|=|"x"|"y"|"n")"},
      {"kept, inside a quoted argument", kKeep,
       R"(A{\field{\*\fldinst REF "{\field{\*\fldinst MERGEFIELD a}{\fldrslt va}}" \\h}{\fldrslt r}}B\par)", "ArB|",
       R"(1:7:0:REF|"{MERGEFIELD a}"|\h)"},
      {"merge mode: the nested merge field is no field of the body", kMerge,
       "A{\\field{\\*\\fldinst " + kIfMerge + "}{\\fldrslt n}}B\\par", "AnB|", ""},
      {"a nested symbol gives no character", 0,
       R"(A{\field{\*\fldinst IF {\field{\*\fldinst SYMBOL 65}} = "A" "y" "n"}{\fldrslt y}}B\par)", "AyB|", ""},
      {"a link whose target comes from a nested field stays text", kLinks,
       R"(A{\field{\*\fldinst HYPERLINK "{\field{\*\fldinst MERGEFIELD url}{\fldrslt http://x.org/}}"}{\fldrslt l}}B\par)",
       "AlB|", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Described d = Describe(c.body, c.bits);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.records, c.records);
  }
}

std::vector<uint8_t> ImportBytes(const std::string& rtf, uint32_t bits) {
  const fieldtest::Imported im = fieldtest::Import(rtf, bits);
  EXPECT_EQ(im.result, 0);
  return im.bytes;
}

TEST(FieldGroups, AKeptInstructionWritesItsNestedFieldsAsFields) {
  const struct {
    const char* what;
    std::string body;
    size_t fields;  // written in Word's form, the nested ones included
  } cases[] = {
      {"one nested field", "A{\\field{\\*\\fldinst " + kIfMerge + "}{\\fldrslt n}}B\\par", 2},
      {"two levels deep",
       R"(A{\field{\*\fldinst IF {\field{\*\fldinst IF {\field{\*\fldinst MERGEFIELD a}{\fldrslt 1}} = 1 "x" "z"})"
       R"({\fldrslt x}} = "x" "y" "n"}{\fldrslt y}}B\par)",
       3},
      {"inside a quoted argument", R"(A{\field{\*\fldinst REF "{\field{\*\fldinst MERGEFIELD a}}" \\h}{\fldrslt r}}B\par)",
       2},
      {"a brace of the text without its partner stays text", R"(A{\field{\*\fldinst REF "\{a" \\h}{\fldrslt r}}B\par)",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> first = ImportBytes(kHead + c.body + "}", kKeep);
    const ExportedRtf exported = ExportToRtf(first);
    ASSERT_EQ(exported.code, 0);
    size_t fields = 0;
    // The search resumes one character after the last hit, not behind the whole field, so it also
    // meets the fields inside: the first case counts the IF and the MERGEFIELD and gives 2.
    for (size_t at = exported.rtf.find("{\\field"); at != std::string::npos; at = exported.rtf.find("{\\field", at + 1))
      ++fields;
    EXPECT_EQ(fields, c.fields) << exported.rtf;
    // The bytes can match although the export writes the nested result empty, because the kept
    // record holds the nested instruction without its result.
    EXPECT_EQ(ImportBytes(exported.rtf, kKeep), first) << exported.rtf;
  }
  // Other readers see a field inside the instruction, not braces as text.
  const ExportedRtf exported = ExportToRtf(ImportBytes(kHead + cases[0].body + "}", kKeep));
  EXPECT_NE(exported.rtf.find(R"({\field{\*\fldinst{ IF {\field{\*\fldinst{MERGEFIELD a}}{\fldrslt}} = 1 "y" "n" }})"),
            std::string::npos)
      << exported.rtf;
}

}  // namespace
