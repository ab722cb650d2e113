// List numbering in nested stories: headers, footers and the text of shapes (in the body and in a
// header) number their paragraphs from the document's list tables, the body's numbering goes on as
// if the story were not there, and a numbered story survives import, export and import again.
// Each case imports a whole document and reads the numbering parts back with the independent
// walker; a shape's text is walked inside the frame record that holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/writer_harness.h"

namespace {

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | uint32_t(U16(b, at + 2)) << 16; }

// One paragraph's numbering part as "kind level flags start bullet |before|after", with the texts
// it names from its block's names; "1" for a paragraph without numbering.
std::vector<std::string> Numbering(const std::vector<uint8_t>& d, const hostdoc::WalkedBlock& block) {
  std::vector<std::string> paras;
  const size_t runs = block.offset + block.mainPart[2];
  for (uint16_t i = 0; i < block.paraRunCount(); ++i) {
    if (block.optionalPart[2] == SIZE_MAX) {
      paras.push_back("1");
      continue;
    }
    const size_t at = block.offset + block.optionalPart[2] + 32 * size_t(U16(d, runs + 6 * i) - 1);
    const uint16_t kind = U16(d, at);
    if (kind == 1) {
      paras.push_back("1");
      continue;
    }
    const auto name = [&](uint16_t n) {
      std::string s;
      if (n != 0 && n <= block.names.size())
        for (char16_t c : block.names[n - 1]) s += c < 0x80 ? char(c) : '?';
      return s;
    };
    paras.push_back(std::to_string(kind) + " " + std::to_string(U16(d, at + 2)) + " " + std::to_string(U16(d, at + 5)) +
                    " " + std::to_string(U16(d, at + 7)) + " " + std::to_string(d[at + 13]) + " |" +
                    name(U16(d, at + 16)) + "|" + name(U16(d, at + 18)));
  }
  return paras;
}

// The blocks of the text frames of a block: each frame record holds a small host document whose
// blocks start at the offset its head gives.
std::vector<hostdoc::WalkedBlock> FrameBlocks(const std::vector<uint8_t>& d, const hostdoc::WalkedBlock& block) {
  std::vector<hostdoc::WalkedBlock> found;
  if (block.optionalPart[6] == SIZE_MAX) return found;
  size_t frame = block.offset + block.optionalPart[6] + 2;
  for (uint16_t f = 0; f < block.frameCount; ++f) {
    const size_t doc = frame + 60, length = U32(d, frame + 56);
    EXPECT_LE(doc + length, d.size());
    if (doc + length > d.size()) break;
    size_t at = doc + U32(d, doc + 4);
    for (uint16_t n = U16(d, doc + 2); n > 0 && at < doc + length; --n) {
      hostdoc::WalkedBlock walked;
      std::string failure;
      EXPECT_TRUE(hostdoc::WalkTextBlock(d.data() + at, doc + length - at, walked, failure)) << failure;
      if (walked.size == 0) break;
      walked.offset = at;
      at += walked.size;
      found.push_back(walked);
    }
    frame = doc + length;
  }
  return found;
}

std::vector<uint8_t> Import(const std::string& rtf) {
  const contract::ImportOutcome out =
      contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  EXPECT_EQ(out.result, 0) << rtf;
  EXPECT_EQ(out.violation, "");
  return out.document;
}

// The RTF from the list table to the end of the override table.
std::string ListTables(const std::string& rtf) {
  const size_t start = rtf.find("{\\*\\listtable");
  const size_t overrides = rtf.find("{\\*\\listoverridetable");
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(overrides, std::string::npos);
  if (start == std::string::npos || overrides == std::string::npos) return "";
  return rtf.substr(start, rtf.find("\r\n", overrides) - start);
}

enum class Where { Header, Footer, BodyShape, HeaderShape, DrawnTextBox };

// The paragraphs of the story that the case puts its numbered text in, and those of the body.
struct Walked {
  std::vector<std::string> story, body;
};
Walked Walk(const std::vector<uint8_t>& d, Where where) {
  Walked w;
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(d);
  EXPECT_TRUE(doc.ok) << doc.failure;
  if (!doc.ok) return w;
  std::vector<hostdoc::WalkedBlock> story;
  for (const hostdoc::WalkedBlock& b : doc.blocks) {
    for (const std::string& p : Numbering(d, b)) w.body.push_back(p);
    if (where == Where::BodyShape || where == Where::DrawnTextBox)
      for (const hostdoc::WalkedBlock& f : FrameBlocks(d, b)) story.push_back(f);
  }
  if (where != Where::BodyShape && where != Where::DrawnTextBox) {
    const uint16_t flag = where == Where::Footer ? 0x4 : 0x1;
    EXPECT_FALSE(doc.sections.empty());
    for (const hostdoc::WalkedSection& s : doc.sections)
      for (const auto& [storyFlag, b] : s.stories) {
        if (storyFlag != flag) continue;
        if (where == Where::HeaderShape) {
          for (const hostdoc::WalkedBlock& f : FrameBlocks(d, b)) story.push_back(f);
        } else {
          story.push_back(b);
        }
      }
  }
  for (const hostdoc::WalkedBlock& b : story)
    for (const std::string& p : Numbering(d, b)) w.story.push_back(p);
  return w;
}

