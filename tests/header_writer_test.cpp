// The RTF header with the font table, and the colour table: which fonts and colours a document
// brings, in which order, and the bytes written for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/host_doc_builder.h"
#include "tests/support/writer_harness.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::CharFormatFields;
using hostdoc::DocBuilder;
using hostdoc::RunFields;

CharFormatFields Font(std::u16string face, uint8_t pitchFamily, uint8_t charset = 0) {
  CharFormatFields f;
  f.face = std::move(face);
  f.pitchFamily = pitchFamily;
  f.charset = charset;
  return f;
}

// One block whose runs use the given formats one after another, a character each.
std::vector<uint8_t> DocWithFormats(const std::vector<CharFormatFields>& formats) {
  BlockBuilder block(std::u16string(formats.size(), u'x'));
  for (size_t i = 0; i < formats.size(); ++i) {
    block.CharFormat(formats[i]);
    block.Run(RunFields{static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1), 1});
  }
  return DocBuilder().Block(block.Build()).Build();
}

std::string HeaderOf(const std::vector<uint8_t>& doc) {
  WriterHarness w(doc);
  EXPECT_EQ(w.Code(), 0);
  w->WriteHeader();
  return w.Take();
}

TEST(HeaderWriter, TimesNewRomanDocumentByteForByte) {
  const std::string expected =
      "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl\r\n"
      "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
      "{\\f1\\froman\\fcharset2\\fprq2 Symbol;}}";
  EXPECT_EQ(HeaderOf(DocWithFormats({Font(u"Times New Roman", 0x12)})), expected);
  // The whole export begins with it, and the colour table of black text follows it.
  const ExportedRtf out = ExportToRtf(DocWithFormats({Font(u"Times New Roman", 0x12)}));
  ASSERT_EQ(out.code, 0);
  EXPECT_EQ(out.rtf.substr(0, expected.size()), expected);
  EXPECT_EQ(out.rtf.substr(expected.size(), 14), "\r\n{\\colortbl ;");
}

TEST(HeaderWriter, DefaultFontAndTheSymbolFont) {
  struct Case {
    const char* what;
    std::vector<CharFormatFields> formats;
    const char* fonts;  // the font table's entries
    int deff;
  } cases[] = {
      {"symbol fonts only: Times New Roman is added and is the default",
       {Font(u"Symbol", 0x12, 2), Font(u"Wingdings", 0x02, 2)},
       "{\\f0\\froman\\fcharset2\\fprq2 Symbol;}\r\n{\\f1\\fnil\\fcharset2\\fprq2 Wingdings;}\r\n"
       "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}",
       2},
      {"the first font that is not a symbol font is the default",
       {Font(u"Wingdings", 0x02, 2), Font(u"Arial", 0x22), Font(u"Courier New", 0x31)},
       "{\\f0\\fnil\\fcharset2\\fprq2 Wingdings;}\r\n{\\f1\\fswiss\\fcharset0\\fprq2 Arial;}\r\n"
       "{\\f2\\fmodern\\fcharset0\\fprq1 Courier New;}\r\n{\\f3\\froman\\fcharset2\\fprq2 Symbol;}",
       1},
      {"faces differing in case are two fonts; a repeated one is one",
       {Font(u"Arial", 0x22), Font(u"ARIAL", 0x22), Font(u"Arial", 0x22)},
       "{\\f0\\fswiss\\fcharset0\\fprq2 Arial;}\r\n{\\f1\\fswiss\\fcharset0\\fprq2 ARIAL;}\r\n"
       "{\\f2\\froman\\fcharset2\\fprq2 Symbol;}",
       0},
      {"family words and pitch bits",
       {Font(u"S", 0x41), Font(u"D", 0x50), Font(u"N", 0x63, 161)},
       "{\\f0\\fscript\\fcharset0\\fprq1 S;}\r\n{\\f1\\fdecor\\fcharset0\\fprq0 D;}\r\n"
       "{\\f2\\fnil\\fcharset161\\fprq3 N;}\r\n{\\f3\\froman\\fcharset2\\fprq2 Symbol;}",
       0},
  };
  for (const Case& c : cases) {
    const std::string expected = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff" + std::to_string(c.deff) +
                                 "{\\fonttbl\r\n" + c.fonts + "}";
    EXPECT_EQ(HeaderOf(DocWithFormats(c.formats)), expected) << c.what;
  }
}

