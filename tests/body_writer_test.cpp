// The body writer and the stream walk: the order in which the streams are read, what each paragraph
// and run of a block becomes, the joined-block and last-paragraph rules, the font pair, where
// headers and footers go and where sections start.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "hostdoc/host_format.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/writer_harness.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::CharFormatFields;
using hostdoc::DocBuilder;
using hostdoc::ParaFormatFields;
using hostdoc::ParaRunFields;
using hostdoc::RunFields;
using hostdoc::SectionBuilder;
using hostdoc::SectionMarkFields;

const std::string kPard = "\\pard\\itap0\\nowidctlpar";
const std::string kPlain = "\\plain\\f0\\fs24";

// A block of paragraphs in one format: each text but the last ends with its mark; one run over all.
// The format may have borders (bits and a width).
BlockBuilder Paragraphs(const std::vector<std::u16string>& texts, uint16_t borderBits = 0, uint16_t borderWidth = 0) {
  std::u16string text;
  std::vector<ParaRunFields> runs;
  for (size_t i = 0; i < texts.size(); ++i) {
    const uint16_t start = static_cast<uint16_t>(text.size() + 1);
    text += texts[i];
    if (i + 1 < texts.size()) text += u'\n';
    runs.push_back(ParaRunFields{1, start, static_cast<uint16_t>(text.size() + (i + 1 < texts.size() ? 0 : 1))});
  }
  BlockBuilder block(text);
  block.ParaFormat(ParaFormatFields{});
  if (borderBits != 0) block.ParaBorders(0, borderBits, borderWidth, 0);
  for (const ParaRunFields& r : runs) block.ParaRun(r);
  return block;
}

std::string BodyOf(const std::vector<std::vector<uint8_t>>& blocks) {
  DocBuilder doc;
  for (const auto& b : blocks) doc.Block(b);
  WriterHarness w(doc.Build());
  EXPECT_EQ(w.Code(), 0);
  w.PrepareTables(false);
  w->WriteBody();
  return w.Take();
}

TEST(BodyWriter, ParagraphsAndTheirEnds) {
  const std::string border = "\\brdrb\\brdrs\\brdrw15";
  ParaFormatFields centred;
  centred.flags = 0x8000;
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> blocks;
    std::string expected;
  } cases[] = {
      {"two paragraphs, the last without a mark: it ends with the document",
       {Paragraphs({u"a", u"b"}).Build()},
       kPard + kPlain + " a\\par b"},
      {"equal formats share one pard", {Paragraphs({u"a", u"b", u"c"}).Build()}, kPard + kPlain + " a\\par b\\par c"},
      {"the last empty paragraph of the document writes its format but no mark of its own",
       {Paragraphs({u"a", u""}).Build()},
       kPard + kPlain + " a\\par "},
      {"after two marks it writes its mark: a reader of this format would take the last one as the end",
       {Paragraphs({u"a", u"", u""}).Build()},
       kPard + kPlain + " a\\par\\par\\par "},
      {"and so does an alignment of its own",
       {BlockBuilder(u"a\n").ParaFormat({}).ParaFormat(centred).ParaRun({1, 1, 2}).ParaRun({2, 3, 3}).Build()},
       kPard + kPlain + " a\\par" + kPard + "\\qc\\par "},
      {"and keeps its border",
       {Paragraphs({u"a", u""}, 0xA8, 15).Build()},
       kPard + border + kPlain + " a\\par" + kPard + border + " "},
      {"every bordered paragraph writes its format",
       {Paragraphs({u"a", u"b"}, 0xA8, 15).Build()},
       kPard + border + kPlain + " a\\par" + kPard + border + " b"},
      {"a box without borders between its paragraphs is one box",
       {Paragraphs({u"a", u"b"}, 0xAF, 15).Build()},
       kPard + "\\box\\brdrs\\brdrw15" + kPlain + " a\\par b"},
      {"the empty paragraph after a block's last mark is none of its own",
       {Paragraphs({u"a", u""}).Build(), Paragraphs({u"b"}).Build()},
       kPard + kPlain + " a\\par" + kPard + kPlain + " b"},
      {"a block of one mark after a block without one ends that block's paragraph",
       {Paragraphs({u"a"}).Build(), Paragraphs({u"", u""}).Build()},
       kPard + kPlain + " a\\par "},
      {"after a block that ends with its mark, a block of one mark is a paragraph",
       {Paragraphs({u"a", u""}).Build(), Paragraphs({u"", u""}).Build()},
       kPard + kPlain + " a\\par" + kPard + kPlain + "\\par\\par "},
      {"breaks are control words, an anchor without an object is dropped",
       {Paragraphs({u"a\tb\vc\x01" u"d\x0c" u"e\x1f" u"f"}).Build()},
       kPard + kPlain + " a\\tab b\\line c" "d\\page e\\-f"},
      {"braces and backslashes", {Paragraphs({u"{a\\b}"}).Build()}, kPard + kPlain + "\\{a\\\\b\\}"},
      {"an empty document", {Paragraphs({u""}).Build()}, kPard + kPlain + " "},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyOf(c.blocks), c.expected) << c.what;
}

