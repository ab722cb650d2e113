// The style sheet of the reader: the built-in names, the host style records in the document
// information (names, built-in identifiers, kinds, based-on and next styles, character fields by
// property), the host style ids on runs and paragraph runs, and the limits that input numbers meet.
// Records are read back from the document information's serialised bytes by the layout alone.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "reader/import.h"
#include "reader/style_sheet.h"
#include "tests/support/reader_driver.h"

namespace {

// Runs small RTF documents through the reader and checks what becomes of their style sheets. Doc
// wraps style entries and a body into a document, ReaderRun parses it, Styles decodes the records
// from the serialised document information, and RunStyles prints the style ids that text and
// paragraphs received. Those ids are host ids, counted from 1 in record order, so id 2 is the
// second record and 0 means no style. Parse has to succeed before records or blocks are read. The
// built-in name table, the string copying and nested importers are tested directly.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The cast comes before the shift because a high half of 0x8000 or more would not fit a signed int
// once shifted.
uint32_t U32(const uint8_t* p) { return U16(p) | (uint32_t(U16(p + 2)) << 16); }

struct Style {
  uint16_t kind = 0, flags = 0, basedOn = 0, next = 0, identifier = 0;
  uint32_t mask = 0;
  int16_t height = 0, weight = 0, offset = 0;
  uint8_t italic = 0, quality = 0;
  uint32_t textColor = 0;
  std::u16string name, face;
  std::string face8;     // up to its first zero
  uint8_t face8Last = 0xFF;  // the field's last byte
};

// The style records of the document information, as its serialised form holds them.
std::vector<Style> Styles(CFImport& im) {
  // Write puts 4 bytes ahead of the 48-byte header, and ByteCount does not include them. The
  // header gives the sizes of two blocks that precede the styles at 28 and 30, and the number of
  // styles at 32.
  std::vector<uint8_t> bytes(im.docInfo_.ByteCount() + 4);
  im.docInfo_.Write(bytes.data());
  const uint8_t* h = bytes.data() + 4;
  size_t at = 4 + 48 + U16(h + 28) + U16(h + 30);
  std::vector<Style> out;
  // The count has 16 bits, so i can reach even 65535 and end the loop without wrapping to 0.
  for (uint16_t i = 0; i < U16(h + 32); ++i) {
    const uint8_t* r = bytes.data() + at;
    const uint32_t size = U32(r);
    // The field at 246 is the byte length of the name with its closing 0. Normal takes 7 units, 14
    // bytes, so its record has 288 bytes.
    EXPECT_EQ(size, 274u + U16(r + 246)) << "record " << i;
    // The smallest record is 276 bytes, an empty name with its 0. Stopping here keeps a wrong size
    // from sending the reads below past the buffer; a fatal assertion is no option in a function
    // that returns a value.
    if (at + size > bytes.size() || size < 276) {
      ADD_FAILURE() << "record " << i << " runs past the block";
      break;
    }
    Style s;
    s.kind = U16(r + 4);
    s.flags = U16(r + 6);
    s.basedOn = U16(r + 8);
    s.height = static_cast<int16_t>(U16(r + 10));
    s.weight = static_cast<int16_t>(U16(r + 18));
    s.italic = r[20];
    s.quality = r[26];
    for (int k = 0; k < 32 && r[28 + k] != 0; ++k) s.face8 += static_cast<char>(r[28 + k]);
    // The 8-bit face fills bytes 28 to 59. Its last byte is kept apart because the loop above
    // would also stop at 32 characters if the closing zero were lost.
    s.face8Last = r[59];
    for (int k = 0; k < 32 && U16(r + 76 + 2 * k) != 0; ++k) s.face += static_cast<char16_t>(U16(r + 76 + 2 * k));
    s.offset = static_cast<int16_t>(U16(r + 140));
    s.textColor = U32(r + 142);
    s.next = U16(r + 244);
    s.mask = U32(r + 248);
    s.identifier = U16(r + 256);
    for (uint32_t k = 274; k + 2 < size; k += 2) s.name += static_cast<char16_t>(U16(r + k));
    EXPECT_EQ(U16(r + size - 2), 0) << "the name ends with its 0";
    out.push_back(s);
    at += size;
  }
  EXPECT_EQ(at, bytes.size()) << "the style block is the rest of the record here";
  return out;
}

std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string Names(const std::vector<Style>& styles) {
  std::string out;
  for (const Style& s : styles) out += (out.empty() ? "" : ",") + Ascii(s.name);
  return out;
}

// A document with the given style-sheet entries and body.
std::string Doc(const std::string& entries, const std::string& body = "") {
  // The first colour entry is empty, so \cf1 is the red one.
  return "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet" + entries + "}" + body + "}";
}

// Each run of a block as its text, "/", its character style id; each paragraph run as "/" and its
// paragraph style id; paragraph marks are "|".
std::string RunStyles(const CFTextBlock& block) {
  std::string out;
  for (const TextRunRec& r : block.runs_) {
    out += out.empty() ? "" : " ";
    // Run starts count from 1, hence the k - 1 below.
    for (uint32_t k = r.Start(); k < uint32_t(r.Start()) + r.Length(); ++k) {
      const char16_t c = block.text_[k - 1];
      out += c == 10 ? '|' : static_cast<char>(c);
    }
    out += "/" + std::to_string(r.StyleId());
  }
  out += " ;";
  // The \par that ends a body opens one more, empty paragraph, so the list holds one entry more
  // than there are \par words, with the last style repeated.
  for (const ParaRunRec& p : block.paraRuns_) out += " /" + std::to_string(p.StyleId());
  return out;
}

TEST(BuiltinStyleNames, TableAgainstItsSource) {
  ASSERT_EQ(kBuiltinStyleCount, 104);
  std::set<uint16_t> identifiers;
  int characterStyles = 0;
  for (int32_t i = 0; i < kBuiltinStyleCount; ++i) {
    const BuiltinStyleRec& e = BuiltinStyleNames[i];
    std::u16string name(e.name);
    EXPECT_EQ(name.size(), e.length);
    if (i > 0) {
      // Strictly ascending order also rules out duplicate names. Capitals sort before small
      // letters, so Normal comes ahead of heading 1.
      EXPECT_LT(std::u16string(BuiltinStyleNames[i - 1].name), name) << "sorted by code units";
    }
    EXPECT_EQ(FindBuiltinStyle(e.name, e.length), i);
    EXPECT_TRUE(identifiers.insert(e.identifier).second) << Ascii(name);
    EXPECT_TRUE(e.kind == kCwS || e.kind == kCwCs);
    characterStyles += e.kind == kCwCs;
  }
  EXPECT_EQ(characterStyles, 18);

  struct Known {
    const char16_t* name;
    int identifier;
    uint16_t kind;
  };
  const Known known[] = {{u"Normal", 0, kCwS},          {u"heading 1", 1, kCwS},
                         {u"heading 9", 9, kCwS},       {u"index 1", 10, kCwS},
                         {u"toc 1", 19, kCwS},          {u"Normal Indent", 28, kCwS},
                         {u"footnote text", 29, kCwS},  {u"Default Paragraph Font", 65, kCwCs},
                         {u"Hyperlink", 85, kCwCs},     {u"HTML Variable", 104, kCwCs}};
  for (const Known& k : known) {
    const std::u16string name(k.name);
    const int32_t i = FindBuiltinStyle(name.data(), static_cast<uint32_t>(name.size()));
    ASSERT_GE(i, 0) << Ascii(name);
    EXPECT_EQ(BuiltinStyleNames[i].identifier, k.identifier) << Ascii(name);
    EXPECT_EQ(BuiltinStyleNames[i].kind, k.kind) << Ascii(name);
  }
  // The match is exact: a mere prefix, a longer name, a different case and the empty name all
  // miss.
  for (const char16_t* missing : {u"heading", u"heading 10", u"Heading 1", u"Body Text Indent", u""}) {
    const std::u16string name(missing);
    EXPECT_EQ(FindBuiltinStyle(name.data(), static_cast<uint32_t>(name.size())), -1) << Ascii(name);
  }
}

TEST(StyleSheet, NormalIsCreatedFirstWithHostIdOne) {
  // The sheet has no style 0, so Normal is added in front and takes id 1, which moves heading 1 to
  // id 2.
  ReaderRun run(Doc("{\\s1 heading 1;}", "\\pard\\s1 A\\par\\pard\\s0 B\\par"));
  ASSERT_EQ(run.Parse(), 0);
  const std::vector<Style> styles = Styles(run.im());
  ASSERT_EQ(Names(styles), "Normal,heading 1");
  EXPECT_EQ(styles[0].kind, 1);
  EXPECT_EQ(styles[0].flags, 2);
  EXPECT_EQ(styles[0].identifier, 0);
  EXPECT_EQ(styles[1].flags, 2);
  EXPECT_EQ(styles[1].identifier, 1);
  ASSERT_EQ(run.blocks().size(), 1u);
  EXPECT_EQ(RunStyles(run.blocks()[0]), "A|/2 B|/1 ; /2 /1 /1");
}

TEST(StyleSheet, BuiltinIdentifierOnlyForTheSameKind) {
  struct Case {
    const char* entry;
    uint16_t flags, identifier, kind;
  };
  // Flag 2 marks a built-in style. It needs the exact name and the matching kind, 1 for paragraph
  // and 2 for character styles; otherwise flag and identifier stay 0. An alias after the comma is
  // cut off before the lookup, so "toc 1,Contents" still gets 19.
  const Case cases[] = {
      {"{\\s1 heading 1;}", 2, 1, 1},          {"{\\*\\cs1 heading 1;}", 0, 0, 2},
      {"{\\s1 Heading 1;}", 0, 0, 1},          {"{\\*\\cs2 Hyperlink;}", 2, 85, 2},
      {"{\\s2 Hyperlink;}", 0, 0, 1},          {"{\\s2 toc 1,Contents;}", 2, 19, 1},
      {"{\\*\\cs2 \\additive Strong;}", 2, 87, 2},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc(c.entry));
    ASSERT_EQ(run.Parse(), 0);
    const std::vector<Style> styles = Styles(run.im());
    ASSERT_EQ(styles.size(), 2u) << c.entry;
    EXPECT_EQ(styles[1].flags, c.flags) << c.entry;
    EXPECT_EQ(styles[1].identifier, c.identifier) << c.entry;
    EXPECT_EQ(styles[1].kind, c.kind) << c.entry;
  }
}

