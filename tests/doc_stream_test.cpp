// The text-block view against hand-built blocks and documents, checked through the independent
// walker; and the view on truncated and corrupted blocks, in memory that ends at a guard page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/doc_stream.h"
#include "hostdoc/host_format.h"
#include "platform/codepage.h"
#include "tests/support/guarded_memory.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"

using namespace hostdoc;

namespace {

// The bytes of a block copied to memory whose last byte touches an inaccessible page.
class Guarded {
 public:
  explicit Guarded(const std::vector<uint8_t>& bytes, size_t size = SIZE_MAX)
      : memory_(size == SIZE_MAX ? bytes.size() : size) {
    if (memory_.Size() != 0) std::memcpy(memory_.Data(), bytes.data(), memory_.Size());
  }
  const uint8_t* begin() const { return memory_.Data(); }
  const uint8_t* end() const { return memory_.Data() + memory_.Size(); }
  uint8_t* data() { return memory_.Data(); }

 private:
  GuardedMemory memory_;
};

// 0 on success, else the code of the CFError; any other exception fails the test.
int32_t OpenCode(CFDocStream& view, const uint8_t* block, const uint8_t* end, uint32_t options = 0) {
  try {
    view.Open(block, end, options);
    return 0;
  } catch (const CFError& e) {
    return e.Code();
  } catch (...) {
    ADD_FAILURE() << "Open threw something other than CFError";
    return -1;
  }
}

size_t Offset(const BlockDirectoryRec& dir, const uint8_t* part) {
  return part == nullptr ? SIZE_MAX : static_cast<size_t>(part - dir.block);
}

std::u16string ToU16(const FWString& s) { return std::u16string(s.begin(), s.end()); }

WalkedBlock Walk(const std::vector<uint8_t>& bytes) {
  WalkedBlock block;
  std::string failure;
  EXPECT_TRUE(WalkTextBlock(bytes.data(), bytes.size(), block, failure)) << failure;
  return block;
}

// Opens the block and checks every member of the directory against the walker.
void ExpectViewAgreesWithWalker(const std::vector<uint8_t>& bytes) {
  SCOPED_TRACE(::testing::Message() << "block of " << bytes.size() << " bytes");
  WalkedBlock w = Walk(bytes);
  Guarded g(bytes);
  CFDocStream view;
  ASSERT_EQ(OpenCode(view, g.begin(), g.end(), kDocStreamCopyNames), 0);
  const BlockDirectoryRec& d = view.Directory();

  EXPECT_EQ(d.block, g.begin());
  EXPECT_EQ(d.charCount, w.charCount);
  EXPECT_EQ(d.charWidth, w.wide ? 2u : 1u);
  EXPECT_EQ(d.totalLength, w.size);
  EXPECT_EQ(d.nextBlock, g.begin() + w.size);
  EXPECT_EQ(Offset(d, d.header) + 4 + d.restLength, w.size);
  const uint32_t counts[8] = {d.runCount,    d.charFormatCount, d.paraRunCount,    d.paraFormatCount,
                              d.objectCount, d.tableCount,      d.cellFormatCount, d.fieldCount};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(counts[i], w.counts[i]) << "count " << i;
  EXPECT_EQ(d.flags, w.flags);

  const uint8_t* main[8] = {d.runs, d.charFormats, d.paraRuns, d.paraFormats, d.objects, d.tables, d.cellFormats, d.fields};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Offset(d, main[i]), w.mainPart[i]) << "main part " << i;
  EXPECT_EQ(d.objectsLength, w.mainLength[4]);
  EXPECT_EQ(d.tablesLength, w.mainLength[5]);
  EXPECT_EQ(d.fieldsLength, w.mainLength[7]);

