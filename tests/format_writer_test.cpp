// Paragraph and character formats as the writer loads them from a block and writes them: the words in
// their fixed order, the spacing, border and tab-stop rules, the properties and the off values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/writer_harness.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::DocBuilder;
using hostdoc::ParaFormatFields;
using hostdoc::ParaRunFields;
using hostdoc::RunFields;

// A document whose runs bring red into the colour table (entry 1).
std::vector<uint8_t> RedDocument() {
  // Run fields start with the format index, the first position (from 1) and the number of
  // characters, so this run covers the single "x". The cases below reuse its colour 0x000000FF and
  // get index 1 for it, while 0x00123456 is not in the table and gets no word.
  return DocBuilder().Block(BlockBuilder(u"x").Run(RunFields{1, 1, 1, 0, 0x000000FF}).Build()).Build();
}

// `set` changes the context after the reset and before the write; `what` only labels a failure.
// WordsInTheirOrder expects the whole output, but TabStops expects just the part after its common
// prefix.
struct ParaCase {
  const char* what;
  std::function<void(CFExport&)> set;
  const char* expected;
};

TEST(ParaFormatWriter, WordsInTheirOrder) {
  // The top two bits of the flags hold the alignment: 1 is \qr, 2 is \qc, 3 is \qj, and 0 writes
  // no word. 0x39 sets the four bits 0x20, 0x10, 0x8 and 0x1, which give the four words from \keep
  // to \widctlpar; without 0x20 the writer says \nowidctlpar outright.
  const ParaCase cases[] = {
      {"the default state", [](CFExport&) {}, "\\pard\\itap0\\nowidctlpar"},
      {"exact line spacing",
       [](CFExport& e) {
         // Bit 0x8000 of the line spacing marks a height in twips, here 0xF0 = 240, and flag 0x2
         // makes it exact, which RTF shows by the minus sign. Without the high bit the value is a
         // percentage of a line: 150 gives 150 * 240 / 100 = 360 with \slmult1.
         e.para_.format.SetFlags(0x2);
         e.para_.format.SetLineSpacing(0x80F0);
       },
       "\\pard\\itap0\\nowidctlpar\\sl-240\\slmult0"},
      {"at-least line spacing", [](CFExport& e) { e.para_.format.SetLineSpacing(0x80F0); },
       "\\pard\\itap0\\nowidctlpar\\sl240\\slmult0"},
      {"one and a half lines", [](CFExport& e) { e.para_.format.SetLineSpacing(150); },
       "\\pard\\itap0\\nowidctlpar\\sl360\\slmult1"},
      {"flags and alignment", [](CFExport& e) { e.para_.format.SetFlags(0x39 | (2 << 14)); },
       "\\pard\\itap0\\keep\\keepn\\pagebb\\widctlpar\\qc"},
      {"right aligned with widow control",
       [](CFExport& e) { e.para_.format.SetFlags(0x20 | (1 << 14)); }, "\\pard\\itap0\\widctlpar\\qr"},
      {"justified", [](CFExport& e) { e.para_.format.SetFlags(3 << 14); }, "\\pard\\itap0\\nowidctlpar\\qj"},
      {"indents and spaces",
       [](CFExport& e) {
         e.para_.format.SetFirstIndent(-360);
         e.para_.format.SetLeftIndent(720);
         e.para_.format.SetRightIndent(100);
         e.para_.format.SetSpaceBefore(240);
         e.para_.format.SetSpaceAfter(120);
       },
       "\\pard\\itap0\\nowidctlpar\\fi-360\\li720\\ri100\\sb240\\sa120"},
      {"a paragraph style", [](CFExport& e) { e.para_.styleNumber = 16; }, "\\pard\\s16\\itap0\\nowidctlpar"},
      {"in a table", [](CFExport& e) { e.tableDepth_ = 1; }, "\\pard\\intbl\\nowidctlpar"},
      {"in a nested table", [](CFExport& e) { e.tableDepth_ = 2; }, "\\pard\\intbl\\itap2\\nowidctlpar"},
      {"in a table without pard",
       [](CFExport& e) {
         // With \pard, depth 1 needs only \intbl. Once the flag for \pard is cleared nothing
         // resets the nesting level of the paragraph before, so the level is written out as
         // \itap1.
         e.tableDepth_ = 1;
         e.out_.Flags() &= ~ExportFlags::kParaStartsWithPard;
       },
       "\\intbl\\itap1\\nowidctlpar"},
      {"a wide single border is thick at half the width",
       [](CFExport& e) {
         // The low four bits choose the sides: 0x4 is top, 0x1 left, 0x8 bottom. Of the bits above
         // them, 0x20 is a single line and 0x40 a double one. \brdrth draws at twice the pen
         // width, so 80 twips become \brdrw40; a single line of 75, as in the case with spacing,
         // stays \brdrs.
         e.para_.format.SetBorderBits(0xA4);
         e.para_.format.SetBorderWidth(80);
       },
       "\\pard\\itap0\\nowidctlpar\\brdrt\\brdrth\\brdrw40"},
      {"a wide double border keeps its width",
       [](CFExport& e) {
         e.para_.format.SetBorderBits(0xC4);
         e.para_.format.SetBorderWidth(80);
       },
       "\\pard\\itap0\\nowidctlpar\\brdrt\\brdrdb\\brdrw80"},
      {"all four sides are one box",
       [](CFExport& e) {
         e.para_.format.SetBorderBits(0xAF);
         e.para_.format.SetBorderWidth(15);
       },
       "\\pard\\itap0\\nowidctlpar\\box\\brdrs\\brdrw15"},
      {"two sides with spacing",
       [](CFExport& e) {
         // Two sides are no box, so the line, width and spacing words are repeated after each
         // side.
         e.para_.format.SetBorderBits(0xA9);
         e.para_.format.SetBorderWidth(75);
         e.para_.format.SetBorderSpacing(20);
       },
       "\\pard\\itap0\\nowidctlpar\\brdrl\\brdrs\\brdrw75\\brsp20\\brdrb\\brdrs\\brdrw75\\brsp20"},
      {"no side, no border", [](CFExport& e) { e.para_.format.SetBorderBits(0xE0); },
       "\\pard\\itap0\\nowidctlpar"},
      {"borders between paragraphs without a side", [](CFExport& e) { e.para_.format.SetBorderBits(0x20); },
       "\\pard\\itap0\\nowidctlpar\\brdrbtw"},
      {"borders between paragraphs in the line of the sides",
       [](CFExport& e) {
         // Bit 0x80 is clear here and in the case before, and these are the two that write
         // \brdrbtw; the cases with the bit set leave it out.
         e.para_.format.SetBorderBits(0x4C);
         e.para_.format.SetBorderWidth(20);
       },
       "\\pard\\itap0\\nowidctlpar\\brdrt\\brdrdb\\brdrw20\\brdrb\\brdrdb\\brdrw20\\brdrbtw\\brdrdb\\brdrw20"},
  };
  for (const ParaCase& c : cases) {
    WriterHarness w(RedDocument());
    w.PrepareTables();
    // The reset has to come before the case's own changes: it puts in the defaults that the first
    // case expects, and every other case departs from them.
    w->ResetParaState();
    c.set(w.Context());
    w->WriteParaFormat();
    EXPECT_EQ(w.Take(), c.expected) << c.what;
  }
}

