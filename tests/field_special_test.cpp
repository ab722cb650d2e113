// Special fields on import: symbols, page numbers and page counts in headers, hyperlinks, linked
// pictures, and index and contents entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "reader/content/picture.h"
#include "reader/import.h"
#include "rtffilter/rtffilter.h"
#include "tests/field_test_import.h"
#include "tests/support/reader_driver.h"

namespace {

// Turns links into host fields; without this bit the same HYPERLINK instruction leaves only its
// result text.
constexpr uint32_t kLinks = RTF_OPT_HOST_LINKS;
constexpr uint32_t kKeep = RTF_OPT_KEEP_WORD_FIELDS;
// The outermost group stays open, so whoever appends a body must also add the closing brace.
const std::string kHead = R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1\ftech Symbol;}}\f0 )";

// The expected strings use the notation of fieldtest::Text and fieldtest::Records: "|" in text is
// a paragraph end, and empty records mean that the block must hold no field record.
struct Case {
  const char* what;
  uint32_t bits;
  std::string body;
  const char* text;
  const char* records;
};

// A failed ASSERT leaves only this function, so the loop in the calling test still runs its
// remaining cases.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  const fieldtest::Imported im = fieldtest::Import(kHead + c.body + "}", c.bits);
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  EXPECT_EQ(fieldtest::Text(im.doc.blocks[0]), c.text);
  EXPECT_EQ(fieldtest::Records(im.doc.blocks[0]), c.records);
}

// The letters x and y stand around the field so that a unit lost or added beside it shows up: a
// replaced field gives "xAy|", one that falls back to its result gives "xry|". A switch needs two
// backslashes in the RTF, because RTF reads that pair as one before the instruction is parsed.
std::string Field(const std::string& instruction, const std::string& result = "r") {
  return "x{\\field{\\*\\fldinst " + instruction + "}{\\fldrslt " + result + "}}y\\par";
}