  // Fixed optional parts, by flag bit; 0x200 and 0x400 exist only with elements to extend.
  const struct {
    int bit;
    const uint8_t* part;
    bool hasElements;
  } fixedParts[] = {{0, d.charFormatFaces, true},           {1, d.codePageRec, true},
                    {2, d.numbering, true},                 {3, d.runStyles, true},
                    {4, d.paraRunStyles, true},             {9, d.objectExts, w.counts[4] != 0},
                    {10, d.cellFormatExts, w.counts[6] != 0}};
  for (const auto& p : fixedParts)
    EXPECT_EQ(Offset(d, p.part), p.hasElements ? w.optionalPart[p.bit] : SIZE_MAX) << "part bit " << p.bit;

  // Counted parts: the directory points at the first element, after the u16 count.
  const struct {
    int bit;
    const uint8_t* part;
    uint32_t count, length, walkedCount;
  } counted[] = {{5, d.tables2, d.table2Count, d.table2Length, w.table2Count},
                 {6, d.frames, d.frameCount, d.framesLength, w.frameCount},
                 {7, d.sectionMarks, d.sectionMarkCount, 22 * d.sectionMarkCount, w.markCount},
                 {8, d.names, d.nameCount, d.namesLength, w.nameCount},
                 {11, d.tables3, d.table3Count, d.table3Length, w.table3Count}};
  for (const auto& c : counted) {
    EXPECT_EQ(c.count, c.walkedCount) << "part bit " << c.bit;
    if (c.count == 0) {
      EXPECT_EQ(c.part, nullptr) << "part bit " << c.bit;
      EXPECT_EQ(c.length, 0u) << "part bit " << c.bit;
    } else {
      EXPECT_EQ(Offset(d, c.part), w.optionalPart[c.bit] + 2) << "part bit " << c.bit;
      EXPECT_EQ(c.length, w.optionalLength[c.bit] - 2) << "part bit " << c.bit;
    }
  }

  EXPECT_EQ(ToU16(view.Text()), w.text);
  ASSERT_EQ(view.Names().size(), w.names.size());
  for (size_t i = 0; i < w.names.size(); ++i) EXPECT_EQ(ToU16(view.Names()[i]), w.names[i]);
}

// A block with every part, several elements where a part can have them.
BlockBuilder EveryPart() {
  BlockBuilder b(u"Two runs\nand a paragraph");
  b.Run({1, 1, 9}).Run({2, 10, 15, 0, 0xFF, 0, 0, 0, 0x50000000, 3});
  b.CharFormat({}).CharFormat({-320, 700, 1, 1, 0, 0, 0x12, "", u"Times New Roman"});
  b.ParaRun({1, 1, 9}).ParaRun({2, 10, 25});
  b.ParaFormat({}).ParaFormat({0x20, 720, 0, -360, 0, 120, 100, {720, 1440}, 3});
  b.Object({1, 2, 3, 4, 5}).Object({});
  b.Table1(2, 3).CellFormat().CellFormat().Field({9, 9, 9}).Field({});
  b.Table2(1, 1).Frame({7, 7}).SectionMark({1, 1, 25}).Name(u"before").Name(u"").Name(u"after");
  b.Table3(3, 2).Table3(1, 1);
  b.Flags(0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x200 | 0x400);
  return b;
}

}  // namespace

TEST(HostFormat, EmptyPackedBlockIsTheDocumentedBlock) {
  // Hand-built from the block's description: one empty paragraph in 10 pt Arial, tab stops every 1134.
  ParaFormatFields tabs;
  for (uint16_t k = 1; k <= 14; ++k) tabs.leftTabs.push_back(static_cast<uint16_t>(1134 * k));
  std::vector<uint8_t> built = BlockBuilder()
                                   .Flags(0x1)
                                   .CharFormat({-200, 400, 0, 0, 0, 0, 0x12, "Arial", u"Arial"})
                                   .ParaFormat(tabs)
                                   .Build();
  std::vector<uint8_t> constant(EmptyPackedBlock.begin(), EmptyPackedBlock.end());
  EXPECT_EQ(built, constant);
  EXPECT_EQ(LoadU32(constant.data() + 6), 236u);

  // The record sizes split into their parts as the layout says.
  EXPECT_EQ(kRunPartSize + kRunStylePartSize, kTextRunRecSize);
  EXPECT_EQ(kCharFormatPartSize + kCharFormatFacePartSize, 130u);
  EXPECT_EQ(kParaRunPartSize + kParaRunStylePartSize, 24u);
  EXPECT_EQ(kParaFormatPartSize + kParaNumberingPartSize, 94u);
  EXPECT_EQ(kCellFormatPartSize + kCellFormatExtPartSize, kCellFormatRecSize);
  EXPECT_EQ(kHostBlockHeaderSize, 22u);
  EXPECT_EQ(kBlockFlagsOffset, 20u);
}