// Sets the 14 tab stops; the ones not given are fillers.
void SetTabs(CFExport& e, std::vector<std::pair<uint8_t, uint16_t>> stops) {
  // All 14 slots are overwritten so that no stop left by the reset survives. A filler is a stop of
  // kind 1 at 32767, which ends the list for the writer.
  for (uint32_t i = 0; i < 14; ++i)
    e.para_.format.SetTab(i, i < stops.size() ? stops[i].first : 1, i < stops.size() ? stops[i].second : 32767);
}

// Kind 1 writes a bare \tx, 2 is right, 3 centred, 4 decimal, and 5 stands for the right edge of
// the text. Default stops at the end are left out: 3402, 4536 and 5670 are 3, 4 and 5 times 1134.
// The stop at 1134 is still written because the centred one at 3000 follows it. After 500, a stop
// at 2268 is 1768 away, more than one step of 1134, so it counts as real.
TEST(ParaFormatWriter, TabStops) {
  const char* kPrefix = "\\pard\\itap0\\nowidctlpar";
  const ParaCase cases[] = {
      {"the default stops", [](CFExport&) {}, ""},
      {"no stops at all", [](CFExport& e) { SetTabs(e, {}); }, ""},
      {"real stops, then the default stops",
       [](CFExport& e) { SetTabs(e, {{1, 1134}, {3, 3000}, {1, 3402}, {1, 4536}, {1, 5670}}); },
       "\\tx1134\\tqc\\tx3000"},
      {"kinds", [](CFExport& e) { SetTabs(e, {{2, 1000}, {4, 2000}, {3, 2500}}); },
       "\\tqr\\tx1000\\tqdec\\tx2000\\tqc\\tx2500"},
      {"a default stop too far from the one before is a stop of its own",
       [](CFExport& e) { SetTabs(e, {{3, 500}, {1, 2268}}); }, "\\tqc\\tx500\\tx2268"},
      {"stops that stop ascending end the list",
       [](CFExport& e) { SetTabs(e, {{1, 700}, {1, 500}, {3, 900}}); }, "\\tx700"},
      {"the right-edge stop at the section's text width",
       [](CFExport& e) { SetTabs(e, {{5, 0}}); }, "\\tqr\\tx8640"},
      {"the right-edge stop after the stops before the edge, less the right indent",
       [](CFExport& e) {
         // The edge is the text width less the right indent, 8640 - 640 = 8000. The stop at 500
         // lies before it and is kept; the one at 9000 lies behind it and is dropped.
         SetTabs(e, {{3, 500}, {5, 0}, {1, 9000}});
         e.para_.format.SetRightIndent(640);
       },
       "\\ri640\\tqc\\tx500\\tqr\\tx8000"},
      {"a right-edge stop without a section has no edge", [](CFExport& e) {
         SetTabs(e, {{3, 500}, {5, 0}});
         // The text width comes from the current section, so without one the right-edge stop has
         // no position and is skipped, while the centred stop stays.
         e.currentSection_ = nullptr;
       },
       "\\tqc\\tx500"},
      {"without a default tab width every stop is real",
       [](CFExport& e) {
         // With a width of 0 there are no default stops to compare with, so 1134 can't be dropped
         // as one of them.
         e.SetDefaultTabs(0);
         SetTabs(e, {{1, 1134}});
       },
       "\\tx1134"},
  };
  for (const ParaCase& c : cases) {
    WriterHarness w(RedDocument());
    w.PrepareTables();
    // The right-edge cases are computed from this width. These are ASSERTs because the next line
    // dereferences the section, and a different width would make those expectations meaningless.
    ASSERT_NE(w->currentSection_, nullptr);
    ASSERT_EQ(w->currentSection_->textWidth, 8640);
    w->ResetParaState();
    c.set(w.Context());
    w->WriteParaFormat();
    std::string expected = std::string(kPrefix) + c.expected;
    EXPECT_EQ(w.Take(), expected) << c.what;
  }
}