TEST(SpecialFields, SymbolsBecomeTheirCharacter) {
  // 65601 is 65536 + 65, so cutting the code to 16 bits before checking its range would give an A
  // instead of the result.
  const Case cases[] = {
      {"decimal", 0, Field("SYMBOL 65"), "xAy|", ""},
      {"hexadecimal", 0, Field("SYMBOL 0x41"), "xAy|", ""},
      {"hexadecimal in upper case", 0, Field("SYMBOL 0X2a \\\\f \"Symbol\""), "x*y|", ""},
      {"a code below 33 leaves the result", 0, Field("SYMBOL 32"), "xry|", ""},
      {"a code above 65535 leaves the result", 0, Field("SYMBOL 65601"), "xry|", ""},
      {"no digits leave the result", 0, Field("SYMBOL x41"), "xry|", ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(SpecialFields, ASymbolsFontAndSizeSwitchesSetItsFormat) {
  ReaderRun run(kHead + Field(R"(SYMBOL 183 \\f "Symbol" \\s 12)") + "}");
  ASSERT_EQ(run.Parse(), 0);
  const CFTextBlock& block = run.blocks()[0];
  ASSERT_EQ(ReaderRun::Text(block).substr(0, 8), "x\\u00B7y");
  const TextRunRec* symbol = nullptr;
  // Run positions count from 1: x is unit 1, so the symbol is unit 2 and must have a run of its
  // own to carry its own format.
  for (const TextRunRec& r : block.runs_)
    if (r.Start() == 2 && r.Length() == 1) symbol = &r;
  ASSERT_NE(symbol, nullptr) << ReaderRun::Runs(block);
  // Format indexes are one-based as well, hence the minus 1. The 12 points of the size switch are
  // 240 twips, kept as a negative height.
  const CharFormatRec& format = block.charFormats_[symbol->FormatIndex() - 1];
  EXPECT_EQ(format.Height(), -240);
  std::u16string face;
  for (uint32_t i = 0; i < format.FaceLength(); ++i) face.push_back(format.FaceChar(i));
  EXPECT_EQ(face, u"Symbol");
}

TEST(SpecialFields, PageNumbersAndCountsInHeaders) {
  // The third number of a record packs two halves: 393221 is 6 * 65536 + 5, with the start page 5
  // in the low half and the number format in the high half. The page count has no start page, so
  // 262144 is 4 * 65536 + 0.
  const struct {
    const char* what;
    std::string header;
    const char* records;
  } cases[] = {
      {"upper-case roman from page 5", Field(R"(PAGE \\* ROMAN)"), "1:3:393221:"},
      {"two page numbers side by side: the second is not inserted",
       "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par", "1:3:196613:"},
      {"a page count with lower-case letters", Field(R"(NUMPAGES \\* alphabetic)"), "1:9:262144:"},
      {"the section's own format", "\\pgnlcrm " + Field("PAGE"), "1:3:458757:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The start page is set ahead of the header, and the field is then looked for in the section's
    // story, not in the body blocks.
    const std::string rtf = kHead + "\\pgnstarts5\\pgnrestart{\\header " + c.header + "}body\\par}";
    const fieldtest::Imported im = fieldtest::Import(rtf, 0);
    ASSERT_EQ(im.result, 0);
    ASSERT_TRUE(im.doc.ok) << im.doc.failure;
    ASSERT_EQ(im.doc.sections.size(), 1u);
    ASSERT_EQ(im.doc.sections[0].stories.size(), 1u);
    EXPECT_EQ(fieldtest::Records(im.doc.sections[0].stories[0].second), c.records);
  }
}

TEST(SpecialFields, HyperlinksAndTheirAnchors) {
  // A target gives type 1 with the anchor joined by "#", an anchor alone gives type 2 without the
  // "#". In the backslash case the four in the raw string become two when the RTF is read and one
  // when the instruction is read, and that one ends as a slash.
  const Case cases[] = {
      {"a target and an anchor", kLinks, Field(R"(HYPERLINK "http://x.org/a.htm" \\l "top")", "here"), "xherey|",
       "1:1:0:http://x.org/a.htm#top"},
      {"an anchor only", kLinks, Field(R"(HYPERLINK \\l "top")", "up"), "xupy|", "1:2:0:top"},
      {"another switch before the anchor ends the reading", kLinks,
       Field(R"(HYPERLINK "http://x.org/" \\o "tip" \\l "top")", "t"), "xty|", "1:1:0:http://x.org/"},
      {"a doubled backslash in the target stands for one, which a location takes as a slash", kLinks,
       Field(R"(HYPERLINK 'http://x.org/a\\\\b')", "t"),
       "xty|", "1:1:0:http://x.org/a/b"},
      {"without the host-links option the result is plain text", 0, Field(R"(HYPERLINK "http://x.org/")", "t"),
       "xty|", ""},
      {"nothing to link to", kLinks, Field("HYPERLINK", "t"), "xty|", ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(SpecialFields, LinkedPictures) {
  // A missing file, or one on another machine, which is never looked for: the anchor of the link
  // stands in the text and the result is read as well.
  for (const char* path : {R"(C:\\\\nowhere\\\\missing.png)", R"(\\\\\\\\server\\\\share\\\\x.png)"}) {
    SCOPED_TRACE(path);
    // The paths are already escaped for both readings: eight backslashes before the server name
    // become four, then the two that begin a network path.
    const fieldtest::Imported im =
        fieldtest::Import(kHead + Field(std::string("INCLUDEPICTURE \"") + path + R"(" \\* MERGEFORMAT)") + "}", 0);
    ASSERT_EQ(im.result, 0);
    ASSERT_TRUE(im.doc.ok) << im.doc.failure;
    EXPECT_EQ(fieldtest::Text(im.doc.blocks[0]), "x\\u0001ry|");
    // counts[4] tells a real picture entry from a stray anchor unit in the text: it is 1 here and
    // 0 in the case without a path.
    EXPECT_EQ(im.doc.blocks[0].counts[4], 1);
  }
  // No path: no picture, the result stays.
  const fieldtest::Imported none = fieldtest::Import(kHead + Field(R"(INCLUDEPICTURE \\*)") + "}", 0);
  ASSERT_EQ(none.result, 0);
  EXPECT_EQ(fieldtest::Text(none.doc.blocks[0]), "xry|");
  EXPECT_EQ(none.doc.blocks[0].counts[4], 0);
}

TEST(SpecialFields, LinkedPictureOfAFileThatExists) {
  // An absolute path of the machine's own form: the file is found, so the result is skipped, and the
  // link keeps the host's form with backslashes.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rtffilter-linked-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "x.png";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // import looks for it. Its content is no picture, since only its existence matters here.
  std::ofstream(file, std::ios::binary) << "not read";
  std::string escaped;  // every backslash doubled for the instruction and again for RTF
  // One backslash becomes four, so C:\x is written as C:\\\\x; a path with forward slashes passes
  // through unchanged.
  for (char ch : file.string()) escaped += ch == '\\' ? std::string("\\\\\\\\") : std::string(1, ch);
  {
    // The reader is driven directly because the test checks the name in its picture record. The
    // inner scope destroys it before the directory is removed.
    ReaderRun run(kHead + Field("INCLUDEPICTURE \"" + escaped + "\"") + "}");
    ASSERT_EQ(run.Parse(), 0);
    const CFTextBlock& block = run.blocks()[0];
    EXPECT_EQ(ReaderRun::Text(block), "x\\u0001y|$");
    ASSERT_EQ(block.pictures_.size(), 1u);
    const std::u16string native = file.u16string();
    FWString host(native.begin(), native.end());
    // The expected name is built from the native path: /tmp/x.png would have to be stored as
    // \tmp\x.png, while a path that already has backslashes stays as it is.
    for (char16_t& ch : host)
      if (ch == u'/') ch = u'\\';
    EXPECT_TRUE(block.pictures_[0].name == host);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

TEST(SpecialFields, IndexAndContentsEntriesStayWordFields) {
  // Switches come out in a fixed order, not in that of the source: \xef65 stands last in its
  // entry, yet \f "A" (65 is A) comes first. A contents entry without a level gets \l 1. The \v
  // group hides the entry text; without it "Head" appears in the body too.
  const Case cases[] = {
      {"an index entry with bold and a cross-reference", kKeep, R"(a{\v{\xe\bxe entry{\txe see}}}b\par)", "ab|",
       R"(1:7:0:XE|"entry"|\b|\t "see")"},
      {"an index entry with a type, italic, a range and a reading", kKeep,
       R"(a{\v{\xe\ixe e{\rxe bm}{\pxe yo}\xef65}}b\par)", "ab|", R"(1:7:0:XE|"e"|\f "A"|\i|\r "bm"|\y "yo")"},
      {"an empty index entry removes its field", kKeep, R"(a{\v{\xe  }}b\par)", "ab|", ""},
      {"a contents entry with a level and a type", kKeep, R"(a{\v{\tc\tcl2 Head\tcf67}}b\par)", "ab|",
       R"(1:7:0:TC|"Head"|\f "C"|\l 2)"},
      {"a contents entry without a page number", kKeep, R"(a{\v{\tcn Head}}b\par)", "ab|", R"(1:7:0:TC|"Head"|\l 1|\n)"},
      {"visible entry text is also body text", kKeep, R"(a{\tc Head}b\par)", "aHeadb|", R"(1:7:0:TC|"Head"|\l 1)"},
      {"without kept Word fields the groups are skipped", 0, R"(a{\xe entry}{\tc Head}b\par)", "ab|", ""},
      {"inside a kept field the groups are skipped", kKeep,
       R"({\field{\*\fldinst REF a}{\fldrslt r{\xe entry}}}\par)", "r|", "1:7:0:REF|a"},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
