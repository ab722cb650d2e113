// The writer's style sheet: RTF numbers (Word's fixed ones for "Normal", the headings and "Default
// Paragraph Font", running numbers from 16), the synthesised "Normal" and "Default Paragraph Font",
// based-on and next styles, tab stops adjusted for the sheet, the default tab width a style sets, and
// the style sheets of text frames merged into the document's.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tools/host_memory.h"
#include "writer/export.h"
#include "writer/host_style_rec.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::ByteWriter;
using hostdoc::DocBuilder;
using hostdoc::SectionBuilder;

// One HostStyleRec, field by field; what is not given is what the import writes for a plain style.
struct Style {
  std::u16string name;
  uint16_t kind = 1;  // 1 paragraph, 2 character
  uint16_t builtinId = 0xFFFF;  // with the built-in flag when not 0xFFFF
  uint16_t basedOn = 0, next = 0;
  int16_t height = -240;
  int16_t weight = 400;
  uint8_t italic = 0;
  std::u16string face = u"Arial";
  uint32_t color = 0x40000000, back = 0x50000000;
  std::vector<std::pair<uint8_t, uint16_t>> tabs;  // the rest {1, 32767}
  uint32_t mask = 0;
};

Style Named(std::u16string name) {
  Style s;
  s.name = std::move(name);
  return s;
}

std::vector<uint8_t> Record(const Style& s) {
  ByteWriter w;
  const uint16_t nameBytes = static_cast<uint16_t>(2 * s.name.size() + 2);
  w.U32(274 + nameBytes).U16(s.kind).U16(s.builtinId != 0xFFFF ? 2 : 0).U16(s.basedOn);
  w.U16(static_cast<uint16_t>(s.height)).Zeros(6).U16(static_cast<uint16_t>(s.weight));
  w.U8(s.italic).U8(0).U8(0).U8(0).U8(0).U8(0).U8(2).U8(0x22);  // underline .. pitch and family
  w.Zeros(32 + 16);
  std::u16string face = s.face;
  face.resize(32, u'\0');
  w.Utf16(face, false);
  w.U16(0).U32(s.color).U32(s.back);
  // The paragraph part: flags, indents, spacing, line spacing 100, borders, tab stops.
  w.Zeros(12).U16(100).Zeros(6);
  for (size_t i = 0; i < 14; ++i) {
    if (i < s.tabs.size()) w.U8(s.tabs[i].first).U16(s.tabs[i].second);
    else w.U8(1).U16(32767);
  }
  w.U16(1).Zeros(30);  // numbering part: not numbered
  w.U16(s.next).U16(nameBytes).U32(s.mask).Zeros(4).U16(s.builtinId != 0xFFFF ? s.builtinId : 0).Zeros(16);
  w.Utf16(s.name, true);
  return w.bytes;
}

// The document information with these styles.
std::vector<uint8_t> InfoWithStyles(const std::vector<Style>& styles) {
  std::vector<uint8_t> info = hostdoc::DefaultDocInfo();
  StoreU16(info.data() + 32, static_cast<uint16_t>(styles.size()));
  for (const Style& s : styles) {
    const std::vector<uint8_t> r = Record(s);
    info.insert(info.end(), r.begin(), r.end());
  }
  return info;
}

std::vector<uint8_t> Document(const std::vector<Style>& styles) {
  return DocBuilder()
      .Block(BlockBuilder(u"Text").SectionMark({1, 1, 5}).Build())
      .DocInfo(InfoWithStyles(styles))
      .Section(SectionBuilder().Build())
      .Build();
}

std::string Export(const std::vector<uint8_t>& doc) {
  HostBlock block(doc.data(), doc.size());
  RtfGlobalHandle result = nullptr;
  uint32_t count = 0;
  const int16_t code = QV_Export(block.Handle(), RTF_INVALID_FILE_HANDLE, &result, nullptr, &count);
  HostBlock rtf = HostBlock::Adopt(result);
  EXPECT_EQ(code, 0);
  return code == 0 ? std::string(reinterpret_cast<const char*>(rtf.Data()), count) : std::string();
}

// The "stylesheet" group of an RTF text, braces matched; empty when there is none.
std::string StyleSheet(const std::string& rtf) {
  const size_t start = rtf.find("{\\stylesheet");
  if (start == std::string::npos) return {};
  int depth = 0;
  for (size_t i = start; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth == 0) {
      return rtf.substr(start, i + 1 - start);
    }
  }
  return {};
}