TEST(ParaFormatWriter, TabStopsInTheStyleSheet) {
  WriterHarness w(RedDocument());
  w.PrepareTables();
  w->out_.Flags() |= ExportFlags::kWritingStylesheet;
  // Clearing this flag is why both expectations below start at \itap0 instead of \pard.
  w->out_.Flags() &= ~ExportFlags::kParaStartsWithPard;
  w->ResetParaState();
  // The fillers are the style sheet's defaults; every stop up to the end marker is written; a
  // right-edge stop and all after it are dropped.
  SetTabs(w.Context(), {});
  w->WriteParaFormat();
  EXPECT_EQ(w.Take(), "\\itap0\\nowidctlpar");
  // In the body, default stops at the end would be left out; here 1134 and 2268 are both written.
  // Take returns only what was written since the last call, so the first output is not repeated.
  SetTabs(w.Context(), {{1, 1134}, {1, 2268}, {5, 0}, {1, 4000}});
  w->WriteParaFormat();
  EXPECT_EQ(w.Take(), "\\itap0\\nowidctlpar\\tx1134\\tx2268");
}

struct CharCase {
  const char* what;
  std::function<void(CFExport&)> set;
  const char* expected;
};

// Each case starts from a loaded run in font 0 at 24 half-points, and the expected text is the
// complete output.
TEST(CharFormatWriter, PropertiesAndOffValues) {
  const auto offValues = [](CFExport& e) { e.out_.Flags() |= ExportFlags::kWriteOffProperties; };
  // The returned function captures size and offset by value, since both parameters are gone by the
  // time the case runs it.
  const auto superscript = [](uint32_t size, int16_t offset) {
    return [size, offset](CFExport& e) {
      e.fontSize_ = size;
      e.run_.SetBaselineOffset(offset);
    };
  };
  const CharCase cases[] = {
      {"a plain run", [](CFExport&) {}, "\\plain\\f0\\fs24"},
      {"bold", [](CFExport& e) { e.charFormat_.SetWeight(700); }, "\\plain\\f0\\fs24\\b"},
      {"weight 600 is not bold", [](CFExport& e) { e.charFormat_.SetWeight(600); }, "\\plain\\f0\\fs24"},
      {"off values",
       [&](CFExport& e) {
         // A weight of 600 is below the bold limit, so with off values requested it yields \b0
         // rather than no word.
         e.charFormat_.SetWeight(600);
         offValues(e);
       },
       "\\plain\\f0\\fs24\\b0\\i0\\strike0\\ul0\\cf0\\cb0"},
      {"italic and strike-out",
       [](CFExport& e) {
         e.charFormat_.SetItalic(1);
         e.charFormat_.SetStrikeOut(1);
       },
       "\\plain\\f0\\fs24\\i\\strike"},
      {"single underline", [](CFExport& e) { e.charFormat_.SetUnderline(0x1); }, "\\plain\\f0\\fs24\\ul"},
      {"single by words", [](CFExport& e) { e.charFormat_.SetUnderline(0x5); }, "\\plain\\f0\\fs24\\ulw"},
      {"double", [](CFExport& e) { e.charFormat_.SetUnderline(0x2); }, "\\plain\\f0\\fs24\\uldb"},
      {"single and double", [](CFExport& e) { e.charFormat_.SetUnderline(0x3); }, "\\plain\\f0\\fs24\\ul\\uldb"},
      {"all three", [](CFExport& e) { e.charFormat_.SetUnderline(0x7); }, "\\plain\\f0\\fs24\\uldb\\ulw"},
      {"raised 60 twips", [](CFExport& e) { e.run_.SetBaselineOffset(60); }, "\\plain\\f0\\fs24\\up6"},
      {"lowered 65 twips", [](CFExport& e) { e.run_.SetBaselineOffset(-65); }, "\\plain\\f0\\fs24\\dn6"},
      // Offsets that half-points cannot hold: superscript and subscript move by a quarter of the size.
      {"raised a quarter of 11 pt", superscript(22, 55), "\\plain\\f0\\fs22\\super"},
      {"lowered a quarter of 11 pt", superscript(22, -55), "\\plain\\f0\\fs22\\sub"},
      {"raised a quarter and a point", superscript(22, 75), "\\plain\\f0\\fs22\\super\\up2"},
      {"lowered a quarter and half a point", superscript(22, -65), "\\plain\\f0\\fs22\\sub\\dn1"},
      {"a quarter of 10.5 pt", superscript(21, 52), "\\plain\\f0\\fs21\\super"},
      {"an offset no word holds", superscript(22, 57), "\\plain\\f0\\fs22\\up5"},
      {"a quarter without plain",
       [](CFExport& e) {
         // The same 55 twips that give \super after \plain are written here as a plain offset, cut
         // from 5.5 to 5 half-points.
         e.fontSize_ = 22;
         e.run_.SetBaselineOffset(55);
         e.out_.Flags() &= ~ExportFlags::kCharStartsWithPlain;
       },
       "\\f0\\fs22\\up5"},
      {"text colour", [](CFExport& e) { e.run_.SetTextColor(0x000000FF); }, "\\plain\\f0\\fs24\\cf1"},
      {"no text colour", [](CFExport& e) { e.run_.SetTextColor(0x40000000); }, "\\plain\\f0\\fs24"},
      {"a colour not in the table", [](CFExport& e) { e.run_.SetTextColor(0x00123456); }, "\\plain\\f0\\fs24"},
      {"background", [](CFExport& e) { e.run_.SetBackColor(0x000000FF); },
       "\\plain\\f0\\fs24\\cb1\\chshdng0\\chcfpat0\\chcbpat1"},
      {"a character style", [](CFExport& e) { e.run_.SetStyleId(12); }, "\\plain\\cs12\\f0\\fs24"},
      {"fbias", [](CFExport& e) { e.out_.Flags() |= ExportFlags::kWriteFbiasZero; }, "\\plain\\f0\\fs24\\fbias0"},
      {"no plain", [](CFExport& e) { e.out_.Flags() &= ~ExportFlags::kCharStartsWithPlain; }, "\\f0\\fs24"},
      {"no font", [](CFExport& e) { e.fontIndex_ = -1; }, "\\plain\\fs24"},
      {"only the properties of the mask",
       [](CFExport& e) {
         e.charFormat_.SetWeight(700);
         e.charFormat_.SetItalic(1);
         e.run_.SetTextColor(0x000000FF);
         // The mask admits bold and text colour only. Italic is set but left out, and so are font
         // and size; \plain does not depend on the mask.
         e.propertyMask_ = 0x4 | 0x80;
       },
       "\\plain\\b\\cf1"},
  };
  for (const CharCase& c : cases) {
    WriterHarness w(RedDocument());
    w.PrepareTables();
    w->LoadCharFormat(0);
    // The document's run is red, so without this every case would carry \cf1. 0x40000000 means no
    // text colour.
    w->run_.SetTextColor(0x40000000);
    c.set(w.Context());
    // Set beforehand so that the check after the write proves WriteCharFormat clears it, whichever
    // words it wrote.
    w->fontPairWritten_ = true;
    w->WriteCharFormat();
    EXPECT_EQ(w.Take(), c.expected) << c.what;
    EXPECT_FALSE(w->fontPairWritten_) << c.what;
  }
}