TEST(BodyWriter, RunsWriteTheirFormatWhenItChanges) {
  CharFormatFields bold;
  bold.weight = 700;
  BlockBuilder block(u"ab\ncd");
  block.CharFormat(CharFormatFields{}).CharFormat(bold);
  block.Run(RunFields{1, 1, 1}).Run(RunFields{2, 2, 1}).Run(RunFields{2, 3, 1, 0, 0x40000000, 0, 0, 0, 0x50000000});
  block.Run(RunFields{2, 4, 0}).Run(RunFields{2, 4, 1}).Run(RunFields{2, 5, 1, 0, 0x000000FF});
  block.ParaRun(ParaRunFields{1, 1, 3}).ParaRun(ParaRunFields{1, 4, 6});
  DocBuilder doc;
  doc.Block(block.Build());
  WriterHarness w(doc.Build());
  w.PrepareTables(false);
  w->WriteBody();
  // An empty run between equal ones changes nothing; a colour is a change.
  EXPECT_EQ(w.Take(), kPard + kPlain + " a" + kPlain + "\\b b\\par c" + kPlain + "\\b\\cf1 d");
}

TEST(BodyWriter, FontPairBeforeTheFirstHighCharacterOfAFormat) {
  CharFormatFields bold;
  bold.weight = 700;
  BlockBuilder block(u"\u00e9a\u00e8\n\u00ea\u4e2d");
  block.CharFormat(CharFormatFields{}).CharFormat(bold);
  block.Run(RunFields{1, 1, 4}).Run(RunFields{1, 5, 1}).Run(RunFields{2, 6, 1});
  block.ParaRun(ParaRunFields{1, 1, 4}).ParaRun(ParaRunFields{1, 5, 7});
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  w.PrepareTables(false);
  w->WriteBody();
  const std::string pair = "\\loch\\f0\\hich\\f0";
  EXPECT_EQ(w.Take(), kPard + kPlain + pair + "\\'e9a\\'e8\\par\\'ea" + kPlain + "\\b" + pair + "\\u20013 ?");
}

// A table start inside a paragraph cuts it: the part before the table is a paragraph of its own, a
// line break right before the table is not written, and the rest is read from the table start on.
TEST(BodyWriter, ParagraphCutWhereATableStarts) {
  // A one-cell table over "cd".
  BlockBuilder block = Paragraphs({u"ab\vcd", u"e"});
  block.CellFormat(hostdoc::CellFormatFields{}).Table1Cells(1, 1, {{4, 6, 0, 1000}});
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  w.PrepareTables(false);
  w->WriteBody();
  const std::string row =
      "\\trowd\\irow0\\irowband0\\lastrow\\trgaph0\\trleft0\\trftsWidth1\\trftsWidthB3\\trftsWidthA3\\trpaddfl3"
      "\\trpaddft3\\trpaddfr3\\trpaddfb3\\clvertalt\\clftsWidth3\\clwWidth1000\\cellx1000";
  EXPECT_EQ(w.Take(), kPard + kPlain + " ab\\par" + row + "\\pard\\intbl\\nowidctlpar cd\\cell" + row + "\\row" + kPard +
                          " e");
  // Every character counted once, and one more for the block.
  EXPECT_EQ(w->bodyPosition_, 8u);
}

// The widths of the sections started in the body, in order.
std::vector<std::string> SectionWidths(const std::string& rtf) {
  std::vector<std::string> widths;
  const std::regex word("\\\\pgwsxn([0-9]+)");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), word); it != std::sregex_iterator(); ++it)
    widths.push_back((*it)[1]);
  return widths;
}