// A run's font is the entry of its own face; a face the table has only in other letter case finds
// the first such entry.
TEST(HeaderWriter, FindFontTakesItsOwnFaceBeforeOneInOtherCase) {
  WriterHarness w(DocWithFormats({Font(u"Arial", 0x22), Font(u"ARIAL", 0x22), Font(u"Arial", 0x22, 238)}));
  w->WriteHeader();
  for (uint32_t run = 0; run < 2; ++run) {
    w->LoadCharFormat(run);
    EXPECT_EQ(w->fontIndex_, int32_t(run)) << run;
    EXPECT_EQ(w->out_.CodePage(), 1252u) << run;
  }
  CharFormatRec lower = w->charFormat_;
  const std::u16string face = u"arial";
  lower.SetFace(face.data(), static_cast<uint32_t>(face.size()));
  EXPECT_EQ(w->FindFont(lower, nullptr), 0);
  // The charset is part of the font: Central European Arial is a font of its own, with its code page.
  w->LoadCharFormat(2);
  EXPECT_EQ(w->fontIndex_, 2);
  EXPECT_EQ(w->out_.CodePage(), 1250u);
}

TEST(HeaderWriter, EightBitFaceOfAnotherProducer) {
  CharFormatFields f = Font(u"", 0x31);
  f.face8 = "Courier New";
  BlockBuilder block(u"x");
  block.Flags(0x2).CharFormat(f);
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  w->WriteHeader();
  EXPECT_NE(w.Take().find("{\\f0\\fmodern\\fcharset0\\fprq1 Courier New;}"), std::string::npos);
}

// A face the document's code page cannot hold keeps its characters as "u" words, with their bytes
// in the font's own code page as the substitutes (two each here, for this entry only).
TEST(HeaderWriter, FaceOutsideTheDocumentCodePage) {
  const std::string header = HeaderOf(DocWithFormats({Font(u"\uFF2D\uFF33 \u660E\u671D", 0x01, 128),
                                                      Font(u"Caf\u00E9", 0x22)}));
  EXPECT_NE(header.find("{\\f0\\fnil\\fcharset128\\fprq1\\uc2\\u-211\\'82\\'6c\\u-205\\'82\\'72 "
                        "\\u26126\\'96\\'be\\u26397\\'92\\'a9;}"),
            std::string::npos)
      << header;
  // What the document's code page holds stays code-page text.
  EXPECT_NE(header.find("{\\f1\\fswiss\\fcharset0\\fprq2 Caf\\'e9;}"), std::string::npos) << header;
  // A character neither code page holds: its "u" word and "?".
  const std::string greek = HeaderOf(DocWithFormats({Font(u"A\u4E2DB", 0x22, 161)}));
  EXPECT_NE(greek.find("\\fprq2 A\\u20013 ?B;}"), std::string::npos) << greek;
}

std::string ColorTableOf(const std::vector<uint8_t>& doc) {
  WriterHarness w(doc);
  w->WriteHeader();
  w.Take();
  w->WriteColorTable();
  return w.Take();
}

TEST(ColorTableWriter, EachRealColourOnceInOrderOfUse) {
  BlockBuilder block(u"abcd");
  block.Run(RunFields{1, 1, 1, 0, 0x000000FF, 0, 0, 0, 0x000000FF});  // red text on red
  block.Run(RunFields{1, 2, 1, 0, 0x00FF0000, 0, 0, 0, 0x50000000});  // blue text
  block.Run(RunFields{1, 3, 1, 0, 0xFF000000, 0, 0, 0, 0x80000000});  // automatic
  block.Run(RunFields{1, 4, 1, 0, 0x40000000, 0, 0, 0, 0x000000FF});
  // A cell format: its background and border colours are black.
  block.CellFormat().Flags(0x3 | 0x400);
  EXPECT_EQ(ColorTableOf(DocBuilder().Block(block.Build()).Build()),
            "\r\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green0\\blue0;}");

  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  w->WriteHeader();
  w->WriteColorTable();
  const struct {
    uint32_t color;
    int32_t index;
  } lookups[] = {{0x000000FF, 1}, {0x00FF0000, 2}, {0, 3}, {0x00123456, 0},
                 {0x40000000, 0}, {0x50000000, 0}, {0x80000000, 0}, {0xFF000000, 0}};
  for (const auto& l : lookups) EXPECT_EQ(w->GetColorIndex(l.color), l.index) << std::hex << l.color;
}

TEST(ColorTableWriter, MarkerColoursOnlyGiveTheEmptyTable) {
  BlockBuilder block(u"ab");
  block.Run(RunFields{1, 1, 1, 0, 0x40000000, 0, 0, 0, 0x50000000});
  block.Run(RunFields{1, 2, 1, 0, 0xFF000000, 0, 0, 0, 0x80000000});
  EXPECT_EQ(ColorTableOf(DocBuilder().Block(block.Build()).Build()), "\r\n{\\colortbl ;}");
}

}  // namespace