// The character formatting a style with the defaults above writes: font 0 at 12 points, and every
// property that is off written as off.
const std::string kPlainChars = "\\f0\\fs24\\b0\\i0\\strike0\\ul0\\cf0\\cb0";

class StyleSheetWriter : public ::testing::Test {
 protected:
  void SetUp() override { FilterProcessAttach(nullptr); }
};

TEST_F(StyleSheetWriter, FixedNumbersFirstThenRunningNumbers) {
  // "Normal" first with 0 and "heading 1" with 1; no "Default Paragraph Font" in the document, so
  // the sheet makes one with 10; then the others from 16 in table order, with their based-on and
  // next styles. A character style without a based-on style is based on 10.
  Style normal = Named(u"Normal");
  normal.builtinId = 0;
  normal.next = 1;  // itself: no "snext"
  Style body = Named(u"Body");
  body.basedOn = 1;
  body.next = 4;  // "heading 1"
  Style emphasis = Named(u"Emphasis");
  emphasis.kind = 2;
  emphasis.italic = 1;
  emphasis.mask = 0x8;
  Style heading = Named(u"heading 1");
  heading.builtinId = 1;
  heading.basedOn = 1;
  heading.weight = 700;
  heading.next = 2;
  const std::string sheet = StyleSheet(Export(Document({normal, body, emphasis, heading})));
  EXPECT_EQ(sheet, "{\\stylesheet"
                   "{\\s0\\itap0\\nowidctlpar" + kPlainChars + " Normal;}"
                   "{\\s1\\itap0\\nowidctlpar\\f0\\fs24\\b\\i0\\strike0\\ul0\\cf0\\cb0\\sbasedon0\\snext16 heading 1;}"
                   "{\\*\\cs10\\additive Default Paragraph Font;}"
                   "{\\s16\\itap0\\nowidctlpar" + kPlainChars + "\\sbasedon0\\snext1 Body;}"
                   "{\\*\\cs17\\i\\additive\\sbasedon10 Emphasis;}"
                   "}");
}

TEST_F(StyleSheetWriter, WithoutBuiltinStylesTheFirstParagraphStyleIsNormal) {
  // The character style comes first in the table, the first paragraph style takes number 0 (the
  // running number it had is not given again); a document "Default Paragraph Font" takes 10 and is
  // written without a based-on style.
  Style chars = Named(u"Strong");
  chars.kind = 2;
  chars.weight = 700;
  chars.mask = 0x4;
  Style plain = Named(u"Plain");
  Style dpf = Named(u"Default Paragraph Font");
  dpf.kind = 2;
  dpf.builtinId = 65;
  Style second = Named(u"Second");
  const std::string sheet = StyleSheet(Export(Document({chars, plain, dpf, second})));
  EXPECT_EQ(sheet, "{\\stylesheet"
                   "{\\s0\\itap0\\nowidctlpar" + kPlainChars + " Plain;}"
                   "{\\*\\cs10\\additive Default Paragraph Font;}"
                   "{\\*\\cs16\\b\\additive\\sbasedon10 Strong;}"
                   "{\\s18\\itap0\\nowidctlpar" + kPlainChars + " Second;}"
                   "}");
}

TEST_F(StyleSheetWriter, SynthesisedNormalWithoutParagraphStyles) {
  // Only a character style: "Normal" is made with the default font and "fs" 10.
  Style chars = Named(u"Quote");
  chars.kind = 2;
  chars.italic = 1;
  chars.mask = 0x8;
  const std::string sheet = StyleSheet(Export(Document({chars})));
  EXPECT_EQ(sheet, "{\\stylesheet{\\f0\\fs10 Normal;}{\\*\\cs10\\additive Default Paragraph Font;}"
                   "{\\*\\cs16\\i\\additive\\sbasedon10 Quote;}}");
  // Without styles there is no style sheet at all.
  EXPECT_EQ(StyleSheet(Export(Document({}))), "");
}