// Heights are twips of either sign, rounded to the nearest half-point with halves going up: 235 /
// 10 = 23.5 gives 24, 234 gives 23. A result of 0, as from -4, falls back to 24.
TEST(CharFormatWriter, SizeInHalfPoints) {
  const struct {
    int16_t height;
    uint32_t size;
  } cases[] = {{-240, 24}, {-235, 24}, {-234, 23}, {-5, 1}, {-4, 24}, {0, 24}, {200, 20}};
  for (const auto& c : cases) {
    hostdoc::CharFormatFields f;
    f.height = c.height;
    WriterHarness w(DocBuilder().Block(BlockBuilder(u"x").CharFormat(f).Build()).Build());
    w.PrepareTables();
    w->LoadCharFormat(0);
    EXPECT_EQ(w->fontSize_, c.size) << c.height;
  }
}

// A style id is mapped to the style's RTF number when it names a style of the right kind; another id
// names no style. A format index the block does not have is malformed input.
TEST(FormatLoading, StylesAndIndexes) {
  BlockBuilder block(u"ab\ncd");
  block.Flags(0x3 | 0x8 | 0x10);
  // The last field is the style id. Id 2 leads to the character style and gives \cs17; id 7 in the
  // next run has no entry in the map and gives no \cs.
  block.Run(RunFields{1, 1, 3, 0, 0x40000000, 0, 0, 0, 0x50000000, 2});
  block.Run(RunFields{1, 4, 2, 0, 0x40000000, 0, 0, 0, 0x50000000, 7});
  // Paragraph runs hold the first and last position, not a count, and the last one ends one past
  // the text: 6 for five characters. Style id 1 gives \s16; id 2 names a character style, the
  // wrong kind for a paragraph, so no \s is written.
  block.ParaRun(ParaRunFields{1, 1, 3, 1});
  block.ParaRun(ParaRunFields{1, 4, 6, 2});
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  w.PrepareTables(false);
  ExportStyleRec paragraph = {}, character = {};
  paragraph.styleKind = 483;
  paragraph.rtfNumber = 16;
  character.styleKind = 119;
  character.rtfNumber = 17;
  w->styles_ = {paragraph, character};
  // The map turns a style id into a position in styles_ counted from 1: id 1 is the paragraph
  // style, id 2 the character style.
  w->styleNumberMap_ = {0, 1, 2};
  w->WriteBody();
  EXPECT_EQ(w.Take(), "\\pard\\s16\\itap0\\nowidctlpar\\plain\\cs17\\f0\\fs24 ab\\par\\pard\\itap0\\nowidctlpar\\plain\\f0\\fs24 cd");

  // A run format 2 in a block of one format, and a paragraph format 3 of one.
  BlockBuilder badRun(u"ab");
  badRun.Run(RunFields{2, 1, 2});
  BlockBuilder badPara(u"ab");
  badPara.ParaRun(ParaRunFields{3, 1, 3});
  // Both blocks must fail with code 1 when the body is written directly and again through the
  // complete export, so the error reaches the caller unchanged.
  for (const BlockBuilder* bad : {&badRun, &badPara}) {
    WriterHarness h(DocBuilder().Block(bad->Build()).Build());
    EXPECT_EQ(ErrorOf([&] {
                h.PrepareTables(false);
                h->WriteBody();
              }),
              1);
    EXPECT_EQ(ExportToRtf(DocBuilder().Block(bad->Build()).Build()).code, 1);
  }
}