TEST(DocStream, OpensEmptyPackedBlock) {
  CFDocStream view;
  const uint8_t* block = EmptyPackedBlock.data();
  ASSERT_EQ(OpenCode(view, block, block + EmptyPackedBlock.size()), 0);
  const BlockDirectoryRec& d = view.Directory();
  EXPECT_EQ(d.charCount, 0u);
  EXPECT_EQ(d.charWidth, 2u);
  EXPECT_EQ(d.runCount, 1u);
  EXPECT_EQ(d.charFormatCount, 1u);
  EXPECT_EQ(d.paraRunCount, 1u);
  EXPECT_EQ(d.paraFormatCount, 1u);
  EXPECT_EQ(d.flags, 0x1);
  EXPECT_EQ(d.totalLength, 246u);
  EXPECT_EQ(d.nextBlock, block + 246);
  EXPECT_EQ(d.codePage, 0u);
  EXPECT_EQ(d.codePageRec, nullptr);
  EXPECT_EQ(Offset(d, d.charFormatFaces), 166u);
  EXPECT_EQ(LoadU16(d.paraFormats + 12), 100);
  EXPECT_EQ(view.TextUnit(0), u'\0');
  ExpectViewAgreesWithWalker(std::vector<uint8_t>(EmptyPackedBlock.begin(), EmptyPackedBlock.end()));
}

TEST(DocStream, AgreesWithTheWalkerOnEveryPart) {
  const std::u16string text = u"Hello";
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"as the import writes it", BlockBuilder(text).Build()},
      {"empty text", BlockBuilder().Build()},
      {"no optional part", BlockBuilder(text).Flags(0).Build()},
      {"inline objects", BlockBuilder(text).Object({1, 2, 3}).Object().Build()},
      {"objects with extensions", BlockBuilder(text).Object({1}).Flags(0x203).Build()},
      {"extension flag without objects", BlockBuilder(text).Flags(0x203).Build()},
      {"table list 1", BlockBuilder(text).Table1(2, 2).Table1(1, 3).Build()},
      {"cell formats", BlockBuilder(text).CellFormat().CellFormat().Flags(0x403).Build()},
      {"cell-format flag without formats", BlockBuilder(text).Flags(0x403).Build()},
      {"field records", BlockBuilder(text).Field({1, 2}).Field().Build()},
      {"numbering", BlockBuilder(text).Flags(0x7).Build()},
      {"style ids", BlockBuilder(text).Flags(0x1B).Build()},
      {"table list 2", BlockBuilder(text).Table2(1, 2).Build()},
      {"floating objects", BlockBuilder(text).Frame({5, 5, 5}).Frame().Build()},
      {"section marks", BlockBuilder(text).SectionMark({1, 1, 3}).SectionMark({2, 4, 6}).Build()},
      {"names", BlockBuilder(text).Name(u"one").Name(u"two").Build()},
      {"table list 3", BlockBuilder(text).Table3(2, 1).CellFormat().Flags(0x403).Build()},
      {"counted parts with a count of 0", BlockBuilder(text).Flags(0x9E3).Build()},
      {"flags without parts", BlockBuilder(text).Flags(0xF003).Build()},
      {"every part", EveryPart().Build()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ExpectViewAgreesWithWalker(bytes);
  }
}