TEST(StyleSheet, NamesAliasesDuplicatesAndGeneratedNames) {
  struct Case {
    const char* entries;
    const char* names;
  };
  // A nameless style first tries "s" and its own number, then counts on from the highest number in
  // the sheet. With 9 as the highest, style 0 finds Normal taken and gets s10; style 9 finds s9
  // taken by style 4 and gets s11. For a repeated number the first entry wins, and an entry
  // without a number, such as Centred, counts as style 0 again.
  const Case cases[] = {
      {"{\\s2 Title,Alias;}", "Normal,Title"},
      {"{\\s2 ,Alias;}", "Normal,s2"},
      {"{\\s2 ;}", "Normal,s2"},
      {"{\\s2 No semicolon}", "Normal,No semicolon"},
      {"{\\s5 First;}{\\s5 Second;}", "Normal,First"},
      {"{\\s1 s7;}{\\s7;}", "Normal,s7,s8"},
      // Style 0 tries "Normal" before a generated name; the counter starts past the highest number.
      {"{\\s3 Normal;}{\\s0;}", "s4,Normal"},
      {"{\\s3 Normal;}{\\s4 s9;}{\\s0;}{\\s9;}", "s10,Normal,s9,s11"},
      // Section styles, character styles numbered 0 and negative numbers give no style.
      {"{\\ds1 Section;}{\\*\\cs0 Zero;}{\\s-3 Negative;}{\\s1 One;}", "Normal,One"},
      {"{\\s0 Body;}{\\qc Centred;}", "Body"},
  };
  for (const Case& c : cases) {
    ReaderRun run(Doc(c.entries));
    ASSERT_EQ(run.Parse(), 0) << c.entries;
    EXPECT_EQ(Names(Styles(run.im())), c.names) << c.entries;
  }
}