TEST_F(StyleSheetWriter, TabStopsOfStyles) {
  // A right-edge stop and everything after it is dropped; "[Normal]" on the grid of 1134 twips has
  // no stops of its own; a first style with stops every 720 twips sets the default tab width.
  Style bracketed = Named(u"[Normal]");
  for (uint16_t k = 1; k <= 14; ++k) bracketed.tabs.emplace_back(1, static_cast<uint16_t>(1134 * k));
  Style cut = Named(u"Cut");
  cut.tabs = {{1, 1000}, {3, 2000}, {5, 9000}, {1, 10000}};
  const std::string rtf = Export(Document({bracketed, cut}));
  EXPECT_EQ(StyleSheet(rtf), "{\\stylesheet"
                             "{\\s0\\itap0\\nowidctlpar" + kPlainChars + " [Normal];}"
                             "{\\*\\cs10\\additive Default Paragraph Font;}"
                             "{\\s17\\itap0\\nowidctlpar\\tx1000\\tqc\\tx2000" + kPlainChars + " Cut;}"
                             "}");
  EXPECT_NE(rtf.find("\\deftab1134"), std::string::npos);

  Style every720 = Named(u"Normal");
  every720.builtinId = 0;
  every720.tabs = {{1, 720}, {1, 1440}};
  EXPECT_NE(Export(Document({every720})).find("\\deftab720"), std::string::npos);
}

TEST_F(StyleSheetWriter, StyleFontsAndColoursJoinTheTables) {
  // The paragraph style's font is the first font and the default; a character style's colour is
  // taken only when its properties include it.
  Style normal = Named(u"Normal");
  normal.builtinId = 0;
  normal.face = u"Georgia";
  normal.color = 0x0000FF;
  Style red = Named(u"Red");
  red.kind = 2;
  red.color = 0x00FF00;
  red.mask = 0x80;
  Style ignored = Named(u"Ignored");
  ignored.kind = 2;
  ignored.color = 0xFF0000;
  ignored.mask = 0x8;
  const std::string rtf = Export(Document({normal, red, ignored}));
  EXPECT_NE(rtf.find("\\deff0{\\fonttbl\r\n{\\f0\\fswiss\\fcharset0\\fprq2 Georgia;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\cs16\\cf2\\additive\\sbasedon10 Red;}"), std::string::npos) << rtf;
}

// ---- Styles of text frames ------------------------------------------------------------------------

// The context after the document data are read, for merging frame style sheets into it.
class Loaded {
 public:
  explicit Loaded(const std::vector<uint8_t>& doc) : block_(doc.data(), doc.size()) {
    context_ = FilterNew<CFExport>(block_.Handle(), RTF_INVALID_FILE_HANDLE, &result_, nullptr, nullptr);
    context_->BeginExport();
    context_->LoadDocumentInfo();
  }
  ~Loaded() { FilterDelete(context_); }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  CFExport* operator->() { return context_; }

 private:
  HostBlock block_;
  RtfGlobalHandle result_ = nullptr;
  CFExport* context_ = nullptr;
};

std::u16string NameOf(const uint8_t* record) {
  std::u16string name;
  for (uint32_t at = 274; LoadU16(record + at) != 0; at += 2) name.push_back(static_cast<char16_t>(LoadU16(record + at)));
  return name;
}

TEST_F(StyleSheetWriter, FrameStylesIdenticalToTheDocumentsNeedNoMap) {
  Style normal = Named(u"[Normal]");
  Style other = Named(u"Other");
  // The frame's record differs in what comparing ignores: flags, based-on, next, mask.
  Style sameOther = other;
  sameOther.basedOn = 1;
  sameOther.mask = 0x10;
  Loaded doc(Document({normal, other}));
  const std::vector<uint8_t> frame = InfoWithStyles({normal, sameOther});
  uint32_t count = 99;
  FVector<uint32_t> map;
  doc->MapFrameStyles(frame.data(), frame.size(), count, map);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(doc->styleCount_, 2u);

  // A frame with fewer styles in the same order: no map, but its count stays.
  const std::vector<uint8_t> shorter = InfoWithStyles({normal});
  doc->MapFrameStyles(shorter.data(), shorter.size(), count, map);
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(map.empty());
}