TEST(DocStream, CopiesNamesOnlyWhenAsked) {
  std::vector<uint8_t> bytes = BlockBuilder(u"x").Name(u"alpha").Name(u"").Name(u"beta").Build();
  Guarded g(bytes);
  CFDocStream view;
  ASSERT_EQ(OpenCode(view, g.begin(), g.end()), 0);
  EXPECT_TRUE(view.Names().empty());
  EXPECT_EQ(view.Directory().nameCount, 3u);
  EXPECT_EQ(view.Directory().namesLength, 2u * (5 + 1) + 2 + 2 * (4 + 1));
  ASSERT_NE(view.Directory().names, nullptr);
  EXPECT_EQ(LoadU16(view.Directory().names), u'a');

  ASSERT_EQ(OpenCode(view, g.begin(), g.end(), kDocStreamCopyNames), 0);
  ASSERT_EQ(view.Names().size(), 3u);
  EXPECT_EQ(ToU16(view.Names()[0]), u"alpha");
  EXPECT_EQ(ToU16(view.Names()[1]), u"");
  EXPECT_EQ(ToU16(view.Names()[2]), u"beta");
  // Reopening without the option empties the vector again.
  ASSERT_EQ(OpenCode(view, g.begin(), g.end()), 0);
  EXPECT_TRUE(view.Names().empty());
}

TEST(DocStream, PlacesAbsentPartsWhereTheFormatExpectsThem) {
  // As the import writes it: only 0x1 and 0x2 after D. Absent parts stand at the running end.
  {
    std::vector<uint8_t> bytes = BlockBuilder(u"abc").Build();
    WalkedBlock w = Walk(bytes);
    Guarded g(bytes);
    CFDocStream view;
    ASSERT_EQ(OpenCode(view, g.begin(), g.end()), 0);
    EXPECT_EQ(view.Directory().objects, nullptr);
    EXPECT_EQ(view.Directory().frames, nullptr);
    ASSERT_EQ(OpenCode(view, g.begin(), g.end(), kDocStreamPlaceAbsentParts), 0);
    const BlockDirectoryRec& d = view.Directory();
    const size_t endOfD = w.mainPart[3] + 62;
    for (const uint8_t* part : {d.objects, d.tables, d.cellFormats, d.fields}) EXPECT_EQ(Offset(d, part), endOfD);
    EXPECT_EQ(Offset(d, d.charFormatFaces), endOfD);
    EXPECT_EQ(Offset(d, d.codePageRec), endOfD + 80);
    for (const uint8_t* part : {d.numbering, d.runStyles, d.paraRunStyles, d.tables2, d.frames, d.sectionMarks, d.names,
                                d.objectExts, d.cellFormatExts, d.tables3})
      EXPECT_EQ(Offset(d, part), bytes.size());
  }
  // A block with table list 2, marks and names but no floating objects: the floating-object part
  // goes between table list 2 and the marks, where its flag puts it in the order of the parts.
  {
    std::vector<uint8_t> bytes = BlockBuilder(u"abc").Table2(1, 1).SectionMark({1, 1, 4}).Name(u"n").Build();
    WalkedBlock w = Walk(bytes);
    Guarded g(bytes);
    CFDocStream view;
    ASSERT_EQ(OpenCode(view, g.begin(), g.end(), kDocStreamPlaceAbsentParts), 0);
    const BlockDirectoryRec& d = view.Directory();
    EXPECT_EQ(Offset(d, d.frames), w.optionalPart[7]);  // the count of the marks
    EXPECT_EQ(Offset(d, d.frames), w.optionalPart[5] + w.optionalLength[5]);
    EXPECT_EQ(d.frameCount, 0u);
    // Present parts keep their own place; the parts after the names go behind them.
    EXPECT_EQ(Offset(d, d.sectionMarks), w.optionalPart[7] + 2);
    EXPECT_EQ(Offset(d, d.objectExts), bytes.size());
    EXPECT_EQ(Offset(d, d.tables3), bytes.size());
  }
  // A counted part whose flag is set with a count of 0: it and the absent parts after it are
  // placed behind its count, never in front of it.
  {
    std::vector<uint8_t> bytes = BlockBuilder(u"abc").Flags(0x83).Build();
    WalkedBlock w = Walk(bytes);
    Guarded g(bytes);
    CFDocStream view;
    ASSERT_EQ(OpenCode(view, g.begin(), g.end()), 0);
    EXPECT_EQ(view.Directory().sectionMarks, nullptr);
    ASSERT_EQ(OpenCode(view, g.begin(), g.end(), kDocStreamPlaceAbsentParts), 0);
    const BlockDirectoryRec& d = view.Directory();
    EXPECT_EQ(Offset(d, d.frames), w.optionalPart[7]);
    EXPECT_EQ(Offset(d, d.sectionMarks), w.optionalPart[7] + 2);
    EXPECT_EQ(Offset(d, d.names), bytes.size());
    EXPECT_EQ(d.sectionMarkCount, 0u);
  }
}