TEST(StyleSheet, DefaultParagraphFontHasNoRecordAndGivesTheParagraphStyle) {
  // Style 10 uses up no id: Normal is 1, Body 2 and Strong 3. Neighbours with the same id share a
  // run, which is why A and B appear together.
  ReaderRun run(Doc("{\\s0 Normal;}{\\*\\cs10 \\additive Default Paragraph Font;}{\\s1 Body;}{\\*\\cs11 \\additive "
                    "Strong;}",
                    "\\pard\\s1 A{\\cs10 B}{\\cs11 C}{\\cs99 D}{\\cs1 E}\\par"));
  ASSERT_EQ(run.Parse(), 0);
  EXPECT_EQ(Names(Styles(run.im())), "Normal,Body,Strong");
  ASSERT_EQ(run.blocks().size(), 1u);
  // "cs" 10, an unknown number and a paragraph style's number all give the paragraph's id 2.
  EXPECT_EQ(RunStyles(run.blocks()[0]), "AB/2 C/3 DE|/2 ; /2 /2");
}

TEST(StyleSheet, CharacterFieldsFollowTheProperties) {
  ReaderRun run(Doc("{\\*\\cs5 \\additive \\b\\i\\cf1 Strong;}{\\*\\cs6 \\b Bold;}{\\s1 \\b Para;}"));
  ASSERT_EQ(run.Parse(), 0);
  const std::vector<Style> styles = Styles(run.im());
  ASSERT_EQ(Names(styles), "Normal,Strong,Bold,Para");

  const Style& additive = styles[1];
  // An additive style fills only the fields its words name. The mask lists them: 0x4 for \b, as
  // the next style confirms, and 0x8 and 0x80 for \i and \cf1.
  EXPECT_EQ(additive.mask, 0x4u | 0x8u | 0x80u);
  EXPECT_EQ(additive.weight, 700);
  EXPECT_EQ(additive.italic, 1);
  EXPECT_EQ(additive.textColor, 0x0000FFu);
  EXPECT_EQ(additive.height, 0) << "size is not among its properties";
  EXPECT_EQ(Ascii(additive.face), "");
  EXPECT_EQ(additive.quality, 2);

  const Style& whole = styles[2];
  EXPECT_EQ(whole.mask, 0x4u);
  EXPECT_EQ(whole.weight, 700);
  // Without \additive the other fields take the defaults, though the mask still names just \b. The
  // height is negative twips: 12 points times 20.
  EXPECT_EQ(whole.height, -240);
  EXPECT_EQ(Ascii(whole.face), "Times New Roman");
  EXPECT_EQ(whole.face8, "Times New Roman");
  EXPECT_EQ(whole.textColor, 0x40000000u);

  EXPECT_EQ(styles[3].mask, 0u) << "paragraph styles carry no mask";
  EXPECT_EQ(styles[3].weight, 700);
  EXPECT_EQ(styles[3].height, -240);
}