// After a cut paragraph the body position is where the text is: a section of one empty paragraph
// that follows still starts at its own paragraph.
TEST(BodyWriter, SectionsAfterACutParagraph) {
  BlockBuilder block = Paragraphs({u"abc", u"", u"ef"});
  block.SectionMark(SectionMarkFields{1, 1, 4}).SectionMark(SectionMarkFields{2, 5, 5}).SectionMark(SectionMarkFields{3, 6, 7});
  DocBuilder doc;
  doc.Block(block.Build());
  for (uint32_t width : {12000u, 11000u, 10000u}) doc.Section(SectionBuilder().HeaderU32(22, width).Build());
  WriterHarness w(doc.Build());
  w.PrepareTables();
  w->nextTableStart_ = 3;
  w->WriteBody();
  const std::string body = w.Take();
  EXPECT_EQ(SectionWidths(body), (std::vector<std::string>{"12000", "11000", "10000"})) << body;
  // The second section starts before the empty paragraph, the third before "ef".
  const size_t second = body.find("\\pgwsxn11000"), third = body.find("\\pgwsxn10000");
  EXPECT_LT(body.find("c\\par"), second);
  EXPECT_EQ(body.find("\\par", second), body.rfind("\\par", third));
  EXPECT_LT(third, body.find("ef"));
  EXPECT_EQ(w->bodyPosition_, 8u);
}

// A body without section marks (and without section records) is all section 1: its formatting is
// written once, before the text.
TEST(BodyWriter, ABodyWithoutSectionMarksIsOneSection) {
  const ExportedRtf out = ExportToRtf(DocBuilder().Block(Paragraphs({u"a", u"b"}).Build()).Build());
  ASSERT_EQ(out.code, 0);
  const size_t words = out.rtf.find("\\pgwsxn12240");
  EXPECT_NE(words, std::string::npos) << out.rtf;
  EXPECT_LT(words, out.rtf.find(" a\\par"));
  EXPECT_EQ(out.rtf.find("\\pgwsxn", words + 1), std::string::npos);
  EXPECT_EQ(out.rtf.find("\\sect\\"), std::string::npos);
}

TEST(BodyWriter, HeadersAndFootersAreWrittenInTheirSectionNotInPlace) {
  const std::vector<uint8_t> head = Paragraphs({u"Head"}).Build();
  const std::vector<uint8_t> left = Paragraphs({u"Left"}).Build();
  const std::vector<uint8_t> foot = Paragraphs({u"Foot"}).Build();
  struct Case {
    const char* what;
    SectionBuilder section;
    std::vector<std::string> groups;
  } cases[] = {
      {"a header and a footer", SectionBuilder().Story(0x1, head).Story(0x4, foot),
       {"{\\header" + kPard + kPlain + " Head\\par}", "{\\footer" + kPard + kPlain + " Foot\\par}"}},
      {"facing pages: the right-page ones are headerr and footerr",
       SectionBuilder().Story(0x1, head).Story(0x80, left).Story(0x4, foot),
       {"{\\headerl" + kPard + kPlain + " Left\\par}", "{\\headerr" + kPard + kPlain + " Head\\par}",
        "{\\footerr" + kPard + kPlain + " Foot\\par}"}},
  };
  for (Case& c : cases) {
    DocBuilder doc;
    doc.Block(Paragraphs({u"Body"}).Build()).Section(c.section.Build());
    const ExportedRtf out = ExportToRtf(doc.Build());
    ASSERT_EQ(out.code, 0) << c.what;
    const size_t sectionWords = out.rtf.find("\\pgwsxn"), body = out.rtf.find("Body");
    size_t previous = sectionWords;
    for (const std::string& group : c.groups) {
      const size_t at = out.rtf.find("\r\n" + group);
      EXPECT_NE(at, std::string::npos) << c.what << ": " << group << "\n" << out.rtf;
      EXPECT_GT(at, previous) << c.what << ": " << group;
      EXPECT_LT(at, body) << c.what << ": " << group;
      EXPECT_EQ(out.rtf.find(group, at + 3), std::string::npos) << c.what << ": written twice";
      previous = at;
    }
    EXPECT_EQ(out.rtf.rfind("{\\header", sectionWords), std::string::npos) << c.what << ": written in place";
  }
}