TEST(DocStream, ChainsThroughTheBlocksOfADocument) {
  std::vector<uint8_t> doc = DocBuilder()
                                 .Block(BlockBuilder(u"first").SectionMark({1, 1, 6}).Build())
                                 .Block(EveryPart().Build())
                                 .Block(BlockBuilder(u"third\nlast").SectionMark({1, 1, 11}).Build())
                                 .FixedObjectRecord(FixedObject({1, 2, 3}))
                                 .Build();
  WalkedDocument w = WalkHostDocument(doc);
  ASSERT_TRUE(w.ok) << w.failure;
  ASSERT_EQ(w.blocks.size(), 3u);

  Guarded g(doc);
  CFDocStream view;
  ASSERT_EQ(OpenCode(view, g.begin() + w.firstBlockOffset, g.end()), 0);
  for (size_t i = 0; i < w.blocks.size(); ++i) {
    if (i > 0) {
      ASSERT_EQ(OpenCode(view, nullptr, nullptr), 0) << "block " << i + 1;
    }
    EXPECT_EQ(view.Directory().block, g.begin() + w.blocks[i].offset);
    EXPECT_EQ(ToU16(view.Text()), w.blocks[i].text);
  }
  // The blocks end exactly where the fixed objects begin; nothing readable follows the end.
  EXPECT_EQ(view.Directory().nextBlock, g.begin() + w.fixedObjectOffset);
  EXPECT_EQ(OpenCode(view, nullptr, g.begin() + w.fixedObjectOffset), 1);
  // A view that was reset has no next block.
  view.Reset();
  EXPECT_EQ(OpenCode(view, nullptr, g.end()), 1);
}