TEST(StyleSheet, BaselineOffsetOfSuperAndSubscript) {
  struct Case {
    const char* words;
    int16_t offset;
  };
  const Case cases[] = {{"\\fs24\\super", 60}, {"\\fs24\\sub", -60}, {"\\fs48\\super", 120}, {"\\up3", 30},
                        {"\\up200\\super", 960}, {"\\dn200\\sub", -960}, {"", 0}};
  for (const Case& c : cases) {
    ReaderRun run(Doc(std::string("{\\s1 ") + c.words + " S;}"));
    ASSERT_EQ(run.Parse(), 0);
    const std::vector<Style> styles = Styles(run.im());
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[1].offset, c.offset) << c.words;
  }
}

TEST(StyleSheet, BasedOnAndNextStyles) {
  ReaderRun run(Doc("{\\s0\\snext0 Normal;}{\\s1\\sbasedon0\\snext2 A;}{\\s2\\sbasedon1\\snext2 B;}"
                    "{\\*\\cs3 \\additive\\sbasedon1 C;}{\\s4\\sbasedon222\\snext99 D;}{\\s5\\sbasedon5\\snext3 E;}"
                    "{\\s6\\sbasedon7 F;}"));
  ASSERT_EQ(run.Parse(), 0);
  const std::vector<Style> styles = Styles(run.im());
  ASSERT_EQ(Names(styles), "Normal,A,B,C,D,E,F");
  std::string links;
  // The links are host ids, not the numbers in the RTF: A has \sbasedon0 and \snext2, which become
  // 1 and 3. A 0 means no link.
  for (const Style& s : styles) links += std::to_string(s.basedOn) + ">" + std::to_string(s.next) + " ";
  // Normal: none. A: Normal, B. B: A, not itself. C: a paragraph style is no base of a character
  // style. D: 222 is no style, 99 is past the highest. E: not itself, not a character style.
  // F: 7 is past the highest number.
  EXPECT_EQ(links, "0>0 1>3 2>0 0>0 0>0 0>0 0>0 ");
}

