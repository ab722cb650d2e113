// Host field records and the field stack on import: bookmarks, the host's own field groups and
// links, background-colour fields, empty results, fields across a block split, the renumbering of
// ids, and the malformed structures that end the import.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtffilter/rtffilter.h"
#include "reader/import.h"
#include "tests/field_test_import.h"
#include "tests/support/reader_driver.h"

namespace {

// Imports bodies with bookmarks, host field groups, links and colours, and compares the text, runs
// and records with short strings. Check does this for the table tests, where a body has to give
// exactly one block. The later tests look at several blocks, a header story, result codes and the
// supply of ids, and the last one takes a field out of a parsed block by calling the import object
// directly. A run reads start+length#id/type with positions from 1, and a record reads
// id:type:value:data.
constexpr uint32_t kLinks = RTF_OPT_HOST_LINKS;
const std::string kHead = R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red255\green0\blue0;}\f0 )";

struct Case {
  const char* what;
  uint32_t bits;
  std::string body;
  const char* text;
  const char* runs;
  const char* records;
};

// The body gets its closing brace here, because kHead leaves the document group open. A failed
// ASSERT ends this helper but not the loop that called it.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  const fieldtest::Imported im = fieldtest::Import(kHead + c.body + "}", c.bits);
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  ASSERT_EQ(im.doc.blocks.size(), 1u);
  const hostdoc::WalkedBlock& b = im.doc.blocks[0];
  // Comes before the comparisons, so the real strings are printed even when they differ from the
  // expected ones, in the order in which a Case lists them.
  if (getenv("FIELDTEST_PRINT"))
    printf("%s\n  \"%s\", \"%s\", \"%s\"\n", c.what, fieldtest::Text(b).c_str(), fieldtest::Runs(b).c_str(),
           fieldtest::Records(b).c_str());
  EXPECT_EQ(fieldtest::Text(b), c.text);
  EXPECT_EQ(fieldtest::Runs(b), c.runs);
  EXPECT_EQ(fieldtest::Records(b), c.records);
}