TEST(DocStream, RejectsMalformedBlocks) {
  const BlockBuilder base = BlockBuilder(u"text").Name(u"n");
  const std::vector<uint8_t> good = base.Build();
  const size_t header = base.HeaderOffset();
  auto patched = [&](size_t at, uint32_t value, int width) {
    std::vector<uint8_t> bytes = good;
    if (width == 2) StoreU16(bytes.data() + at, static_cast<uint16_t>(value));
    if (width == 4) StoreU32(bytes.data() + at, value);
    return bytes;
  };
  const uint32_t rest = LoadU32(good.data() + header);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no runs", patched(header + 4, 0, 2)},
      {"no character formats", patched(header + 6, 0, 2)},
      {"no paragraph runs", patched(header + 8, 0, 2)},
      {"no paragraph formats", patched(header + 10, 0, 2)},
      {"length field past the end", patched(header, rest + 1, 4)},
      {"length field at its maximum", patched(header, 0xFFFFFFFF, 4)},
      {"length field shorter than the header", patched(header, 17, 4)},
      {"length field shorter than the parts", patched(header, rest - 2, 4)},
      {"text longer than the block", patched(0, 0x2FFFF, 4)},
      {"name without its 0", patched(good.size() - 2, u'x', 2)},
      {"more names than the part holds", patched(good.size() - 6, 2, 2)},
      {"more runs than the block holds", patched(header + 4, 0xFFFF, 2)},
      {"a table of 65535 x 65535 cells", BlockBuilder(u"t").Table3(1, 1).Build()},
      {"an object longer than the block", BlockBuilder(u"o").Object({1, 2}).Build()},
      {"a field record longer than the block", BlockBuilder(u"f").Field({1}).Build()},
      {"a floating object longer than the block", BlockBuilder(u"f").Frame({1}).Build()},
  };
  // The variable-length records: make their own sizes absurd.
  {
    auto& t = cases[12].bytes;
    WalkedBlock w = Walk(t);
    StoreU16(t.data() + w.optionalPart[11] + 2, 0xFFFF);
    StoreU16(t.data() + w.optionalPart[11] + 4, 0xFFFF);
    auto& o = cases[13].bytes;
    StoreU32(o.data() + Walk(o).mainPart[4] + 16, 0xFFFFFFF0);
    auto& f = cases[14].bytes;
    StoreU32(f.data() + Walk(f).mainPart[7] + 10, 3);
    auto& fr = cases[15].bytes;
    StoreU32(fr.data() + Walk(fr).optionalPart[6] + 2 + 56, 0x7FFFFFFF);
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Guarded g(c.bytes);
    CFDocStream view;
    EXPECT_EQ(OpenCode(view, g.begin(), g.end(), kDocStreamCopyNames | kDocStreamPlaceAbsentParts), 1);
    // The directory of a failed open is not left half filled.
    EXPECT_EQ(view.Directory().block, nullptr);
    EXPECT_EQ(view.Directory().nextBlock, nullptr);
    EXPECT_TRUE(view.Names().empty());
  }
  // The same bytes are fine when the view may read them all.
  Guarded g(good);
  CFDocStream view;
  EXPECT_EQ(OpenCode(view, g.begin(), g.end()), 0);
  // Slack inside a block's own length is not a fault: the parts end first, the block where it says.
  {
    std::vector<uint8_t> slack = patched(header, rest + 3, 4);
    slack.insert(slack.end(), 3, 0xEE);
    Guarded s(slack);
    ASSERT_EQ(OpenCode(view, s.begin(), s.end()), 0);
    EXPECT_EQ(view.Directory().totalLength, good.size());
    EXPECT_EQ(view.Directory().nextBlock, s.end());
  }
  EXPECT_EQ(OpenCode(view, g.begin(), g.end() - 1), 1);
  EXPECT_EQ(OpenCode(view, g.begin(), g.begin()), 1);
  EXPECT_EQ(OpenCode(view, g.end(), g.begin()), 1);
}