TEST(StyleSheet, RunsAndParagraphsCarryHostStyleIds) {
  // The \s2 before D is undone with its group, so D alone gets id 2 while its paragraph keeps 1.
  // \ds4 names a section style and leaves E unchanged.
  ReaderRun run(Doc("{\\s0 Normal;}{\\s2 Heading;}{\\*\\cs3 \\additive Emphasis;}{\\ds4 Section;}",
                    "\\pard\\s2 A{\\cs3 B}\\par\\pard C{\\s2 D}\\ds4 E\\par"));
  ASSERT_EQ(run.Parse(), 0);
  EXPECT_EQ(run.im().blockFlags_ & 0x18, 0x18u);
  ASSERT_EQ(run.blocks().size(), 1u);
  EXPECT_EQ(RunStyles(run.blocks()[0]), "A/2 B/3 |/2 C/1 D/2 E|/1 ; /2 /1 /1");

  // Without a style sheet, or one that keeps no entry, there is no style block and no style id.
  for (const char* rtf : {"{\\rtf1\\pard\\s2 A\\par}", "{\\rtf1{\\stylesheet{\\ds1 S;}}\\pard\\s2 A\\par}"}) {
    ReaderRun plain(rtf);
    ASSERT_EQ(plain.Parse(), 0);
    EXPECT_EQ(plain.im().blockFlags_ & 0x18, 0u) << rtf;
    // 48 bytes is the bare header.
    EXPECT_EQ(plain.im().docInfo_.ByteCount(), 48u) << rtf;
  }
}

TEST(StyleSheet, HugeStyleNumberNeedsNoMapOfItsSize) {
  // Style 1 comes later but keeps its written name, so written names are settled before any are
  // generated. The first entry must therefore count on to 2147483648. The map holds three entries,
  // for 0, 1 and 2147483647, and the unknown number 2147483646 falls back to Normal.
  ReaderRun run(Doc("{\\s2147483647;}{\\s1 s2147483647;}", "\\pard\\s2147483647 A\\par\\pard\\s2147483646 B\\par"));
  ASSERT_EQ(run.Parse(), 0);
  // The generated name counts past the largest 32-bit number instead of wrapping.
  EXPECT_EQ(Names(Styles(run.im())), "Normal,s2147483648,s2147483647");
  EXPECT_EQ(run.im().styleMap_.size(), 3u);
  EXPECT_EQ(run.im().highestStyle_, 2147483647);
  ASSERT_EQ(run.blocks().size(), 1u);
  EXPECT_EQ(RunStyles(run.blocks()[0]), "A|/2 B|/1 ; /2 /1 /1");
}

