// Character formatting: the toggles and sizes of the character words, baseline offsets, colours
// and shadings as run colours, "plain", the symbol words with their delimiters, and the encoding
// words. The words run through their handlers on small RTF fragments (tests/support/format_driver).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "reader/import.h"
#include "reader/symbol_word_chars.h"
#include "reader/token_ids.h"
#include "tests/support/format_driver.h"

namespace {

struct ValueCase {
  const char* rtf;
  int64_t expected;
};

using Probe = std::function<int64_t(FormatDriver&)>;

void ExpectValues(const char* what, const Probe& probe, std::initializer_list<ValueCase> cases) {
  for (const ValueCase& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    EXPECT_EQ(probe(d), c.expected) << what << " after " << c.rtf;
  }
}

TEST(CharacterWords, TogglesAndUnderlines) {
  ExpectValues("weight", [](FormatDriver& d) { return d.state().charFormat.Weight(); },
               {{"\\b", 700}, {"\\b1", 700}, {"\\b2", 700}, {"\\b0", 400}, {"\\b\\b0", 400}, {"\\b-1", 700}});
  ExpectValues("italic", [](FormatDriver& d) { return d.state().charFormat.Italic(); },
               {{"\\i", 1}, {"\\i0", 0}, {"\\i\\i0", 0}});
  ExpectValues("strike-out", [](FormatDriver& d) { return d.state().charFormat.StrikeOut(); },
               {{"\\strike", 1}, {"\\striked", 1}, {"\\strike\\striked0", 0}});
  ExpectValues("underline", [](FormatDriver& d) { return d.state().charFormat.Underline(); },
               {{"\\ul", 0x1},
                {"\\uldb\\ul", 0x1},
                {"\\uldb\\ulw", 0x7},
                {"\\ulw", 0x5},
                {"\\ulw\\uldb", 0x6},
                {"\\ulw\\ul", 0x1},
                {"\\ul\\ul0", 0},
                {"\\uldb\\ulnone", 0}});
  ExpectValues("flags", [](FormatDriver& d) { return d.state().stateFlags & 0xD; },
               {{"\\caps", 0x1}, {"\\v", 0x4}, {"\\deleted", 0x8}, {"\\v\\caps\\v0", 0x1}, {"\\deleted\\deleted0", 0}});
}

TEST(CharacterWords, SizesClampToTheHeightField) {
  auto height = [](FormatDriver& d) { return d.state().charFormat.Height(); };
  ExpectValues("height", height,
               {{"\\fs", -240},
                {"\\fs0", -240},
                {"\\fs24", -240},
                {"\\fs1", -10},
                {"\\fs-20", -240},
                {"\\fs3276", -32760},
                // Beyond the 16-bit height the size is the largest that fits, not a wrapped value.
                {"\\fs3277", -32760},
                {"\\fs32766", -32760},
                {"\\fs32767", -240}});
  FormatDriver d;
  d.Run("\\fs40");
  EXPECT_EQ(d.im().listLevelFontSize_, 400);
}

TEST(CharacterWords, BaselineOffsetOfTheRun) {
  auto offset = [](FormatDriver& d) { return d.im().RunBaselineOffset(); };
  ExpectValues("run offset", offset,
               {{"", 0},
                {"\\up", 60},
                {"\\dn", -60},
                {"\\up3", 30},
                {"\\super", 60},
                {"\\sub", -60},
                {"\\fs48\\super", 120},
                {"\\fs25\\sub", -62},
                {"\\up200\\super", 960},
                {"\\dn200\\sub", -960},
                {"\\up2147483647\\super", 960},
                {"\\dn2147483647", -960},
                {"\\super\\nosupersub", 0},
                {"\\up10\\super\\nosupersub", 100}});
}

TEST(CharacterWords, PropertyMask) {
  ExpectValues("mask", [](FormatDriver& d) { return d.state().propertyMask; },
               {{"\\b0", 0x4},
                {"\\i\\strike", 0x28},
                {"\\ulnone\\fs20", 0x12},
                {"\\up\\nosupersub", 0x40},
                {"\\cf1", 0x80},
                {"\\cb1", 0x100},
                {"\\chbgcross", 0x100},
                {"\\chshdng100\\highlight1\\cchs5\\v", 0},
                {"\\f9", 0}});
}

// A colour table of three entries: automatic, red, dark green.
constexpr const char* kColors = "{\\colortbl;\\red255;\\red0\\green128\\blue0;}";

TEST(ColorTable, EntriesAndLookups) {
  FormatDriver d;
  d.Run("{\\colortbl;\\red255;\\green255\\red256;  junk\\blue1 ;}");
  ASSERT_EQ(d.im().colorTable_.size(), 4u);
  EXPECT_EQ(d.im().colorTable_[0], 0xFF000000u);  // a bare ";": automatic
  EXPECT_EQ(d.im().colorTable_[1], 0x000000FFu);
  EXPECT_EQ(d.im().colorTable_[2], 0x0000FF00u);  // 256 is taken modulo 256
  EXPECT_EQ(d.im().colorTable_[3], 0x00010000u);
  EXPECT_EQ(d.im().GetColor(1), 0x000000FFu);
  EXPECT_EQ(d.im().GetColor(4), 0xFF000000u);
  EXPECT_EQ(d.im().GetColor(-1), 0xFF000000u);

  // A second table, or one outside the body, is skipped whole.
  d.Run("{\\colortbl;\\red9;}{\\fonttbl{\\colortbl;\\red8;}}");
  EXPECT_EQ(d.im().colorTable_.size(), 4u);
}

TEST(ColorTable, TextAndBackgroundColoursOfRuns) {
  struct Case {
    const char* rtf;
    uint32_t text;
    uint32_t back;
  };
  const Case cases[] = {
      {"\\cf0", 0x40000000u, 0x50000000u},
      {"\\cf1", 0x000000FFu, 0x50000000u},
      {"\\cf99", 0x40000000u, 0x50000000u},
      {"\\cb2", 0x40000000u, 0x00008000u},
      {"\\cb0", 0x40000000u, 0x50000000u},
      {"\\cb99", 0x40000000u, 0x50000000u},
      {"\\highlight1", 0x40000000u, 0x000000FFu},
      {"\\highlight1\\cb2", 0x40000000u, 0x000000FFu},  // the highlight wins
      {"\\chcbpat2", 0x40000000u, 0x00008000u},
      {"\\chcbpat0", 0x40000000u, 0x50000000u},       // an automatic background is no colour
      {"\\chcbpat2\\chbgcross\\chshdng5000", 0x40000000u, 0x00008000u},  // patterns show the background
      {"\\cbpat2", 0x40000000u, 0x00008000u},          // the paragraph's shading
      {"\\cbpat2\\chcbpat1", 0x40000000u, 0x000000FFu},  // the run's own shading wins
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.Run(kColors);
    d.Run(c.rtf);
    d.im().ResolveBackColor(true);
    EXPECT_EQ(d.state().textColor, c.text) << c.rtf;
    EXPECT_EQ(d.state().runBackColor, c.back) << c.rtf;
  }

  // Without the paragraph's shading a run has no background of its own.
  FormatDriver d;
  d.Run(kColors);
  d.Run("\\cbpat2");
  d.im().ResolveBackColor(false);
  EXPECT_EQ(d.state().runBackColor, 0x50000000u);
  // "highlight" is ignored while the style sheet is read.
  d.im().contextFlags_ |= kContextStyleSheet;
  d.Run("\\highlight1");
  EXPECT_EQ(d.state().highlightColor, 0xFF000000u);
}

TEST(Shading, PercentagesBlendPatternColourOverBackground) {
  struct Case {
    const char* rtf;
    uint32_t windowText;
    uint32_t back;
  };
  const Case cases[] = {
      // 50 %, automatic pattern colour and background: window text over white.
      {"\\chshdng5000", 0x00000000u, 0x007F7F7Fu},
      {"\\chshdng5000", 0x000000FFu, 0x007F7FFFu},
      {"\\chshdng10000", 0x00123456u, 0x00123456u},
      {"\\chshdng20000", 0x00123456u, 0x00123456u},  // above 10000: 10000
      {"\\chshdng-1", 0x00123456u, 0x00123456u},     // negative: 10000
      {"\\chshdng2500\\chcfpat1\\chcbpat2", 0u, (((0x80 * 7500) / 10000) << 8) | (0xFF * 2500) / 10000},
      {"\\shading5000", 0x00000000u, 0x007F7F7Fu},   // the paragraph's shading alike
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.im().windowTextColor_ = c.windowText;
    d.Run(kColors);
    d.Run(c.rtf);
    d.im().ResolveBackColor(true);
    EXPECT_EQ(d.state().runBackColor, c.back) << c.rtf;
  }
  FormatDriver d;
  d.Run("\\chshdng20000");
  EXPECT_EQ(d.state().charShading.percentage, 10000u);
  d.Run("\\chshdng-1\\shading-7");
  EXPECT_EQ(d.state().charShading.percentage, 10000u);
  EXPECT_EQ(d.state().paraShading.percentage, 10000u);
}

TEST(CharacterWords, PlainRestoresTheDefaultsButKeepsHighlightMaskAndRouting) {
  FormatDriver d;
  d.Run(kColors);
  d.Run("\\b\\i\\fs40\\up20\\super\\cf1\\cb2\\highlight1\\caps\\v\\intbl\\plain");
  const GroupStateRec& s = d.state();
  EXPECT_TRUE(s.charFormat == d.im().defaultState_.charFormat);
  EXPECT_EQ(s.textColor, 0x40000000u);
  EXPECT_EQ(s.baselineOffset, 0);
  EXPECT_EQ(s.subSuperKind, 0u);
  EXPECT_TRUE(s.charShading == d.im().defaultState_.charShading);
  EXPECT_EQ(s.highlightColor, 0x000000FFu);
  EXPECT_NE(s.propertyMask, 0u);
  EXPECT_EQ(s.stateFlags & 0x7F, 0u);
  EXPECT_EQ(s.stateFlags & kStateInTable, kStateInTable);  // a paragraph flag stays

  // Text dropped by its destination stays dropped after "plain".
  FormatDriver upr;
  upr.Run("{\\upr\\plain hidden}shown");
  EXPECT_EQ(upr.body(), u"shown");

  // In the style sheet every flag but the text routing comes from the default state.
  FormatDriver sheet;
  sheet.im().contextFlags_ |= kContextStyleSheet;
  sheet.im().curState_.stateFlags |= kStateInTable | kStateCollectText;
  sheet.Run("\\plain");
  EXPECT_EQ(sheet.state().stateFlags, kStateCollectText);
}

TEST(SymbolWords, CharactersAndTheirDelimiters) {
  struct Case {
    const char* rtf;
    std::u16string body;
  };
  const Case cases[] = {
      {"\\emdash  x", u"\u2014 x"},     // the word takes one blank
      {"\\emdash x", u"\u2014x"},
      {"\\endash\\bullet", u"\u2013\u2022"},
      {"\\bullet\r\n x", u"\u2022 x"},  // a blank after a line break is text
      {"\\~ x", u"\u00A0 x"},           // a control symbol takes no blank
      {"\\lquote\\rquote\\ldblquote\\rdblquote", u"\u2018\u2019\u201C\u201D"},
      {"\\emspace\\enspace\\zwbo\\zwnj\\zwj\\zwnbo", u"\u2003\u2002\u200C\u200C\u200D\u200D"},
      {"\\tab\\line\\column\\page", u"\u0009\u000B\u000E\u000C"},
      {"\\chpgn x", u"x"},
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    EXPECT_EQ(d.body(), c.body) << c.rtf;
  }
  FormatDriver d;
  d.Run("\\emdash");
  EXPECT_EQ(d.im().tokenId_, kCwU);
  EXPECT_EQ(d.im().tokenSubId_, 1);  // exempt from the "uc" skip
}

TEST(SymbolWords, PageBreaksOnlyInTheMainStoryOutsideTables) {
  FormatDriver header(kCwHeader);
  header.Run("\\page x");
  EXPECT_EQ(header.body(), u"x");

  FormatDriver table;
  table.Run("\\intbl\\page x\\pard\\page");
  EXPECT_EQ(table.body(), u"x\u000C");

  FormatDriver own;
  own.im().ownWriter_ = true;
  own.Run("\\intbl\\page");
  EXPECT_EQ(own.body(), u"\u000C");
}

TEST(SymbolWords, GeneratedTableCoversTheHandlersWords) {
  // 24 words: every one a character, except "chpgn", which inserts a field.
  EXPECT_EQ(sizeof(kSymbolWordChars) / sizeof(kSymbolWordChars[0]), 23u);
  for (const SymbolWordCharRec& rec : kSymbolWordChars) EXPECT_NE(rec.word, kCwChpgn);
}

TEST(EncodingWords, CodePages) {
  struct Case {
    const char* rtf;
    uint32_t codePage;  // 0: unchanged
  };
  const Case cases[] = {
      {"\\pc", 437},
      {"\\pca", 850},
      {"\\ansicpg-1", 0},  // 65535 is no code page
      {"\\ansicpg12345", 0},
      {"\\ansicpg-535", IsSupportedCodePage(65001) ? 65001u : 0u},  // -535 + 65536
      {"\\ansicpg-64284", 0},  // below -32768 nothing is added
      {"\\ansicpg1251", IsSupportedCodePage(1251) ? 1251u : 0u},
      {"\\mac", IsSupportedCodePage(10000) ? 10000u : 0u},
      {"\\pc\\rtf1", 0},  // back to the system's ANSI code page
  };
  for (const Case& c : cases) {
    FormatDriver d;
    const uint32_t before = d.im().documentCodePage_;
    d.Run(c.rtf);
    const uint32_t expected = c.codePage == 0 ? before : c.codePage;
    EXPECT_EQ(d.im().documentCodePage_, expected) << c.rtf;
    EXPECT_EQ(d.state().codePage, expected) << c.rtf;
    EXPECT_EQ(d.im().defaultState_.codePage, expected) << c.rtf;
  }
}

TEST(EncodingWords, UnicodeCharactersAndSkipCounts) {
  struct Case {
    const char* rtf;
    std::u16string body;
  };
  const Case cases[] = {
      {"\\u8364", u"\u20AC"},
      {"\\u-4064", u"\uF020"},  // negative parameters stand for the units above 0x7FFF
      {"\\u-1", u"\uFFFF"},
      {"\\u65", u"A"},
  };
  for (const Case& c : cases) {
    FormatDriver d;
    d.Run(c.rtf);
    EXPECT_EQ(d.body(), c.body) << c.rtf;
    EXPECT_EQ(d.im().tokenSubId_, 0) << c.rtf;
  }
  ExpectValues("skip count", [](FormatDriver& d) { return d.state().unicodeSkip; },
               {{"", 1}, {"\\uc0", 0}, {"\\uc2", 2}, {"\\uc-3", 0}, {"\\uc", 0}});
}

TEST(EncodingWords, DefaultFontAndUnicodeAlternatives) {
  FormatDriver d;
  d.Run("\\deff3\\deff5");
  EXPECT_EQ(d.im().defaultFontNumber_, 3u);
  EXPECT_NE(d.im().contextFlags_ & kContextDefaultFont, 0u);

  struct Case {
    const char* rtf;
    std::u16string body;
  };
  const Case cases[] = {
      {"{\\upr{ansi}{\\*\\ud{uni}}}after", u"uniafter"},
      {"{\\upr{ansi}{\\*\\ud{one}}{\\*\\ud{two}}}", u"one"},  // one "ud" in an "upr"
      {"{\\*\\ud{alone}}after", u"after"},                    // outside "upr" it is skipped
  };
  for (const Case& c : cases) {
    FormatDriver u;
    u.Run(c.rtf);
    EXPECT_EQ(u.body(), c.body) << c.rtf;
  }
}

TEST(EncodingWords, RtfInANestedStorySkipsItsGroup) {
  FormatDriver story(kCwShptxt);
  story.Run("{\\rtf1 skipped}kept");
  EXPECT_EQ(story.body(), u"kept");
}

}  // namespace
