// Fields through the round trip: RTF with fields imported, exported by the field writer and imported
// again gives the same host document, fields and their records included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"

namespace {

// The function returns a value, so it cannot use ASSERT, which needs a void function. A failed
// import is reported through EXPECT and gives an empty vector.
std::vector<uint8_t> ImportWith(const std::string& rtf, uint32_t bits) {
  FilterProcessAttach(nullptr);
  HostOptionsRec options;
  // Zeroing first leaves every field not set below at 0 or null, among them the list of kept field
  // names.
  std::memset(&options, 0, sizeof options);
  options.version = 1800;
  options.optionBits = bits;
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = 1800;
  HostBlock input(rtf.data(), rtf.size());
  const int16_t code = VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, &options, 0);
  EXPECT_EQ(code, 0) << rtf;
  if (code != 0) return {};
  HostBlock doc = HostBlock::Adopt(io.output);
  // The bytes are copied out before the host block goes out of scope.
  return std::vector<uint8_t>(doc.Data(), doc.Data() + doc.Size());
}

// The field records of every block and story of a host document.
size_t FieldRecordCount(const std::vector<uint8_t>& doc) {
  // counts[7] is the number of field records in a block. A document that does not walk is reported
  // as a failure here, with the walker's reason.
  const hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(doc);
  EXPECT_TRUE(walked.ok) << walked.failure;
  size_t n = 0;
  for (const hostdoc::WalkedBlock& b : walked.blocks) n += b.counts[7];
  // Headers are stories of a section, not body blocks. The page number case has its only field
  // there and would count as 0 without this loop.
  for (const hostdoc::WalkedSection& s : walked.sections)
    for (const auto& story : s.stories) n += story.second.counts[7];
  return n;
}

TEST(FieldWriterRoundTrip, FieldsComeBackAsTheyWere) {
  const uint32_t links = RTF_OPT_HOST_LINKS;
  // The Word field, index, contents and check box cases need the second bit as well; without it
  // index and contents groups are skipped on import and there would be no record to compare.
  const uint32_t kept = RTF_OPT_HOST_LINKS | RTF_OPT_KEEP_WORD_FIELDS;
  const std::string head = R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0 )";
  // Each body stands for one kind of field or one difficulty in writing it back, such as a
  // backslash or a quote inside an entry, which has to be escaped again on export.
  struct Case {
    const char* what;
    uint32_t bits;
    std::string body;
  } cases[] = {
      {"a hyperlink with an anchor", links,
       R"(see {\field{\*\fldinst HYPERLINK "http://example.com/a/b.htm" \\l "top"}{\fldrslt here}} now\par)"},
      {"an anchor link", links, R"({\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt up}}\par)"},
      {"a bookmark", links, R"(a{\*\bkmkstart mark}{\*\bkmkend mark}b\par)"},
      {"a Word field that stays a field", kept, R"(x{\field{\*\fldinst REF bm \\h}{\fldrslt text}}y\par)"},
      {"a field name the table does not know", kept, R"({\field{\*\fldinst SEQ Figure \\* ARABIC}{\fldrslt 1}}\par)"},
      {"an index entry", kept, R"(a{\v{\xe\bxe entry{\txe see}}}b\par)"},
      {"an index entry with a backslash and a quote", kept, R"(a{\v{\xe a\\b"c{\txe x\\y}}}b\par)"},
      {"a contents entry", kept, R"(a{\v{\tc\tcl2 Head\tcf67}}b\par)"},
      {"a field of the host's own", links,
       R"(a{\*\qvfieldstart\qvfieldtype6\qvfieldflags3}{\*\qvfielddatadef\qvfielddatatype6\qvfielddata 0102030405})"
       R"(t{\*\qvfieldend}b\par)"},
      {"a page number in a header", links,
       R"({\header {\field{\*\fldinst PAGE \\* ROMAN}{\fldrslt I}}\par}text\par)"},
      // A field without text still writes its format; the text after it is in a format of its own.
      {"a bookmark alone in a bold group", links,
       R"(\pard Title {\b\fs36 {\*\bkmkstart Intro}{\*\bkmkend Intro}}\par\pard Next paragraph plain\par)"},
      {"a hyperlink with an empty result in a bold group", links,
       R"(A {\b\fs36 {\field{\*\fldinst HYPERLINK "http://example.org/"}{\fldrslt }}}B\par)"},
      {"an empty check box in a large italic group", kept,
       R"(a {\fs40\i {\field{\*\fldinst FORMCHECKBOX )"
       R"({\*\formfield{\fftype1\ffres25\ffhps20}}}{\fldrslt }}} plain\par)"},
  };
  for (const Case& c : cases) {
    const std::string rtf = head + c.body + "}";
    // Both imports of a case use the same option bits, so a difference between the documents comes
    // from the exported RTF and not from the options.
    const std::vector<uint8_t> first = ImportWith(rtf, c.bits);
    // Guards against an empty success: if the first import dropped the field, the second would
    // have none either and the two documents could still be equal.
    EXPECT_NE(FieldRecordCount(first), 0u) << c.what;
    const ExportedRtf exported = ExportToRtf(first);
    // Without an export there is nothing to import again, so this failure ends the whole test,
    // while the EXPECT checks let the next case run.
    ASSERT_EQ(exported.code, 0) << c.what;
    const std::vector<uint8_t> second = ImportWith(exported.rtf, c.bits);
    // The whole documents are compared byte for byte, so a changed run, format or record number
    // fails as surely as a lost field. The exported RTF is printed to show what the writer
    // produced.
    EXPECT_EQ(first, second) << c.what << "\n" << exported.rtf;
  }
}

}  // namespace