TEST(FieldRecords, BookmarksArePointsOnTheRunWhereTheyStart) {
  // In the first case a is 1+1, the bookmark is an empty run at 2 that carries id 1 and type 4,
  // and b with the paragraph end is 2+2. A run holds one field id, so a second bookmark at the
  // same place gets neither a run nor a record. Where the bookmark ends leaves no trace.
  const Case cases[] = {
      {"a bookmark between two words", kLinks, R"(a{\*\bkmkstart mark}{\*\bkmkend mark}b\par)", "ab|", "1+1 2+0#1/4 2+2",
       "1:4:0:mark"},
      {"two bookmarks at one place: the second finds the run taken", kLinks,
       R"(a{\*\bkmkstart one}{\*\bkmkstart two}b\par)", "ab|", "1+1 2+0#1/4 2+2", "1:4:0:one"},
      {"a hidden bookmark name is not imported", kLinks, R"(a{\*\bkmkstart _Toc12345}b\par)", "ab|", "1+3", ""},
      {"the name is trimmed; an empty one is dropped", kLinks, R"(a{\*\bkmkstart  x }{\*\bkmkstart   }b\par)", "ab|",
       "1+1 2+0#1/4 2+2", "1:4:0:x"},
      {"without the host-links option bookmarks are skipped", 0, R"(a{\*\bkmkstart mark}b\par)", "ab|", "1+3", ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FieldRecords, HostFieldGroupsCarryTheirRecords) {
  // Data of two or four bytes become the value and leave the data part empty: 00000102 gives 1 *
  // 256 + 2 = 258, the characters xy give 0x78 * 256 + 0x79 = 30841, and 4100 gives 16640. Five
  // bytes stay data. The type in a record comes from the data group and can differ from the type
  // on the runs, as in 1:2:16640: beside 2+1#1/1. In a host link the second part between the #
  // signs is shown and the third is the target.
  const Case cases[] = {
      {"a field of the host's own with a typed data record", kLinks,
       R"(a{\*\qvfieldstart\qvfieldtype6\qvfieldflags3}{\*\qvfielddatadef\qvfielddatatype6\qvfielddata 0102030405})"
       R"(t{\*\qvfieldend}b\par)",
       "atb|", "1+1 2+1#1/6 3+2", "1:6:0:0102030405"},
      {"four data bytes of text are a big-endian value", kLinks,
       R"(a{\*\qvfieldstart\qvfieldtype6}{\*\qvfielddatadef\qvfielddatatype6\qvfielddata 00000102})"
       R"(t{\*\qvfieldend}\par)",
       "at|", "1+1 2+1#1/6 3+1", "1:6:258:"},
      {"binary data stay data, with the value given", kLinks,
       R"(a{\*\qvfieldstart\qvfieldtype6}{\*\qvfielddatadef\qvfielddatatype6\qvfieldbin\qvfielddataval7)"
       R"({\qvfielddata 00000102}}t{\*\qvfieldend}\par)",
       "at|", "1+1 2+1#1/6 3+1", "1:6:7:00000102"},
      {"two data bytes in the start group give an untyped record with their value", kLinks,
       R"(a{\*\qvfieldstart{\qvfielddata \bin2 xy}}t{\*\qvfieldend}\par)", "at|", "1+1 2+1#1/0 3+1", "1:0:30841:"},
      {"a page-number field in the body is dropped, its text stays", kLinks,
       R"(a{\*\qvfieldstart\qvfieldtype3}t{\*\qvfieldend}\par)", "at|", "1+3", ""},
      {"a link type without the host-links option is dropped", 0,
       R"(a{\*\qvfieldstart\qvfieldtype1{\*\qvfielddatadef\qvfielddatatype1\qvfielddata 41}}t{\*\qvfieldend}\par)",
       "at|", "1+3", ""},
      {"the text group clears a type that no typed record confirmed", kLinks,
       R"(a{\qvfielddef{\*\qvfieldstart\qvfieldtype1}{\*\qvfieldtext t{\*\qvfieldend}}{\field{\*\fldinst X}{\fldrslt w}}}b\par)",
       "atb|", "1+1 2+1#1/0 3+2", ""},
      {"a typed record of another type is still taken and the runs keep the field's type", kLinks,
       R"(a{\qvfielddef{\*\qvfieldstart\qvfieldtype1}{\*\qvfielddatadef\qvfielddatatype2\qvfielddata 4100})"
       R"({\*\qvfieldtext t{\*\qvfieldend}}{\field{\*\fldinst X}{\fldrslt w}}}b\par)",
       "atb|", "1+1 2+1#1/1 3+2", "1:2:16640:"},
      {"a host link", kLinks, R"(a{\*\qvlink x#shown#http://t/}b\par)", "ashownb|", "1+1 2+5#1/1 7+2",
       "1:1:0:http://t/"},
      {"a host link without a target is plain text", kLinks, R"(a{\*\qvlink x#shown#}b\par)", "ashownb|", "1+8", ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FieldRecords, EmptyResultsAndBackgroundColours) {
  // An empty result has no characters to carry the field, so the field needs an empty run of its
  // own. If the run before it is already empty and belongs to a bookmark, the bookmark keeps it
  // and the link leaves no record. Colour 1 of kHead is pure red, whose value is 255 because red
  // is the low byte.
  const Case cases[] = {
      {"an empty result after text leaves the field an empty run", kLinks,
       R"(a{\field{\*\fldinst HYPERLINK "http://x.org/"}{\fldrslt }}b\par)", "ab|", "1+1 2+0#1/1 2+2",
       "1:1:0:http://x.org/"},
      {"an empty result after an empty run loses its records", kLinks,
       R"(a{\*\bkmkstart m}{\field{\*\fldinst HYPERLINK "http://x.org/"}}b\par)", "ab|", "1+1 2+0#1/4 2+2",
       "1:4:0:m"},
      {"a run with a background colour becomes a colour field", RTF_OPT_BACKCOLOR_FIELDS, R"(a{\chcbpat1 bc}d\par)",
       "abcd|", "1+1 2+2#1/5 4+2", "1:5:255:"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FieldRecords, AFieldAcrossABlockSplitKeepsItsRecordInBothBlocks) {
  // The first paragraph of the result is long enough for the import to begin a new block after it,
  // so the link starts in one block and ends in the next.
  const std::string longText(10050, 'x');
  const std::string rtf = kHead + R"({\field{\*\fldinst HYPERLINK "http://x.org/"}{\fldrslt )" + longText +
                          R"(\par more}}\par after\par})";
  const fieldtest::Imported im = fieldtest::Import(rtf, kLinks);
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  ASSERT_EQ(im.doc.blocks.size(), 2u);
  for (const hostdoc::WalkedBlock& b : im.doc.blocks) {
    // Blocks are read one by one, so each has to hold the record for the id that its runs use, and
    // the id is the same in both.
    EXPECT_EQ(fieldtest::Records(b), "1:1:0:http://x.org/");
    ASSERT_FALSE(b.runs.empty());
    EXPECT_EQ(b.runs[0].fieldId, 1);
  }
  EXPECT_EQ(im.doc.blocks[1].runs.back().fieldId, 0);  // "after" is plain
}

TEST(FieldRecords, IdsAreDenseInBodyOrderAndStoriesAreLeftAlone) {
  // The header's page field takes the first id while reading; the body still numbers from 1.
  const std::string rtf = kHead +
                          R"({\header {\field{\*\fldinst PAGE}{\fldrslt 1}}\par})"
                          R"(a{\*\bkmkstart one}b{\field{\*\fldinst HYPERLINK "http://x.org/"}{\fldrslt c}}\par})";
  const fieldtest::Imported im = fieldtest::Import(rtf, kLinks);
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  ASSERT_EQ(im.doc.blocks.size(), 1u);
  EXPECT_EQ(fieldtest::Records(im.doc.blocks[0]), "1:4:0:one 2:1:0:http://x.org/");
  // Traced: a at 1, the empty bookmark run at 2, b also at 2, the link's c at 3 with id 2, and the
  // paragraph end at 4.
  EXPECT_EQ(fieldtest::Runs(im.doc.blocks[0]), "1+1 2+0#1/4 2+1 3+1#2/1 4+1");
  ASSERT_EQ(im.doc.sections.size(), 1u);
  ASSERT_EQ(im.doc.sections[0].stories.size(), 1u);
  // The header also has a field with id 1, so an id is unique within the body but not across body
  // and stories.
  EXPECT_EQ(fieldtest::Records(im.doc.sections[0].stories[0].second), "1:3:196609:");
}

TEST(FieldRecords, MalformedFieldStructureEndsTheImport) {
  const struct {
    const char* what;
    std::string body;
    int16_t result;
  } cases[] = {
      {"an instruction inside a result", R"({\field{\*\fldinst X}{\fldrslt {\*\fldinst PAGE}}}\par)", 2},
      {"a result inside an instruction", R"({\field{\*\fldinst X{\fldrslt x}}}\par)", 2},
      {"an instruction in the field group itself", R"({\field\fldinst PAGE}\par)", 9},
      {"a host field group inside another", R"({\*\qvfieldstart{\*\qvfieldstart}}\par)", 2},
      {"host field data that are not bin", R"({\*\qvfieldstart{\qvfielddata \par 00}}\par)", 2},
      {"a data definition with no field open", R"({\*\qvfielddatadef\qvfielddatatype6}\par)", 2},
      {"fields nested far deeper than any document", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body = c.body;
    // The one row that expects success has no body of its own; its 0 is the sign to build the
    // nested fields here.
    if (c.result == 0) {
      // Each field's result holds the next field.
      body.clear();
      // Each round leaves two groups open, the field and its result, which is why the second loop
      // adds two braces per round.
      for (int i = 0; i < 300; ++i) body += R"({\field{\*\fldinst REF a}{\fldrslt )";
      body += "x";
      for (int i = 0; i < 300; ++i) body += "}}";
      body += "\\par";
    }
    EXPECT_EQ(fieldtest::Import(kHead + body + "}", kLinks | RTF_OPT_KEEP_WORD_FIELDS).result, c.result);
  }
}

TEST(FieldRecords, PastTheLastFieldIdTheTextStaysWithoutItsField) {
  // Bookmarks use up every id; each kind of field after them keeps its text and loses only its link.
  constexpr size_t kIds = 0xFFFF;
  std::string body;
  body.reserve(kIds * 20 + 1000);
  // The x between the bookmarks gives each one a place of its own; two at one place would share a
  // run and use a single id. A paragraph ends after every 100th x, so the text can be spread over
  // many blocks.
  for (size_t i = 0; i < kIds; ++i) body += i % 100 == 99 ? R"({\*\bkmkstart b}x\par)" : R"({\*\bkmkstart b}x)";
  // The single \par closes the paragraph left open by the loop, as 65535 is no multiple of 100.
  // What follows is one last paragraph with a link, a kept field, a bookmark, a host link, a host
  // field and a coloured run, all of which ask for an id when none is left.
  body += R"(\par{\field{\*\fldinst HYPERLINK "http://x.org/"}{\fldrslt LINK}})"
          R"({\field{\*\fldinst REF bm}{\fldrslt WORD}}{\*\bkmkstart last}{\*\qvlink #QVLINK#http://x.org/})"
          R"({\*\qvfieldstart\qvfieldtype6\qvfieldflags3}OWN{\*\qvfieldend}{\chcbpat1 BACK}\par)";
  const fieldtest::Imported im =
      fieldtest::Import(kHead + body + "}", kLinks | RTF_OPT_KEEP_WORD_FIELDS | RTF_OPT_BACKCOLOR_FIELDS);
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  size_t fieldRuns = 0;
  // Ids index these vectors directly, from 1 to 65535, hence one element more than there are ids.
  std::vector<bool> seen(kIds + 1, false);
  size_t distinct = 0;
  for (const hostdoc::WalkedBlock& b : im.doc.blocks) {
    // Starts anew for each block, because a record has to be matched by a run of its own block. A
    // record left behind by a field that got no id would show up here.
    std::vector<bool> carried(kIds + 1, false);
    for (const hostdoc::WalkedRun& r : b.runs) {
      if (r.fieldId == 0) continue;
      ++fieldRuns;
      carried[r.fieldId] = true;
      if (!seen[r.fieldId]) ++distinct;
      seen[r.fieldId] = true;
    }
    for (const hostdoc::WalkedField& f : b.fields) EXPECT_TRUE(f.id != 0 && carried[f.id]) << "record of id " << f.id;
  }
  // Together the two counts prove that each id sits on exactly one run: an id that had wrapped
  // round and been used again would raise the first count above the second.
  EXPECT_EQ(fieldRuns, kIds);
  EXPECT_EQ(distinct, kIds);
  const std::string last = fieldtest::Text(im.doc.blocks.back());
  // The search starts before the final paragraph mark and so finds the one before it; the text
  // after that is the last paragraph. If there is no earlier mark, npos + 1 is 0 and the whole
  // text is taken.
  EXPECT_EQ(last.substr(last.rfind('|', last.size() - 2) + 1), "LINKWORDQVLINKOWNBACK|");
}

}  // namespace

namespace {

// Taking a field out of a finished block again, as an empty index entry does with its field.
TEST(FieldRecords, RemovingAFieldMergesItsRunsOrDropsAnEmptyBookmarkRun) {
  // Runs are written differently here: start+length/format, then #id if there is one. In the first
  // case three runs of format 1 become 1+3/1. In the second the empty run goes together with
  // format 2, while its neighbours stay two runs although their formats are equal.
  const struct {
    const char* what;
    std::string body;
    const char* runsBefore;
    const char* runsAfter;
    int formatsDropped;
  } cases[] = {
      {"a run of text only loses its field and joins its equal neighbours",
       R"(a{\field{\*\fldinst HYPERLINK "http://x.org/"}{\fldrslt b}}c)", "1+1/1 2+1/1#1 3+1/1", "1+3/1", 0},
      {"an empty bookmark run goes, with the format only it used", R"(a{\i{\*\bkmkstart m}}b)", "1+1/1 2+0/2#1 2+1/1",
       "1+1/1 2+1/1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The option is set before parsing, since without host links neither the bookmark nor the link
    // would become a field.
    ReaderRun run(kHead + c.body + "}", [](CFImport& im) { im.optionBits_ = kLinks; });
    ASSERT_EQ(run.Parse(), 0);
    CFImport& im = run.im();
    ASSERT_EQ(run.blocks().size(), 1u);
    // Points the import back at the block just parsed, so that CurrentBlock and RemoveField work
    // on it.
    im.blockList_ = &im.bodyBlocks_;
    im.blockIndex_ = 0;
    CFTextBlock& block = im.CurrentBlock();
    // Captures the block by reference, so the second call shows the runs as RemoveField left them.
    auto runs = [&] {
      std::string out;
      for (const TextRunRec& r : block.runs_) {
        if (!out.empty()) out += " ";
        out += std::to_string(r.Start()) + "+" + std::to_string(r.Length()) + "/" + std::to_string(r.FormatIndex());
        if (r.FieldId() != 0) out += "#" + std::to_string(r.FieldId());
      }
      return out;
    };
    EXPECT_EQ(runs(), c.runsBefore);
    ASSERT_EQ(block.fieldRecordCounts_[1], 1u);
    const size_t formats = block.charFormats_.size();
    im.RemoveField(1);
    EXPECT_EQ(runs(), c.runsAfter);
    // Taking the id off the runs is not enough: the record with the same id has to go too, both
    // its count and its bytes.
    EXPECT_EQ(block.fieldRecordCounts_[1], 0u);
    EXPECT_EQ(block.fieldRecords_[1].Length(), 0u);
    EXPECT_EQ(formats - block.charFormats_.size(), size_t(c.formatsDropped));
  }
}

}  // namespace