TEST(DocStream, Converts8BitText) {
  // With code page 1252 given, every byte maps through the table, undefined bytes to themselves,
  // and the paragraphs need not cover the text.
  {
    std::vector<uint8_t> bytes =
        BlockBuilder().Text8("\x80\x81" "A\xE9").CodePage(1252).ParaRun({1, 1, 2}).Build();
    Guarded g(bytes);
    CFDocStream view;
    ASSERT_EQ(OpenCode(view, g.begin(), g.end()), 0);
    const BlockDirectoryRec& d = view.Directory();
    EXPECT_EQ(d.charWidth, 1u);
    EXPECT_EQ(d.charCount, 4u);
    EXPECT_EQ(d.codePage, 1252u);
    EXPECT_EQ(d.text8, g.begin() + 4);
    EXPECT_NE(d.text, d.text8);
    EXPECT_EQ(ToU16(view.Text()), std::u16string(u"\u20AC\u0081A\u00E9"));
    EXPECT_EQ(view.TextUnit(4), u'\0');
  }
  // Other code pages go through the conversion and must give as many characters as the paragraphs
  // cover (a block that does not is malformed); without a code-page record (or with 0 or an unknown one) the system's code page is used.
  struct Case {
    const char* name;
    uint16_t flags;
    uint32_t codePage;
    uint32_t expectCodePage;
    uint16_t lastParaEnd;
    int32_t code;
  } cases[] = {
      {"no code-page record", 0x1, 0, 0, 5, 0},
      {"no code-page record, paragraphs too short", 0x1, 0, 0, 4, 1},
      {"code page 437", 0x3, 437, 437, 5, 0},
      {"code page 437, paragraphs too long", 0x3, 437, 437, 6, 1},
      {"code page 0", 0x3, 0, plat::AnsiCodePage(), 5, 0},
      {"an unknown code page", 0x3, 12345, plat::AnsiCodePage(), 5, 0},
      {"UTF-16 named as the code page of 8-bit text", 0x3, 1200, plat::AnsiCodePage(), 5, 0},
  };
  const std::string text = "a\x80\xE9z";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes =
        BlockBuilder().Text8(text, 1).Flags(c.flags).CodePage(c.codePage).ParaRun({1, 1, c.lastParaEnd}).Build();
    Guarded g(bytes);
    CFDocStream view;
    ASSERT_EQ(OpenCode(view, g.begin(), g.end()), c.code);
    if (c.code != 0) continue;
    EXPECT_EQ(view.Directory().codePage, c.expectCodePage);
    std::u16string expected = u"a\u00C7\u0398z";
    if (c.expectCodePage != 437) {  // the system's code page, whatever it is
      char16_t units[4] = {};
      ASSERT_EQ(plat::MultiByteToWideChar(c.expectCodePage, text.data(), 4, units, 4), 4);
      expected.assign(units, 4);
    }
    EXPECT_EQ(ToU16(view.Text()), expected);
  }
  // UTF-16 blocks keep code page 0 whatever their record says.
  std::vector<uint8_t> wide = BlockBuilder(u"w").CodePage(437).Build();
  Guarded g(wide);
  CFDocStream view;
  ASSERT_EQ(OpenCode(view, g.begin(), g.end()), 0);
  EXPECT_EQ(view.Directory().codePage, 0u);
  EXPECT_EQ(view.Directory().text8, nullptr);
  EXPECT_EQ(view.Directory().text, g.begin() + 4);
}

TEST(DocStream, NeverReadsOutsideTheBlock) {
  // Cut at every byte offset: every cut block is refused; the whole block opens.
  const std::vector<std::vector<uint8_t>> blocks = {
      EveryPart().Build(),
      BlockBuilder().Text8("eight \x80 bit").Flags(0x183).SectionMark({1, 1, 12}).Name(u"x").Build(),
  };
  for (const auto& block : blocks) {
    for (size_t cut = 0; cut < block.size(); ++cut) {
      Guarded g(block, cut);
      CFDocStream view;
      ASSERT_EQ(OpenCode(view, g.begin(), g.end(), kDocStreamCopyNames | kDocStreamPlaceAbsentParts), 1) << "cut " << cut;
    }
    Guarded whole(block);
    CFDocStream view;
    EXPECT_EQ(OpenCode(view, whole.begin(), whole.end(), kDocStreamCopyNames), 0);
  }
  // Random bytes over a valid block: always a result, and a successful open stays inside the block.
  std::mt19937 random(20240615);
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes = blocks[round % 2];
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) {
      // Mostly the count word, the header and the counts, where one byte changes the whole walk.
      size_t at = (random() % 3 == 0) ? random() % bytes.size() : random() % std::min<size_t>(bytes.size(), 80);
      bytes[at] = static_cast<uint8_t>(random());
    }
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    // On the heap too, where the sanitizer build sees a read on either side of the bytes.
    const std::vector<uint8_t> heapCopy = bytes;
    CFDocStream heapView;
    const int32_t heapCode = OpenCode(heapView, heapCopy.data(), heapCopy.data() + heapCopy.size(), kDocStreamCopyNames);
    Guarded g(bytes);
    CFDocStream view;
    int32_t code = OpenCode(view, g.begin(), g.end(), (round & 1) ? kDocStreamCopyNames : kDocStreamPlaceAbsentParts);
    ASSERT_EQ(code, heapCode) << "round " << round;
    ASSERT_TRUE(code == 0 || code == 1) << "round " << round << " gave " << code;
    if (code == 0) {
      const BlockDirectoryRec& d = view.Directory();
      ASSERT_LE(d.totalLength, bytes.size());
      ASSERT_LE(d.nextBlock, g.end());
      ASSERT_LE(Offset(d, d.nextBlock), bytes.size());
      (void)view.Text();
    }
  }
}