// A numbered paragraph takes the next list reference of the queue; the rest of a paragraph cut where
// a nested table starts takes none, and loses a hanging indent.
TEST(FormatLoading, NumberingAndTheListQueue) {
  ParaFormatFields numbered;
  numbered.numberingKind = 3;
  numbered.firstIndent = -360;
  numbered.leftIndent = 360;
  BlockBuilder block(u"a\nb");
  block.Flags(0x3 | 0x4).ParaFormat(numbered).ParaRun(ParaRunFields{1, 1, 2}).ParaRun(ParaRunFields{1, 3, 4});
  WriterHarness w(DocBuilder().Block(block.Build()).Build());
  w.PrepareTables();
  // Each entry is a list override and a level. The loads below take them from the front, so their
  // order decides what each step expects.
  w->listRefs_ = {{3, 0}, {4, 1}};
  // The test calls LoadParaFormat itself instead of WriteBody, so it has to open the stream first.
  w->stream_.Open(w.Input() + 14, w->InputEnd());
  w->LoadParaFormat(0);
  EXPECT_EQ(w->para_.listOverride, 3u);
  EXPECT_EQ(w->para_.format.NumberingKind(), 3);
  w->out_.Flags() |= ExportFlags::kNestedTableCut;
  // With the cut flag set, the numbering kind falls from 3 to 1 and the first indent from -360 to
  // 0. The queue is not touched: the same paragraph loaded again without the flag still gets
  // override 4 at level 1.
  w->LoadParaFormat(1);
  EXPECT_EQ(w->para_.listOverride, 0u);
  EXPECT_EQ(w->para_.format.NumberingKind(), 1);
  EXPECT_EQ(w->para_.format.FirstIndent(), 0);
  w->out_.Flags() &= ~ExportFlags::kNestedTableCut;
  w->LoadParaFormat(1);
  EXPECT_EQ(w->para_.listOverride, 4u);
  EXPECT_EQ(w->para_.listLevel, 1u);
  w->LoadParaFormat(0);  // the queue is used up
  EXPECT_EQ(w->para_.listOverride, 0u);
  // Every load moves the paragraph loaded before it into prevPara_, so the 4 of the previous step
  // shows up here.
  EXPECT_EQ(w->prevPara_.listOverride, 4u);
  EXPECT_EQ(w->prevPara_.marks, 0u);
}

}  // namespace