TEST(StyleSheet, HostIdsStopAt65535Styles) {
  std::string entries;
  for (int n = 1; n <= 65540; ++n) entries += "{\\s" + std::to_string(n) + ";}";
  // Normal takes id 1, so style n gets id n + 1 and 65534 gets the last one, 65535. Style 65535
  // finds no id left, and its text falls back to Normal.
  ReaderRun run(Doc(entries, "\\pard\\s65534 A\\par\\pard\\s65535 B\\par"));
  ASSERT_EQ(run.Parse(), 0);
  const std::vector<Style> styles = Styles(run.im());
  ASSERT_EQ(styles.size(), 65535u);
  EXPECT_EQ(Ascii(styles.back().name), "s65534");
  ASSERT_EQ(run.blocks().size(), 1u);
  EXPECT_EQ(RunStyles(run.blocks()[0]), "A|/65535 B|/1 ; /65535 /1 /1");
}

TEST(StyleSheet, EightBitFaceAlwaysEndsWithZero) {
  // 31 characters of a single-byte page fill the field up to its zero.
  std::string face(40, 'A');
  ReaderRun latin("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1 " + face + ";}}{\\stylesheet{\\s1\\f1 S;}}}");
  ASSERT_EQ(latin.Parse(), 0);
  std::vector<Style> styles = Styles(latin.im());
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[1].face8, std::string(31, 'A'));
  EXPECT_EQ(styles[1].face8Last, 0);

  if (!IsSupportedCodePage(932)) GTEST_SKIP() << "code page 932 is not available";
  // Twenty double-byte characters: only whole characters that leave room for the zero.
  std::string wide;
  // Each character takes two bytes in page 932. Of the 32 bytes one is kept for the zero, so 15
  // characters, 30 bytes, fit, and a sixteenth would be cut in half. The 16-bit face keeps all 20.
  for (int i = 0; i < 20; ++i) wide += "\\u12354?";
  ReaderRun japanese("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f1\\fcharset128 " + wide + ";}}{\\stylesheet{\\s1\\f1 S;}}}");
  ASSERT_EQ(japanese.Parse(), 0);
  styles = Styles(japanese.im());
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[1].face.size(), 20u);
  EXPECT_EQ(styles[1].face8.size(), 30u);
  EXPECT_EQ(styles[1].face8Last, 0);
}

TEST(StyleSheet, UsedDocumentStringsAreCopiedInOrderOfUse) {
  ReaderRun run("{\\rtf1}");
  CFImport& im = run.im();
  im.documentStrings_.push_back(FWString(u"a"));
  im.documentStrings_.push_back(FWString(u"b"));
  // UseDocString replaces the number in place. Numbers count from 1: 0 stays 0, and 3 lies past
  // the two strings and becomes 0. The second use of 2 makes a fresh copy, number 3, instead of
  // reusing the first.
  const uint16_t numbers[] = {0, 3, 2, 1, 2};
  const uint16_t expected[] = {0, 0, 1, 2, 3};
  for (size_t i = 0; i < 5; ++i) {
    uint16_t n = numbers[i];
    im.UseDocString(n);
    EXPECT_EQ(n, expected[i]) << "string " << numbers[i];
  }
  ASSERT_EQ(im.styleStrings_.size(), 3u);
  EXPECT_EQ(im.styleStrings_[0], u"b");
  EXPECT_EQ(im.styleStrings_[1], u"a");
}

TEST(StyleSheet, NestedStoriesShareTheStyleMap) {
  ReaderRun run(Doc("{\\s3 Three;}"));
  ASSERT_EQ(run.Parse(), 0);
  // The child never parses a style sheet itself; what is checked below comes from the parent
  // passed here.
  CFImport* child = FilterNew<CFImport>(&run.im(), static_cast<int>(kCwHeader));
  EXPECT_TRUE(child->styleSheetRead_);
  EXPECT_EQ(child->highestStyle_, 3);
  EXPECT_EQ(child->LookupStyleMap(3).hostId, 2);
  EXPECT_EQ(child->blockFlags_ & 0x18, 0x18u);
  // The checks above are EXPECT, not ASSERT, so a failure still reaches this release.
  FilterDelete(child);
}

}  // namespace