TEST(HostDocWalker, WalksBuiltDocumentsAndSaysWhereTheyFail) {
  std::vector<uint8_t> header = BlockBuilder(u"Header").Build();
  std::vector<uint8_t> section = SectionBuilder()
                                     .Story(0x1, header)
                                     .Story(0x4, BlockBuilder(u"Footer").Build())
                                     .Story(0x80, std::vector<uint8_t>(EmptyPackedBlock.begin(), EmptyPackedBlock.end()))
                                     .Objects(0x100, {FixedObject({1})})
                                     .Columns({4000, 4000}, {500})
                                     .Build();
  DocBuilder builder;
  builder.Block(BlockBuilder(u"Body").SectionMark({1, 1, 5}).Build())
      .Block(BlockBuilder(u"More").SectionMark({2, 1, 5}).Build())
      .FixedObjectRecord(FixedObject({1, 2, 3, 4}))
      .FixedObjectRecord(FixedObject())
      .Section(section)
      .Section(SectionBuilder().Build());
  std::vector<uint8_t> doc = builder.Build();
  WalkedDocument w = WalkHostDocument(doc);
  ASSERT_TRUE(w.ok) << w.failure;
  EXPECT_EQ(w.version, 1800);
  EXPECT_EQ(w.blockCount, 2);
  EXPECT_EQ(w.blocks[1].text, u"More");
  EXPECT_EQ(w.fixedObjectCount, 2);
  EXPECT_EQ(w.fixedObjectOffset, builder.BlocksEnd());
  EXPECT_EQ(w.docInfo, DefaultDocInfo());
  ASSERT_EQ(w.sectionCount, 2);
  ASSERT_EQ(w.sections[0].stories.size(), 3u);
  EXPECT_EQ(w.sections[0].stories[1].second.text, u"Footer");
  EXPECT_EQ(w.sections[0].stories[2].first, 0x80);
  EXPECT_EQ(w.sections[0].fixedObjectCount, 1u);
  EXPECT_EQ(w.sections[1].size, 50u + 28 + 44);  // no stories: header, columns, page border

  // The view reads the stories where the walker found them.
  Guarded g(doc);
  CFDocStream view;
  for (const auto& story : w.sections[0].stories) {
    ASSERT_EQ(OpenCode(view, g.begin() + story.second.offset, g.end()), 0);
    EXPECT_EQ(view.Directory().totalLength, story.second.size);
    EXPECT_EQ(ToU16(view.Text()), story.second.text);
  }

  // Strictness: each fault is found and located.
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int width;
    const char* says;
  } faults[] = {
      {"a block length 2 too long", 14 + 4 + 10, 0, 4, "body block 1"},
      {"the wrong fixed-object offset", 10, static_cast<uint32_t>(builder.BlocksEnd() + 2), 4, "fixed objects begin"},
      {"a reserved word that is not 0", w.reservedOffset, 7, 4, "reserved"},
      {"a section record 1 byte too short", w.sections[1].offset, 121, 4, "section 2"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = doc;
    uint32_t value = c.value != 0 ? c.value : LoadU32(bad.data() + c.at) + 2;
    StoreU32(bad.data() + c.at, value);
    WalkedDocument fw = WalkHostDocument(bad);
    EXPECT_FALSE(fw.ok);
    EXPECT_NE(fw.failure.find(c.says), std::string::npos) << fw.failure;
  }
  std::vector<uint8_t> longer = doc;
  longer.push_back(0);
  WalkedDocument lw = WalkHostDocument(longer);
  EXPECT_FALSE(lw.ok);
  EXPECT_NE(lw.failure.find("1 bytes after its last section"), std::string::npos) << lw.failure;
}
