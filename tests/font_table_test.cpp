// The font table: the generated tables (special faces sorted for their search, charset suffixes,
// accepted charsets, the Symbol font's codes), the clean-up of font entries, their code pages, the
// first definition winning, entries without braces, the default font, and "f" in the body.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "reader/font_table.h"
#include "reader/import.h"
#include "tests/support/format_driver.h"
#include "tests/support/reader_driver.h"

namespace {

std::u16string FaceOf(const CharFormatRec& format) {
  std::u16string face;
  for (uint32_t i = 0; i < format.FaceLength(); ++i) face.push_back(format.FaceChar(i));
  return face;
}

std::u16string Folded(const char16_t* s) {
  std::u16string out;
  for (; *s != 0; ++s) out.push_back(*s >= u'a' && *s <= u'z' ? static_cast<char16_t>(*s - 32) : *s);
  return out;
}

TEST(FontTables, SpecialFacesAreSortedForTheirSearch) {
  ASSERT_EQ(kSpecialFontFaceCount, 22);
  for (int32_t i = 1; i < kSpecialFontFaceCount; ++i)
    EXPECT_LT(Folded(SpecialFontFaces[i - 1].face), Folded(SpecialFontFaces[i].face)) << i;
  // Each face finds its own row, in any case of letters.
  for (int32_t i = 0; i < kSpecialFontFaceCount; ++i) {
    EXPECT_EQ(FindSpecialFontFace(SpecialFontFaces[i].face), i) << i;
    EXPECT_EQ(FindSpecialFontFace(Folded(SpecialFontFaces[i].face).c_str()), i) << i;
  }
  // The two renamed prefix rows that the listing shows out of order are found like any other.
  const int32_t b = FindSpecialFontFace(u"QvFntBold");
  const int32_t n = FindSpecialFontFace(u"qvfntnarrow");
  ASSERT_GE(b, 0);
  ASSERT_GE(n, 0);
  EXPECT_EQ(std::u16string(SpecialFontFaces[b].face), u"QvFntB");
  EXPECT_EQ(std::u16string(SpecialFontFaces[n].face), u"QvFntN");
}

TEST(FontTables, SpecialFaceMatching) {
  struct Case {
    const char16_t* face;
    const char16_t* found;  // null: no match
  };
  const Case cases[] = {
      {u"Courier", u"Courier"},
      {u"Courier New", u"Courier New"},
      {u"Courier Ne", nullptr},      // exact rows match whole faces only
      {u"Courier New CE", nullptr},
      {u"Bookshelf Symbol 7", u"Bookshelf Symbol "},
      {u"Bookshelf Symbol", nullptr},
      {u"Wingdings", u"Wingdings"},
      {u"Wingdings 2", u"Wingdings"},
      {u"Wingdings3", u"Wingdings"},
      {u"Wingdings 0", nullptr},
      {u"Wingdings-Regular", u"Wingdings-Regular"},  // past the prefix row the search goes on
      {u"Wingdings-Bold", nullptr},
      {u"WingdingsX", nullptr},
      {u"Wingding", nullptr},
      {u"\uFF2D\uFF33 \u660E\u671D", u"\uFF2D\uFF33 \u660E\u671D"},
      {u"Arial", nullptr},
      {u"", nullptr},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const int32_t i = FindSpecialFontFace(cases[k].face);
    if (cases[k].found == nullptr) {
      EXPECT_EQ(i, -1) << "case " << k;
    } else {
      ASSERT_GE(i, 0) << "case " << k;
      EXPECT_EQ(std::u16string(SpecialFontFaces[i].face), cases[k].found) << "case " << k;
    }
  }
}

TEST(FontTables, SuffixesCharsetsAndSymbolCodes) {
  ASSERT_EQ(kFontCharsetSuffixCount, 10);
  EXPECT_EQ(std::u16string(FontCharsetSuffixes[0].suffix), u" Baltic");
  EXPECT_EQ(FontCharsetSuffixes[0].charset, 186);
  EXPECT_EQ(std::u16string(FontCharsetSuffixes[9].suffix), u" (Vietnamese)");
  EXPECT_EQ(FontCharsetSuffixes[9].charset, 163);
  for (const FontCharsetSuffixRec& s : FontCharsetSuffixes)
    EXPECT_EQ(s.length, std::char_traits<char16_t>::length(s.suffix));

  ASSERT_EQ(kAcceptedFontCharsetCount, 20);
  EXPECT_EQ(ValidateFontCharset(78), 128);
  EXPECT_EQ(ValidateFontCharset(238), 238);
  EXPECT_EQ(ValidateFontCharset(255), 255);
  EXPECT_EQ(ValidateFontCharset(3), 0);
  EXPECT_EQ(ValidateFontCharset(200), 0);

  ASSERT_EQ(kSymbolFontCharCount, 200);
  for (int32_t i = 1; i < kSymbolFontCharCount; ++i) EXPECT_LT(SymbolFontChars[i - 1].ch, SymbolFontChars[i].ch);
  const std::pair<char16_t, uint8_t> known[] = {
      {u' ', 0x20},     {u'!', 0x21},     {u'"', 0},        {u'A', 0},        {u'\u00A0', 0x20},
      {u'\u03B1', 0x61}, {u'\u03A3', 0x53}, {u'\u2022', 0xB7}, {u'\u20AC', 0xA0}, {u'\u2126', 0x57},
      {u'\u23AD', 0xFE}, {u'\u3009', 0xF1}, {u'\uF020', 0},    {u'\u0000', 0},    {u'\uFFFF', 0},
  };
  for (const auto& [ch, code] : known) EXPECT_EQ(UnicodeToSymbolChar(ch), code) << int(ch);
}

struct EntryCase {
  const char* entry;  // one entry of the font table, number 1
  std::u16string face;
  int charset;
  int charsetInUse;
  int suffixRemoved;
  int32_t codePage;  // -2: the document code page
  int pitchAndFamily;  // -1: not checked
};

TEST(FontEntries, CleanUpAndCodePages) {
  const uint32_t doc = FormatDriver().im().documentCodePage_;
  auto cp = [](int charset) { return static_cast<int32_t>(CharsetToCodePage(charset)); };
  const EntryCase cases[] = {
      {"{\\f1 Arial CE;}", u"Arial", 238, 238, 1, cp(238), -1},
      {"{\\f1\\fcharset204 Arial CE;}", u"Arial", 204, 204, 1, cp(204), -1},
      {"{\\f1 Arial Cyr;}", u"Arial", 204, 204, 1, cp(204), -1},
      {"{\\f1 Arial  (Arabic);}", u"Arial", 178, 178, 1, cp(178), -1},
      {"{\\f1 Arial Western;}", u"Arial", 0, 0, 1, -2, -1},
      {"{\\f1 CE;}", u"CE", 0, 0, 0, -2, -1},  // a suffix must be shorter than the name
      {"{\\f1  Arial ;}", u"Arial", 0, 0, 0, -2, -1},  // trimmed, one ";" dropped
      {"{\\f1 Arial;;}", u"Arial;", 0, 0, 0, -2, -1},
      {"{\\f1\\fcharset0 Arial;}", u"Arial", 0, 0, 0, 1252, -1},
      {"{\\f1\\fcharset254 Terminal;}", u"Terminal", 0, 0, 0, 437, -1},
      {"{\\f1\\fcharset255 Terminal;}", u"Terminal", 0, 0, 0, 850, -1},
      {"{\\f1\\fcharset77 Geneva;}", u"Geneva", 0, 0, 0, cp(77), -1},
      {"{\\f1\\cpg1252\\fcharset77 Geneva;}", u"Geneva", 0, 0, 0, 1252, -1},
      {"{\\f1\\fcharset200 Odd;}", u"Odd", 0, 0, 0, 1252, -1},  // a charset no font has
      {"{\\f1\\fcharset-4 Odd;}", u"Odd", 0, 0, 0, 1252, -1},
      {"{\\f1\\cpg1252\\fcharset200 Odd;}", u"Odd", 0, 0, 0, 1252, -1},  // rejected though a code page came
      {"{\\f1\\fcharset78 Osaka;}", u"Osaka", 128, 128, 0, cp(128), -1},  // the Macintosh Japanese charset
      {"{\\f1\\cpg1252\\fcharset78 Osaka;}", u"Osaka", 128, 128, 0, 1252, -1},
      {"{\\f1\\fcharset466 Odd;}", u"Odd", 0, 0, 0, 1252, -1},  // 466 mod 256 is no charset either
      {"{\\f1 Wingdings;}", u"Wingdings", 2, 2, 0, cp(2), 0x02},
      {"{\\f1 wingdings;}", u"Wingdings", 2, 2, 0, cp(2), 0x02},
      {"{\\f1 Wingdings 2;}", u"Wingdings 2", 2, 2, 0, cp(2), 0x02},
      {"{\\f1 Wingdings-Regular;}", u"Wingdings", 2, 2, 0, cp(2), 0x02},
      {"{\\f1 Zapf Dingbats;}", u"ZapfDingbats", 2, 2, 0, cp(2), 0x02},
      {"{\\f1\\fdecor\\fprq1 Symbol;}", u"Symbol", 2, 2, 0, cp(2), 0x51},  // a pitch given stays
      {"{\\f1\\fcharset161 Symbol;}", u"Symbol", 161, 161, 0, cp(161), 0x02},
      {"{\\f1\\fcharset255 Symbol;}", u"Symbol", 2, 2, 0, cp(2), 0x02},
      {"{\\f1 MS LineDraw;}", u"MS LineDraw", 2, 2, 0, cp(2), 0x01},
      {"{\\f1\\fswiss\\fprq2 Courier;}", u"Courier", 0, 0, 0, -2, 0x30},
      {"{\\f1 Times New Roman;}", u"Times New Roman", 0, 0, 0, -2, 0x12},
      {"{\\f1\\fcharset128 Courier New;}", u"Courier New", 0, 0, 0, 1252, -1},
      {"{\\f1 MS Mincho;}", u"MS Mincho", 128, 128, 0, cp(128), -1},
      {"{\\f1\\fcharset0 MS Mincho;}", u"MS Mincho", 128, 128, 0, cp(128), -1},
      {"{\\f1 MS Mincho CE;}", u"MS Mincho", 238, 238, 1, cp(238), -1},
      {"{\\f1 ER Kurier 1251;}", u"ER Kurier 1251", 204, 204, 0, cp(204), -1},
      {"{\\f1\\fcharset238 Russian Baltica;}", u"Russian Baltica", 238, 238, 0, cp(238), -1},
      {"{\\f1\\froman\\fprq7 Face;}", u"Face", 0, 0, 0, -2, 0x10},  // "fprq" beyond 2 is ignored
      {"{\\f1 A face name much longer than thirty-one units;}", u"A face name much longer than th", 0, 0, 0, -2,
       -1},
  };
  for (const EntryCase& c : cases) {
    FormatDriver d;
    d.Run(std::string("{\\fonttbl") + c.entry + "}");
    ASSERT_EQ(d.im().fontTable_.size(), 1u) << c.entry;
    const FontEntryRec& e = d.im().fontTable_[0];
    EXPECT_EQ(e.number, 1u);
    EXPECT_EQ(FaceOf(e.format), c.face) << c.entry;
    EXPECT_EQ(e.format.Charset(), c.charset) << c.entry;
    EXPECT_EQ(e.charsetInUse, c.charsetInUse) << c.entry;
    EXPECT_EQ(e.suffixRemoved, c.suffixRemoved) << c.entry;
    EXPECT_EQ(e.codePage, c.codePage == -2 ? static_cast<int32_t>(doc) : c.codePage) << c.entry;
    if (c.pitchAndFamily >= 0) {
      EXPECT_EQ(e.format.PitchAndFamily(), c.pitchAndFamily) << c.entry;
    }
    // Nothing of the entry is left for the next one.
    EXPECT_TRUE(d.im().textSlots_[1].empty());
    EXPECT_EQ(d.im().fontEntry_.codePage, -1);
    EXPECT_EQ(d.im().contextFlags_ & kContextFontCharset, 0u);
  }
}

TEST(FontEntries, FirstDefinitionWinsAndEntriesWithoutBraces) {
  FormatDriver d;
  d.Run("{\\fonttbl{\\f1 Arial;}{\\f1\\fcharset204 Times;}\\f2 Courier;\\f3\\fcharset238 Tahoma;}");
  ASSERT_EQ(d.im().fontTable_.size(), 3u);
  EXPECT_EQ(FaceOf(d.im().fontTable_[0].format), u"Arial");
  EXPECT_EQ(d.im().fontTable_[0].format.Charset(), 0);
  EXPECT_EQ(FaceOf(d.im().fontTable_[1].format), u"Courier");
  EXPECT_EQ(d.im().fontTable_[1].format.Charset(), 0);  // "fcharset" of the next entry is its own
  EXPECT_EQ(FaceOf(d.im().fontTable_[2].format), u"Tahoma");
  EXPECT_EQ(d.im().fontTable_[2].format.Charset(), 238);

  // The table is read once, and only in the body.
  d.Run("{\\fonttbl{\\f4 Second;}}");
  EXPECT_EQ(d.im().fontTable_.size(), 3u);
  FormatDriver inner;
  inner.Run("{\\colortbl{\\fonttbl{\\f4 Inner;}};}");
  EXPECT_TRUE(inner.im().fontTable_.empty());
}

TEST(FontEntries, FontWordInTheBody) {
  FormatDriver d;
  d.Run("{\\fonttbl{\\f1\\fswiss\\fcharset204 Arial;}}");
  d.Run("\\f1");
  const GroupStateRec& s = d.state();
  EXPECT_EQ(FaceOf(s.charFormat), u"Arial");
  EXPECT_EQ(s.charFormat.PitchAndFamily(), 0x20);
  EXPECT_EQ(s.charFormat.Charset(), 204);
  EXPECT_EQ(s.codePage, CharsetToCodePage(204));
  EXPECT_EQ(s.propertyMask, 0x1u);
  EXPECT_TRUE(d.im().listLevelFontGiven_);

  // An undefined number changes nothing but the number that lists remember.
  const CharFormatRec before = s.charFormat;
  d.Run("\\f7");
  EXPECT_TRUE(d.state().charFormat == before);
  EXPECT_EQ(d.im().listLevelFontNumber_, 7);

  // "cpg" outside the table counts only inside a field.
  d.Run("\\cpg437");
  EXPECT_EQ(d.state().codePage, CharsetToCodePage(204));
  d.im().curState_.fieldLevel = 1;
  d.Run("\\cpg437\\cpg12345");
  EXPECT_EQ(d.state().codePage, 437u);
}

TEST(FontEntries, DefaultFontBeforeTheTableReachesEveryOpenGroup) {
  FormatDriver d;
  d.Run("\\deff1{\\b{\\fonttbl{\\f0 Courier;}{\\f1 Arial;}");
  EXPECT_EQ(FaceOf(d.state().charFormat), u"Arial");
  EXPECT_EQ(FaceOf(d.im().defaultState_.charFormat), u"Arial");
  for (const GroupStateRec& saved : d.im().stateStack_) {
    EXPECT_EQ(FaceOf(saved.charFormat), u"Arial");
    EXPECT_EQ(saved.codePage, d.im().defaultState_.codePage);
  }
  d.Run("}}}");
  EXPECT_EQ(FaceOf(d.state().charFormat), u"Arial");

  // A default font never defined, or defined without "deff", changes no state.
  FormatDriver none;
  none.Run("\\deff5{\\fonttbl{\\f1 Arial;}}");
  EXPECT_EQ(FaceOf(none.state().charFormat), u"Times New Roman");
  FormatDriver noDeff;
  noDeff.Run("{\\fonttbl{\\f0 Arial;}}");
  EXPECT_EQ(FaceOf(noDeff.state().charFormat), u"Times New Roman");
}

TEST(FontEntries, FindByName) {
  FormatDriver d;
  d.Run("{\\fonttbl{\\f1\\fcharset204 Arial;}{\\f2 Symbol;}}");
  CFImport& im = d.im();
  im.ClearFontEntry();
  im.fontEntry_.format.SetFace(u"ARIAL", 5);
  ASSERT_TRUE(im.FindFontByName());
  EXPECT_EQ(im.fontEntry_.number, 1u);
  EXPECT_EQ(im.fontEntry_.format.Charset(), 204);

  im.ClearFontEntry();
  im.fontEntry_.format.SetFace(u"symbol", 6);
  im.fontEntry_.format.SetCharset(161);
  ASSERT_TRUE(im.FindFontByName());
  EXPECT_EQ(im.fontEntry_.number, 2u);
  EXPECT_EQ(im.fontEntry_.format.Charset(), 161);  // a charset already given stays

  im.ClearFontEntry();
  im.fontEntry_.format.SetFace(u"Aria", 4);
  EXPECT_FALSE(im.FindFontByName());
}

TEST(FontEntries, ThroughTheTokenLoop) {
  // The tables, the default font and the run formats as a document gives them.
  ReaderRun run(
      "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fmodern Courier New;}{\\f1\\fswiss\\fcharset238 Arial CE;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}"
      "\\cf1 a{\\b b}\\f0 c\\emdash  d\\par}");
  ASSERT_EQ(run.Parse(), 0);
  ASSERT_EQ(run.blocks().size(), 1u);
  const CFTextBlock& block = run.blocks()[0];
  EXPECT_EQ(ReaderRun::Text(block), "abc\\u2014 d|$");
  ASSERT_EQ(run.im().fontTable_.size(), 2u);
  // "a" in Arial (the default font), "b" bold, "c" onwards in Courier New.
  ASSERT_GE(block.runs_.size(), 3u);
  const CharFormatRec& a = block.charFormats_.at(block.runs_[0].FormatIndex() - 1u);
  const CharFormatRec& b = block.charFormats_.at(block.runs_[1].FormatIndex() - 1u);
  const CharFormatRec& c = block.charFormats_.at(block.runs_[2].FormatIndex() - 1u);
  EXPECT_EQ(FaceOf(a), u"Arial");
  EXPECT_EQ(a.Charset(), 238);
  EXPECT_EQ(a.Weight(), 400);
  EXPECT_EQ(b.Weight(), 700);
  EXPECT_EQ(FaceOf(c), u"Courier New");
  EXPECT_EQ(c.PitchAndFamily() & 0xF0, 0x30);
  for (const TextRunRec& r : block.runs_) {
    if (r.Length() != 0) {
      EXPECT_EQ(r.TextColor(), 0x000000FFu);
    }
  }
}

TEST(FontEntries, RunsTakeTheCheckedCharset) {
  // A run selecting a font carries the charset the entry was fixed to, never the one the document gave.
  const struct {
    const char* fonts;
    int charset;
  } cases[] = {
      {"{\\f0\\fcharset78 Osaka;}", 128},
      {"{\\f0\\fcharset0 MS Mincho;}", 128},
      {"{\\f0\\cpg1252\\fcharset150 Odd;}", 0},
  };
  for (const auto& c : cases) {
    ReaderRun run(std::string("{\\rtf1\\ansi{\\fonttbl") + c.fonts + "}\\f0 \\'82\\'a0\\par}");
    ASSERT_EQ(run.Parse(), 0) << c.fonts;
    const CFTextBlock& block = run.blocks()[0];
    for (const TextRunRec& r : block.runs_) {
      if (r.Length() == 0) continue;
      EXPECT_EQ(block.charFormats_.at(r.FormatIndex() - 1u).Charset(), c.charset) << c.fonts;
    }
  }
}

}  // namespace