const char kHead[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech\\fcharset2 Symbol;}}"
    "{\\*\\listtable{\\list\\listid100{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}}"
    "{\\list\\listid200{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}}"
    "{\\list\\listid300{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00);}}}}"
    "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid200\\listoverridecount0\\ls2}{\\listoverride\\listid300\\listoverridecount0\\ls3}}";

// A numbered paragraph, a paragraph of another list of the same kind (so that a story sharing the
// body's restart state would make the body restart), a bullet and a plain paragraph.
const char kStoryText[] = "\\pard\\ls1 one\\par\\pard\\ls3 other\\par\\pard\\ls2 dot\\par\\pard plain\\par";
const std::vector<std::string> kStoryNumbering = {"3 1 6 1 0 ||.", "3 1 5 1 0 ||)", "2 1 6 1 183 ||", "1"};

std::string Story(Where where) {
  const std::string shape = "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt " + std::string(kStoryText) + "}}}";
  switch (where) {
    case Where::Header: return "{\\header " + std::string(kStoryText) + "}";
    case Where::Footer: return "{\\footer " + std::string(kStoryText) + "}";
    case Where::BodyShape: return shape;
    case Where::HeaderShape: return "{\\header " + shape + "head\\par}";
    case Where::DrawnTextBox:
      return "{\\*\\do\\dptxbx{\\dptxbxtext " + std::string(kStoryText) + "}\\dpx0\\dpy0\\dpxsize2000\\dpysize1000}";
  }
  return "";
}

struct Case {
  const char* name;
  Where where;
};
const Case kCases[] = {{"header", Where::Header},
                       {"footer", Where::Footer},
                       {"shape text", Where::BodyShape},
                       {"shape text in a header", Where::HeaderShape},
                       {"text box of an older drawing object", Where::DrawnTextBox}};

// The body around the story: a list begun before it and continued after it.
std::string Document(const std::string& story) {
  return std::string(kHead) + "\\pard\\ls1 a\\par " + story + "\\pard\\ls1 b\\par\\pard\\ls1 c\\par}";
}

TEST(ListStory, StoriesNumberFromTheDocumentsListTables) {
  for (const Case& c : kCases) {
    const Walked w = Walk(Import(Document(Story(c.where))), c.where);
    ASSERT_GE(w.story.size(), kStoryNumbering.size()) << c.name;
    EXPECT_EQ(std::vector<std::string>(w.story.begin(), w.story.begin() + kStoryNumbering.size()), kStoryNumbering)
        << c.name;
  }
}

TEST(ListStory, TheBodyCountsOnAsIfTheStoryWereNotThere) {
  const Walked alone = Walk(Import(Document("")), Where::Header);
  ASSERT_GE(alone.body.size(), 3u);
  // The three body paragraphs are one list: none of them restarts.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(alone.body[i], "3 1 6 1 0 ||.") << i;
  for (const Case& c : kCases) EXPECT_EQ(Walk(Import(Document(Story(c.where))), c.where).body, alone.body) << c.name;
}

TEST(ListStory, NumberedStoriesRoundTrip) {
  for (const Case& c : kCases) {
    const std::vector<uint8_t> first = Import(Document(Story(c.where)));
    const ExportedRtf rtf = ExportToRtf(first);
    ASSERT_EQ(rtf.code, 0) << c.name;
    const std::vector<uint8_t> second = Import(rtf.rtf);
    const Walked a = Walk(first, c.where), b = Walk(second, c.where);
    EXPECT_EQ(a.story, b.story) << c.name << "\n" << rtf.rtf;
    EXPECT_EQ(a.body, b.body) << c.name;
    // From the second import on the lists stay as they are.
    const ExportedRtf again = ExportToRtf(second);
    ASSERT_EQ(again.code, 0) << c.name;
    EXPECT_EQ(ListTables(again.rtf), ListTables(rtf.rtf)) << c.name;
    const Walked third = Walk(Import(again.rtf), c.where);
    EXPECT_EQ(third.story, a.story) << c.name;
    EXPECT_EQ(third.body, a.body) << c.name;
  }
}

}  // namespace