// A document with a text frame whose two blocks lie in a fixed object's data; its frame, headers and
// body as the walk meets them.
class StreamWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = Paragraphs({u"F1", u""}).Build();
    const std::vector<uint8_t> second = Paragraphs({u"F2"}).Build();
    frame_.insert(frame_.end(), second.begin(), second.end());
    DocBuilder doc;
    doc.Block(Paragraphs({u"B1", u""}).Build()).Block(Paragraphs({u"B2"}).Build());
    doc.FixedObjectRecord(hostdoc::FixedObject(frame_));
    doc.Section(SectionBuilder().Story(0x1, Paragraphs({u"H"}).Build()).Story(0x4, Paragraphs({u"Ft"}).Build()).Build());
    bytes_ = doc.Build();
    blocksEnd_ = doc.BlocksEnd();
  }
  // The walker set up with the frame among its anchored objects.
  void AddFrame(WriterHarness& w) {
    CFExpObject frame;
    frame.kind = kObjectKindTextFrame;
    frame.blockCount = 2;
    frame.firstBlock = w.Input() + blocksEnd_ + kFixedObjectHeadSize;
    w->anchoredObjects_.push_back(frame);
    w->textFrameCount_ = 1;
  }
  std::u16string Text(WriterHarness& w) {
    const FWString text = w->stream_.Text();
    return std::u16string(text.begin(), text.end());
  }

  std::vector<uint8_t> frame_, bytes_;
  size_t blocksEnd_ = 0;
};

TEST_F(StreamWalk, FramesThenHeadersAndFootersThenTheBody) {
  WriterHarness w(bytes_);
  ASSERT_EQ(w.Code(), 0);
  w->BuildSectionTable();
  AddFrame(w);
  w->BeginStreamWalk();
  uint32_t counter = 0, slot = 1, section = 1;
  std::vector<std::u16string> texts;
  std::vector<uint32_t> slots;
  do {
    w->NextStream(&counter, &slot, &section, 0);
    texts.push_back(Text(w));
    slots.push_back(slot);
  } while (counter < w->BodyBlockCount() && texts.size() < 10);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"F1\n", u"F2", u"H", u"Ft", u"B1\n", u"B2"}));
  // The header is slot 2 and the footer slot 4 (each reported one further); 0 in the body.
  EXPECT_EQ(slots, (std::vector<uint32_t>{1, 1, 3, 5, 0, 0}));
}

TEST_F(StreamWalk, AnchoredObjectsOfTheBlock) {
  WriterHarness w(bytes_);
  const uint8_t* first = w.Input() + 14;
  CFExpObject a, b, c;
  a.block = first, a.textPos = 2;
  b.block = first + 1, b.textPos = 7;  // another block
  c.block = first, c.textPos = 3;
  w->anchoredObjects_ = {a, b, c};
  w->stream_.Open(first, w->InputEnd());
  EXPECT_EQ(w->FirstAnchoredObject(), 2u);
  EXPECT_EQ(w->NextAnchoredObject(), 3u);
  EXPECT_EQ(w->NextAnchoredObject(), 0u);
  w->stream_.Open(nullptr, nullptr);
  EXPECT_EQ(w->FirstAnchoredObject(), 0u);
  EXPECT_EQ(w->NextAnchoredObject(), 0u);
}

// With more frames counted than found (no defined output), the frame phase ends where the frames do.
TEST_F(StreamWalk, FrameTextIsItsOwnGroupBeforeEverythingElse) {
  for (uint32_t counted : {1u, 2u}) {
    WriterHarness w(bytes_);
    w->BuildSectionTable();
    w->BuildSectionMap();
    AddFrame(w);
    w->textFrameCount_ = counted;
    w->WriteHeader();
    w->WriteColorTable();
    w.Take();
    w->WriteBody();
    const std::string body = w.Take();
    // The frame's first block leaves out its empty last paragraph; its last block closes the group.
    // The frame's text is captured into the frame's own buffer, for its shape (pictures and shapes).
    const CFCaptureBuffer& captured = w->anchoredObjects_[0].text;
    const std::string frameText(reinterpret_cast<const char*>(captured.Data()), captured.Length());
    EXPECT_EQ(frameText, "\r\n{\\shptxt" + kPard + kPlain + " F1\\par" + kPard + kPlain + " F2\\par}") << body;
    EXPECT_EQ(body.find("shptxt"), std::string::npos) << counted;
    EXPECT_LT(body.find("\\pgwsxn"), body.find("{\\header")) << counted;
    EXPECT_LT(body.find("{\\footer"), body.find("B1")) << counted;
    EXPECT_EQ(body.find("{\\header", body.find("{\\header") + 1), std::string::npos) << counted;
  }
}

}  // namespace