TEST_F(StyleSheetWriter, FrameStylesThatDifferAreAddedUnderNewNames) {
  Style normal = Named(u"[Normal]");
  Style other = Named(u"Other");
  Loaded doc(Document({normal, other}));
  // The frame's "[Normal]" is bold, its "Other" is the document's, and its "Extra" is based on its
  // "[Normal]" with "Other" as next.
  Style boldNormal = normal;
  boldNormal.weight = 700;
  Style extra = Named(u"Extra");
  extra.basedOn = 1;
  extra.next = 2;
  const std::vector<uint8_t> frame = InfoWithStyles({other, boldNormal, extra});
  // Frame numbers: 1 Other, 2 [Normal] (bold), 3 Extra based on frame style 1 with next 2.
  uint32_t count = 0;
  FVector<uint32_t> map;
  doc->MapFrameStyles(frame.data(), frame.size(), count, map);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(map[0], 0u);
  EXPECT_EQ(map[1], 2u);  // the document's "Other"
  EXPECT_EQ(map[2], 3u);  // added
  EXPECT_EQ(map[3], 4u);  // added
  ASSERT_EQ(doc->styleCount_, 4u);
  EXPECT_EQ(doc->DocumentStyleCount(), 2u);
  EXPECT_EQ(NameOf(doc->styles_[2].record), u"Normal_0");
  EXPECT_EQ(NameOf(doc->styles_[3].record), u"Extra");
  EXPECT_EQ(LoadU16(doc->styles_[3].record + host_style::kBasedOn), 2u);  // frame 1 -> document 2
  EXPECT_EQ(LoadU16(doc->styles_[3].record + host_style::kNext), 3u);     // frame 2 -> added 3
  EXPECT_EQ(doc->FindStyleEntry(doc->styles_[2].record), 3u);

  // A second frame with yet another "[Normal]": "Normal_0" is taken, so "Normal_00".
  Style italicNormal = normal;
  italicNormal.italic = 1;
  const std::vector<uint8_t> second = InfoWithStyles({italicNormal});
  doc->MapFrameStyles(second.data(), second.size(), count, map);
  ASSERT_EQ(doc->styleCount_, 5u);
  EXPECT_EQ(NameOf(doc->styles_[4].record), u"Normal_00");
  // The records of the first frame's styles are still readable after the buffer grew.
  EXPECT_EQ(NameOf(doc->styles_[2].record), u"Normal_0");
}

TEST_F(StyleSheetWriter, FrameStyleRecordsAreReadOnlyWithinTheirBytes) {
  Loaded doc(Document({Named(u"Normal")}));
  // A frame that declares two styles but holds one, and one whose record is too short for its name.
  std::vector<uint8_t> frame = InfoWithStyles({Named(u"Mine")});
  StoreU16(frame.data() + 32, 2);
  uint32_t count = 0;
  FVector<uint32_t> map;
  doc->MapFrameStyles(frame.data(), frame.size(), count, map);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(doc->styleCount_, 2u);

  std::vector<uint8_t> shortName = InfoWithStyles({Named(u"Name")});
  StoreU16(shortName.data() + 48 + 246, 400);  // more name bytes than the record holds
  doc->MapFrameStyles(shortName.data(), shortName.size(), count, map);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(doc->styleCount_, 2u);
}

TEST_F(StyleSheetWriter, StylesComeBackThroughTheReader) {
  // Import, export, import again: the style records come back byte for byte (numbers, built-in
  // identifiers, based-on and next styles, paragraph and character parts, the additive style's mask).
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs32 heading 1;}"
      "{\\s20\\sbasedon0\\snext1\\li720\\tx1000\\tqc\\tx2000\\f1\\cf1 Quote Block;}"
      "{\\*\\cs15\\additive\\i\\cf1 Red Italic;}}\n"
      "\\pard\\plain\\s0 Plain text\\par\\pard\\plain\\s1\\b\\fs32 A heading\\par\n"
      "\\pard\\plain\\s20\\li720\\f1\\cf1 Quoted {\\cs15\\i\\cf1 red} text\\par}";
  const contract::ImportOutcome first = contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block);
  ASSERT_EQ(first.result, 0);
  const contract::ExportOutcome exported = contract::Export(first.document, contract::Sink::Memory);
  ASSERT_EQ(exported.result, 0) << exported.violation;
  const contract::ImportOutcome second = contract::Import(exported.rtf, contract::Source::Block);
  ASSERT_EQ(second.result, 0);
  const hostdoc::WalkedDocument a = hostdoc::WalkHostDocument(first.document);
  const hostdoc::WalkedDocument b = hostdoc::WalkHostDocument(second.document);
  ASSERT_TRUE(a.ok && b.ok) << a.failure << b.failure;
  ASSERT_EQ(LoadU16(a.docInfo.data() + 32), 4u);
  EXPECT_EQ(a.docInfo, b.docInfo);
}

}  // namespace
