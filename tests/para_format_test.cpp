// Paragraph formatting: indents and spacing clamped into their fields, line spacing, table mode,
// tab stops (adding, replacing, the right edge, the default stops), paragraph borders, "pard",
// old-style numbering words, and the record a paragraph end interns in its block.
#include <gtest/gtest.h>

#include <string>

#include "common/control_word_ids.h"
#include "reader/import.h"
#include "reader/pn_word_table.h"
#include "tests/support/format_driver.h"
#include "tests/support/reader_driver.h"

namespace {

// The record the current paragraph would end with, as interned in the block.
ParaFormatRec Record(FormatDriver& d) {
  const int32_t index = d.im().FindOrAddParaFormat(false);
  return d.im().CurrentBlock().paraFormats_.at(static_cast<size_t>(index - 1));
}

struct ParaCase {
  const char* rtf;
  int64_t expected;
};

template <class Probe>
void ExpectRecords(const char* what, Probe probe, std::initializer_list<ParaCase> cases) {
  for (const ParaCase& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    EXPECT_EQ(probe(Record(d)), c.expected) << what << " after " << c.rtf;
  }
}

TEST(ParagraphWords, IndentsAndSpacingStayInTheirFields) {
  ExpectRecords("left", [](const ParaFormatRec& r) { return r.LeftIndent(); },
                {{"\\li360", 360}, {"\\li-5", 0}, {"\\li40000", 32767}, {"\\li2147483647", 32767}});
  ExpectRecords("right", [](const ParaFormatRec& r) { return r.RightIndent(); },
                {{"\\ri720", 720}, {"\\ri-720", 0}, {"\\ri65536", 32767}});
  ExpectRecords("first", [](const ParaFormatRec& r) { return r.FirstIndent(); },
                {{"\\fi-720\\li360", -360},  // never before the left margin
                 {"\\fi-720\\li1440", -720},
                 {"\\fi40000", 32767},
                 {"\\fi-40000", 0},
                 {"\\li32767\\fi-40000", -32767}});
  ExpectRecords("before", [](const ParaFormatRec& r) { return r.SpaceBefore(); },
                {{"\\sb240", 240}, {"\\sb-1", 0}, {"\\sb70000", 65535}});
  ExpectRecords("after", [](const ParaFormatRec& r) { return r.SpaceAfter(); },
                {{"\\sa120", 120}, {"\\sa-1", 0}, {"\\sa70000", 65535}});
}

TEST(ParagraphWords, LineSpacing) {
  struct Case {
    const char* rtf;
    uint16_t spacing;
    bool exact;
  };
  const Case cases[] = {
      {"", 100, false},
      {"\\sl-240", 0x80F0, true},
      {"\\sl240", 0x80F0, false},
      {"\\sl360\\slmult1", 150, false},
      {"\\sl0", 100, false},
      {"\\sl1000", 100, false},
      {"\\sl1000\\slmult1", 417, false},
      {"\\sl360\\slmult0", 0x8000 | 360, false},
      {"\\sl360\\slmult0\\slmult1", 0x8000 | 360, false},  // the remembered value is gone
      {"\\slmult1", 100, false},
      {"\\sl-40000", 0xFFFF, true},                      // clamped into 15 bits, not wrapped
      {"\\sl40000", 0xFFFF, false},
      {"\\sl2147483647\\slmult1", 0x7FFF, false},        // computed wide, clamped to a percentage
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    const ParaFormatRec r = Record(d);
    EXPECT_EQ(r.LineSpacing(), c.spacing) << c.rtf;
    EXPECT_EQ((r.Flags() & 0x2) != 0, c.exact) << c.rtf;
  }
}

TEST(ParagraphWords, AlignmentKeepAndWidowFlags) {
  ExpectRecords("flags", [](const ParaFormatRec& r) { return r.Flags(); },
                {{"\\qr", 0x4000},
                 {"\\qc", 0x8000},
                 {"\\qj", 0xC000},
                 {"\\qj\\ql", 0},
                 {"\\keep\\keepn\\pagebb\\widctlpar", 0x39},
                 {"\\widctlpar\\nowidctlpar", 0},
                 {"\\qc\\keep\\pard", 0}});
  FormatDriver d;
  d.Run("\\qc\\keep");
  const int32_t index = d.im().FindOrAddParaFormat(true);  // an empty last paragraph
  EXPECT_EQ(d.im().CurrentBlock().paraFormats_[static_cast<size_t>(index - 1)].Flags(), 0);
  // The same record is interned once.
  d.Run("\\pard");
  EXPECT_EQ(d.im().FindOrAddParaFormat(false), index);
}

TEST(ParagraphWords, TableMode) {
  struct Case {
    const char* rtf;
    uint32_t flags;
    uint32_t generator;
  };
  const Case cases[] = {
      {"\\intbl", kStateInTable, 0},
      {"\\intbl0", 0, 0},
      {"\\itap1", 0, 0},
      {"\\itap2", kStateDepthOnly, 0},
      {"\\intbl\\itap2", kStateInTable, 0},
      {"\\itap2\\intbl", kStateInTable, 0},
      {"\\intbl\\itap0", 0, 0},
      {"\\itap2\\itap-1", 0, 0},
      {"\\itap1", kStateInTable, 0x2},  // that generator's depth 1 is a table
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.im().generatorFlags_ = c.generator;
    d.Run(c.rtf);
    EXPECT_EQ(d.state().stateFlags & kStateTableMode, c.flags) << c.rtf;
  }
  FormatDriver d;
  d.Run("\\tscfirstrow\\tsclastcol");
  EXPECT_EQ(d.im().pendingCellEndFlags_, 0x240u);
  d.Run("\\tscbandhorzodd");
  EXPECT_EQ(d.im().pendingCellEndFlags_, 0x260u);
  d.Run("\\pard\\tscswcell");
  EXPECT_EQ(d.im().pendingCellEndFlags_, 0x180u);
}

TEST(ParagraphWords, PardInATableEndsTableModeForTheEnclosingGroups) {
  FormatDriver d;
  d.Run("\\intbl{\\b{\\itap2\\pard");
  EXPECT_EQ(d.state().stateFlags & kStateTableMode, 0u);
  for (const GroupStateRec& saved : d.im().stateStack_) EXPECT_EQ(saved.stateFlags & kStateTableMode, 0u);
  d.Run("}}");
  EXPECT_EQ(d.state().stateFlags & kStateTableMode, 0u);

  // "pard" resets the paragraph, not the characters.
  FormatDriver p;
  p.Run("\\b\\li720\\tx500\\cbpat1\\ls2\\ilvl3\\sl360\\pard\\slmult1");
  EXPECT_EQ(p.state().charFormat.Weight(), 700);
  EXPECT_TRUE(p.state().paraFormat == p.im().defaultState_.paraFormat);
  EXPECT_TRUE(p.state().paraShading == p.im().defaultState_.paraShading);
  EXPECT_EQ(p.state().tabCount, 0);
  EXPECT_EQ(p.state().listLevel, 0u);
  EXPECT_EQ(p.im().listNumberingState_, 0u);
}

TEST(TabStops, AddingReplacingAndDefaults) {
  struct Case {
    const char* rtf;
    const char* tabs;
  };
  const Case cases[] = {
      // Sorted in, a kind replaced, then default stops from the first multiple of 720 more than
      // 28 twips beyond the last stop.
      {"\\tx2000\\tx1000\\tqc\\tx1000",
       "3@1000 1@2000 1@2160 1@2880 1@3600 1@4320 1@5040 1@5760 1@6480 1@7200 1@7920 1@8640 1@9360 1@10080|14"},
      {"\\tqr\\tx700\\tqdec\\tb1400\\tx1420",
       "2@700 4@1400 1@1420 1@2160 1@2880 1@3600 1@4320 1@5040 1@5760 1@6480 1@7200 1@7920 1@8640 1@9360|14"},
      {"", "1@720 1@1440 1@2160 1@2880 1@3600 1@4320 1@5040 1@5760 1@6480 1@7200 1@7920 1@8640 1@9360 1@10080|14"},
      {"\\tx0\\tx-5", "1@720 1@1440 1@2160 1@2880 1@3600 1@4320 1@5040 1@5760 1@6480 1@7200 1@7920 1@8640 1@9360 1@10080|14"},
      // Positions beyond the 16-bit field or at the end marker are no stops, not wrapped ones.
      {"\\tx70000\\tx40000\\tx32767\\tx32000", "1@32000 1@32400|2"},
      // The default stops end at the end marker instead of wrapping past 65535.
      {"\\tx30000", "1@30000 1@30240 1@30960 1@31680 1@32400|5"},
      // A right stop at the right edge of the text (8640 less the right indent) follows the edge.
      {"\\tx1000\\tqr\\tx8636\\tx9000", "1@1000 5@0|2"},
      {"\\ri640\\tqr\\tx8004", "5@0|1"},
      {"\\tqr\\tx8630", "2@8630 1@9360 1@10080 1@10800 1@11520 1@12240 1@12960 1@13680 1@14400 1@15120 1@15840 1@16560 1@17280 1@18000|14"},
      {"\\intbl\\tqr\\tx8640", "2@8640 1@9360 1@10080 1@10800 1@11520 1@12240 1@12960 1@13680 1@14400 1@15120 1@15840 1@16560 1@17280 1@18000|14"},
      // In a table a decimal first stop gets no default stops.
      {"\\intbl\\tqdec\\tx1000", "4@1000|1"},
      {"\\tqdec\\tx1000", "4@1000 1@1440 1@2160 1@2880 1@3600 1@4320 1@5040 1@5760 1@6480 1@7200 1@7920 1@8640 1@9360 1@10080|14"},
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    EXPECT_EQ(DescribeTabs(Record(d)), c.tabs) << c.rtf;
    EXPECT_EQ(d.state().pendingTabKind, 1) << c.rtf;
  }
}

TEST(TabStops, FullListsAndTheHangingIndentStop) {
  std::string fourteen;
  for (int i = 1; i <= 14; ++i) fourteen += "\\tx" + std::to_string(1000 * i);
  FormatDriver beyond;
  beyond.Run(fourteen + "\\tx20000");
  EXPECT_EQ(beyond.state().tabCount, 14);
  EXPECT_EQ(beyond.state().paraFormat.TabPosition(13), 14000);
  FormatDriver before;
  before.Run(fourteen + "\\tqc\\tx500");
  EXPECT_EQ(before.state().tabCount, 14);
  EXPECT_EQ(before.state().paraFormat.TabKind(0), 3);
  EXPECT_EQ(before.state().paraFormat.TabPosition(0), 500);
  EXPECT_EQ(before.state().paraFormat.TabPosition(13), 13000);

  // With the document's option, a left indent sets a stop that never replaces an explicit one.
  struct Case {
    const char* rtf;
    uint32_t options;
    bool styleSheet;
    const char* stops;  // the paragraph's own stops
  };
  const Case cases[] = {
      {"\\li720", 1, false, "1@720"},
      {"\\tqc\\tx720\\li720", 1, false, "3@720"},
      {"\\li720\\tqc\\tx720", 1, false, "3@720"},
      {"\\li720", 0, false, ""},
      {"\\li720", 1, true, ""},
      {"\\li0", 1, false, ""},
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.im().docQvOptions_ = c.options;
    if (c.styleSheet) d.im().contextFlags_ |= kContextStyleSheet;
    d.Run(c.rtf);
    std::string own;
    for (int i = 0; i < d.state().tabCount; ++i)
      own += (i ? " " : "") + std::to_string(d.state().paraFormat.TabKind(i)) + "@" +
             std::to_string(d.state().paraFormat.TabPosition(i));
    EXPECT_EQ(own, c.stops) << c.rtf;
    EXPECT_EQ(d.state().pendingTabKind, 1) << c.rtf;
  }
}

TEST(TabStops, DefaultWidths) {
  struct Case {
    int32_t width;
    const char* defaults;
    const char* empty;  // an empty paragraph's completed list
  };
  const Case cases[] = {
      {0, "|0", "|0"},
      {-5, "|0", "|0"},
      {5000, "1@5000 1@10000 1@15000 1@20000 1@25000 1@30000|6", "1@5000 1@10000 1@15000 1@20000 1@25000 1@30000|6"},
      {32767, "|0", "|0"},
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.im().SetDefaultTabs(c.width);
    EXPECT_EQ(DescribeTabs(d.im().defaultTabStops_), c.defaults) << c.width;
    EXPECT_EQ(DescribeTabs(Record(d)), c.empty) << c.width;
  }
  FormatDriver d;
  d.im().SetDefaultTabs(0);
  d.Run("\\tx1000");
  EXPECT_EQ(DescribeTabs(Record(d)), "1@1000|1");
}

TEST(Borders, ParagraphSequences) {
  struct Case {
    const char* rtf;
    uint16_t bits;
    uint16_t width;
  };
  const Case cases[] = {
      {"", 0xA0, 0},
      {"\\box\\brdrs\\brdrw30", 0xF | 0x20 | 0x80, 30},
      {"\\brdrt\\brdrdb\\brdrw10", 0x4 | 0x40 | 0x80, 10},
      {"\\brdrt\\brdrtriple\\brdrw10", 0x4 | 0x40 | 0x80, 15},
      {"\\brdrbtw\\brdrs", 0x20, 0},
      {"\\brdrbtw\\brdrs\\brdrbtw\\brdrnone", 0xA0, 0},
      // The first style word decides (mode 1) until a "brdrw" takes over (mode 2).
      {"\\brdrt\\brdrs\\brdrb\\brdrth", 0x4 | 0x8 | 0x20 | 0x80, 15},
      {"\\brdrt\\brdrs\\brdrb\\brdrth\\brdrw40", 0x4 | 0x8 | 0x20 | 0x80, 80},
      {"\\brdrl\\brdrw20\\brdrr\\brdrs\\brdrw50", 0x1 | 0x2 | 0x20 | 0x80, 20},
      // A width of 0 takes the side away; with no side left the defaults return.
      {"\\brdrl\\brdrs\\brdrw0", 0xA0, 0},
      {"\\box\\brdrs\\brdrl\\brdrs\\brdrw0", 0x2 | 0x4 | 0x8 | 0x20 | 0x80, 15},
      {"\\brdrt\\brdrs\\brdrw-10", 0xA0, 0},
      // Products are computed wide and clamped to the field.
      {"\\brdrt\\brdrtriple\\brdrw2000000000", 0x4 | 0x40 | 0x80, 0x7FFF / 2},
      {"\\brdrt\\brdrs\\brdrw70000", 0x4 | 0x20 | 0x80, 0x7FFF},
      // Words for other targets leave the paragraph alone.
      {"\\clbrdrl\\brdrw20\\brdrdb\\trbrdrt\\brdrs\\pgbrdrt\\brdrs\\brdrbar\\brdrs\\cldglu\\brdrs", 0xA0, 0},
      {"\\brdrs\\brdrw20", 0xA0, 0},
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    const ParaFormatRec r = Record(d);
    EXPECT_EQ(r.BorderBits(), c.bits) << c.rtf;
    EXPECT_EQ(r.BorderWidth(), c.width) << c.rtf;
  }
  FormatDriver d;
  d.Run("\\box\\brsp40\\brsp80");
  EXPECT_EQ(d.state().paraFormat.BorderSpacing(), 40);  // only while it is still 0
  d.Run("\\brdrnil");
  EXPECT_EQ(d.im().borderSide_, 0u);
  EXPECT_EQ(d.im().borderWidth_, 0);
  d.Run("\\pgbrdrt\\brdrs\\brdrw10\\pard");
  EXPECT_EQ(d.im().borderSide_, 0u);
  EXPECT_EQ(d.im().borderStyle_, 0u);
}

TEST(Numbering, OldStyleWords) {
  FormatDriver d;
  d.Run("{\\pn\\pnlvlblt\\pnf3\\pnindent-5\\pnsp90\\pnstart0\\pnfs4000{\\pntxtb \\'b7}{\\pntxta )}");
  const PnLevelRec& pn = d.im().pnLevel_;
  EXPECT_EQ(pn.level, kPnLevelBullet);
  EXPECT_EQ(pn.fontNumber, 3);
  EXPECT_EQ(pn.flags & kPnFontGiven, kPnFontGiven);
  EXPECT_EQ(pn.indent, 0);
  EXPECT_EQ(pn.spacing, 90);
  EXPECT_EQ(pn.start, 1);
  EXPECT_EQ(pn.fontSize, -1);  // 4000 is no size
  EXPECT_EQ(pn.textBeforeLength, 1u);
  EXPECT_EQ(pn.textBefore[0], u'\u00B7');
  EXPECT_EQ(pn.charBefore, u'\u00B7');
  EXPECT_EQ(pn.textAfterLength, 1u);
  EXPECT_EQ(pn.textAfter[0], u')');
  EXPECT_EQ(d.state().destination, kCwPn);

  struct Case {
    const char* words;  // inside a "pn" group
    int32_t format;
    uint32_t flags;
    uint32_t underline;
    uint32_t alignment;
  };
  const Case cases[] = {
      {"\\pnucrm", 1, 0, 0, 0},
      {"\\pnord", 5, 0, 0, 0},
      {"\\pncard", 6, 0, 0, 0},
      {"\\pnordt", 7, 0, 0, 0},
      {"\\pnirohad", 21, 0, 0, 0},
      {"\\pnaiu\\pnulhair", 0, 0, 0, 0},
      {"\\pnb\\pni0", 0, kPnBoldGiven | kPnBold | kPnItalicGiven, 0, 0},
      {"\\pnscaps\\pnscaps0", 0, kPnSmallCapsGiven, 0, 0},
      {"\\pnuld", 0, kPnUnderlineGiven, 4, 0},
      {"\\pnulwave\\pnuldb0", 0, kPnUnderlineGiven, 0, 0},
      {"\\pnuldb\\pnulnone", 0, kPnUnderlineGiven, 0, 0},
      {"\\pnprev\\pnhang\\pnrestart", 0, kPnPrev | kPnHang | kPnRestart, 0, 0},
      {"\\pnqr\\pnqc", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    FormatDriver n;
    n.Run(std::string("{\\pn") + c.words);
    EXPECT_EQ(n.im().pnLevel_.numberFormat, c.format) << c.words;
    EXPECT_EQ(n.im().pnLevel_.flags, c.flags) << c.words;
    EXPECT_EQ(n.im().pnLevel_.underline, c.underline) << c.words;
    EXPECT_EQ(n.im().pnLevel_.alignment, c.alignment) << c.words;
  }

  // Outside a numbering group the words change nothing; "pnlvl" copies a default level.
  FormatDriver outside;
  outside.Run("\\pnucrm\\pnb\\pnlvl3");
  EXPECT_EQ(outside.im().pnLevel_.numberFormat, 0);
  EXPECT_EQ(outside.im().pnLevel_.flags, 0u);
  outside.im().pnDefaultLevels_[3].indent = 360;
  outside.Run("{\\pn\\pnlvl3");
  EXPECT_EQ(outside.im().pnLevel_.level, 3);
  EXPECT_EQ(outside.im().pnLevel_.indent, 360);
  outside.Run("\\pnlvl10");
  EXPECT_EQ(outside.im().pnLevel_.level, 3);

  // Texts keep at most 31 characters.
  FormatDriver longText;
  longText.Run("{\\pn{\\pntxtb 0123456789012345678901234567890123456789}}");
  EXPECT_EQ(longText.im().pnLevel_.textBeforeLength, 31u);
  EXPECT_EQ(longText.im().pnLevel_.charBefore, u'0');
  EXPECT_EQ(longText.im().pnLevel_.textBefore[31], 0);
}

TEST(Numbering, ListLevelWord) {
  struct Case {
    const char* rtf;
    uint32_t level;
    uint32_t pending;
  };
  const Case cases[] = {
      {"\\ilvl3", 3, 0x1},
      {"\\ilvl9", 9, 0},   // beyond the list levels: no numbering
      {"\\ilvl0", 0, 0},   // no change
      {"\\ilvl-1", 0, 0},  // a negative level indexes no level: ignored
      {"{\\pn\\ilvl2", 2, 0},
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    EXPECT_EQ(d.state().listLevel, c.level) << c.rtf;
    EXPECT_EQ(d.im().listNumberingState_, c.pending) << c.rtf;
  }
}

TEST(Numbering, GeneratedWordTable) {
  const size_t count = sizeof(kPnWords) / sizeof(kPnWords[0]);
  EXPECT_EQ(count, 57u);  // with the 13 words the handler codes itself: its 70
  for (size_t i = 1; i < count; ++i) EXPECT_LT(kPnWords[i - 1].word, kPnWords[i].word);
}

TEST(ParagraphWords, ThroughTheTokenLoop) {
  // Each paragraph end interns the paragraph's format; "pard" brings back the first one.
  ReaderRun run("{\\rtf1 \\qc\\li720\\fi-1440 one\\par\\pard two\\par\\qc\\li720\\fi-1440 three\\par}");
  ASSERT_EQ(run.Parse(), 0);
  ASSERT_EQ(run.blocks().size(), 1u);
  const CFTextBlock& block = run.blocks()[0];
  ASSERT_GE(block.paraRuns_.size(), 3u);
  EXPECT_EQ(block.paraRuns_[0].FormatIndex(), block.paraRuns_[2].FormatIndex());
  EXPECT_NE(block.paraRuns_[0].FormatIndex(), block.paraRuns_[1].FormatIndex());
  const ParaFormatRec& first = block.paraFormats_.at(block.paraRuns_[0].FormatIndex() - 1u);
  EXPECT_EQ(first.Flags() >> 14, 2);
  EXPECT_EQ(first.LeftIndent(), 720);
  EXPECT_EQ(first.FirstIndent(), -720);
  // The hanging indent got its stop, then the default stops follow.
  EXPECT_EQ(DescribeTabs(first).substr(0, 14), "1@720 1@1440 1");
}

}  // namespace
