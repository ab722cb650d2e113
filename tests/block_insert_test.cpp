// In-place edits of packed blocks: floating records in the 0x40 part, and inline objects inserted
// with every position behind them moving up; each result is checked by the independent walker.
#include <gtest/gtest.h>

#include <string>

#include "common/little_endian.h"
#include "reader/content/block_insert.h"
#include "reader/import.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"

namespace {

struct Packed {
  explicit Packed(const std::string& rtf, const std::function<void(CFTextBlock&)>& before = {})
      : run(rtf, [](CFImport& im) { im.OpenTableBuilder(); }) {
    EXPECT_EQ(run.Parse(), 0);
    if (before) before(block());
    run.im().PackTextBlock(block(), false);
  }
  CFTextBlock& block() { return run.im().bodyBlocks_[0]; }
  CFBuffer& record() { return block().record_; }
  hostdoc::WalkedBlock Walk() {
    hostdoc::WalkedBlock walked;
    std::string failure;
    EXPECT_TRUE(hostdoc::WalkTextBlock(record().Data(), record().Length(), walked, failure)) << failure;
    EXPECT_EQ(walked.size, record().Length());
    return walked;
  }
  const uint8_t* At(size_t offset) { return record().Data() + offset; }
  uint32_t Rest() { return LoadU32(At(4 + 2 * (size_t(LoadU16(At(0))) + 1))); }
  // Character run i: start and length.
  std::string Run(const hostdoc::WalkedBlock& w, int i) {
    const uint8_t* r = At(w.mainPart[0] + 20 * size_t(i));
    return std::to_string(LoadU16(r + 2)) + "+" + std::to_string(LoadU16(r + 4));
  }
  std::string Para(const hostdoc::WalkedBlock& w, int i) {
    const uint8_t* r = At(w.mainPart[2] + 6 * size_t(i));
    return std::to_string(LoadU16(r + 2)) + "-" + std::to_string(LoadU16(r + 4));
  }
  ReaderRun run;
};

// Inserts an inline object and gives it the kind a caller would (a text frame: no picture record).
uint8_t* Insert(Packed& p, uint32_t n, uint32_t position, CFTextBlock& block, uint16_t value, uint32_t opacity) {
  uint8_t* item = InsertObjectIntoHostParagraph(p.record(), n, position, block, value, opacity);
  if (item != nullptr) StoreU16(item, 0x8007);
  return item;
}

constexpr size_t kFramesBit = 6, kMarksBit = 7, kObjectExtBit = 9, kTables3Bit = 11;

TEST(BlockInsert, FloatingRecordsGoIntoThe0x40Part) {
  Packed p("{\\rtf1 ab\\par}");
  EXPECT_EQ(ReserveHostParagraphSpace(p.record(), 60), nullptr);
  const uint32_t rest = p.Rest();
  uint8_t* first = ReserveHostParagraphSpace(p.record(), 100);
  ASSERT_NE(first, nullptr);
  StoreU32(first + 56, 40);  // the caller's frame: 60-byte head and 40 data bytes
  hostdoc::WalkedBlock w = p.Walk();
  EXPECT_TRUE(w.flags & 0x40);
  EXPECT_EQ(w.frameCount, 1);
  EXPECT_EQ(p.Rest(), rest + 102);

  uint8_t* second = ReserveHostParagraphSpace(p.record(), 80);
  ASSERT_NE(second, nullptr);
  StoreU32(second + 56, 20);
  w = p.Walk();
  EXPECT_EQ(w.frameCount, 2);
  EXPECT_EQ(p.Rest(), rest + 182);
  EXPECT_EQ(w.optionalLength[kFramesBit], 2u + 180u);
}

TEST(BlockInsert, ObjectCharacterMovesThePositionsBehindIt) {
  Packed p("{\\rtf1 ab\\par cd\\par}");
  hostdoc::WalkedBlock before = p.Walk();
  ASSERT_EQ(before.text, u"ab\ncd\n");
  const uint16_t lastMark = LoadU16(p.At(before.optionalPart[kMarksBit] + 2 + 22 * (before.markCount - 1) + 4));
  const uint16_t firstRunLength = LoadU16(p.At(before.mainPart[0] + 4));

  uint8_t* item = Insert(p, 30, 1, p.block(), 0, 0x10000);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(LoadU32(item + 16), 10u);
  hostdoc::WalkedBlock w = p.Walk();
  EXPECT_EQ(w.text, u"\u0001ab\ncd\n");
  EXPECT_EQ(LoadU32(p.At(0)), 7u | 0x20000u);
  EXPECT_EQ(w.counts[4], 1);
  EXPECT_EQ(w.mainLength[4], 30u);
  EXPECT_FALSE(w.flags & 0x200);  // no value and opaque: no extension records
  EXPECT_EQ(p.Run(w, 0), "1+" + std::to_string(firstRunLength + 1));
  EXPECT_EQ(p.Para(w, 0), "1-4");
  EXPECT_EQ(p.Para(w, 1), "5-7");
  EXPECT_EQ(p.Para(w, 2), "8-8");  // the block's final 0
  EXPECT_EQ(LoadU16(p.At(w.optionalPart[kMarksBit] + 2 + 22 * (w.markCount - 1) + 4)), lastMark + 1);

  // Beyond the text: at its end, after the first object's item.
  item = Insert(p, 20, 99, p.block(), 0, 0x10000);
  ASSERT_NE(item, nullptr);
  w = p.Walk();
  EXPECT_EQ(w.text, u"\u0001ab\ncd\n\u0001");
  EXPECT_EQ(w.counts[4], 2);
  EXPECT_EQ(LoadU32(p.At(w.mainPart[4] + 16)), 10u);  // the first item stays first
  EXPECT_EQ(p.Para(w, 1), "5-7");
  EXPECT_EQ(p.Para(w, 2), "8-9");  // the paragraph at the end takes the character

  EXPECT_EQ(Insert(p, 19, 1, p.block(), 0, 0x10000), nullptr);
}

TEST(BlockInsert, ExtensionRecordsWhenAValueOrTransparencyNeedsThem) {
  struct Case {
    uint16_t value;
    uint32_t opacity;
    uint16_t transparency;
  };
  const Case cases[] = {{5, 0x10000, 0}, {0, 0x8000, 128}, {0, 0, 255}};
  for (const Case& c : cases) {
    Packed p("{\\rtf1 ab\\par}");
    ASSERT_NE(Insert(p, 20, 3, p.block(), 0, 0x10000), nullptr);
    ASSERT_FALSE(p.Walk().flags & 0x200);
    // Before the first object: its extension record comes first, and the first object gets one too.
    ASSERT_NE(Insert(p, 20, 1, p.block(), c.value, c.opacity), nullptr);
    hostdoc::WalkedBlock w = p.Walk();
    ASSERT_TRUE(w.flags & 0x200) << c.value;
    ASSERT_EQ(w.optionalLength[kObjectExtBit], 84u);
    const uint8_t* ext = p.At(w.optionalPart[kObjectExtBit]);
    EXPECT_EQ(LoadU16(ext + 8), c.value);
    EXPECT_EQ(LoadU16(ext + 10), c.transparency);
    EXPECT_EQ(LoadU16(ext + 42 + 8), 0);
    // A third object goes into the part that is there now.
    ASSERT_NE(Insert(p, 20, 2, p.block(), 0, 0x10000), nullptr);
    EXPECT_EQ(p.Walk().optionalLength[kObjectExtBit], 126u);
  }
}

TEST(BlockInsert, TableCellsMove) {
  Packed p("{\\rtf1 x\\par\\trowd\\cellx1000\\cellx2000\\intbl a\\cell bc\\cell\\row y\\par}");
  hostdoc::WalkedBlock before = p.Walk();
  ASSERT_NE(before.optionalPart[kTables3Bit], SIZE_MAX);
  auto cells = [&](const hostdoc::WalkedBlock& w) {
    const uint8_t* table = p.At(w.optionalPart[kTables3Bit] + 2);
    std::string s;
    for (int i = 0; i < LoadU16(table) * LoadU16(table + 2); ++i)
      s += std::to_string(LoadU16(table + 12 + 18 * i)) + "-" + std::to_string(LoadU16(table + 14 + 18 * i)) + " ";
    return s;
  };
  const std::string original = cells(before);
  ASSERT_EQ(original, "3-4 5-7 ");
  // Inside the second cell: its end and nothing before it moves.
  ASSERT_NE(Insert(p, 20, 6, p.block(), 0, 0x10000), nullptr);
  EXPECT_EQ(cells(p.Walk()), "3-4 5-8 ");
  // Before the table: every cell.
  ASSERT_NE(Insert(p, 20, 1, p.block(), 0, 0x10000), nullptr);
  EXPECT_EQ(cells(p.Walk()), "4-5 6-9 ");
}

TEST(BlockInsert, ObjectAfterAFieldRunGetsARunOfItsOwn) {
  Packed p("{\\rtf1 ab}", [](CFTextBlock& block) {
    for (TextRunRec& run : block.runs_) run.SetFieldId(3);
  });
  const hostdoc::WalkedBlock before = p.Walk();
  const uint16_t runs = before.counts[0];
  ASSERT_NE(Insert(p, 20, 99, p.block(), 0, 0x10000), nullptr);
  hostdoc::WalkedBlock w = p.Walk();
  ASSERT_EQ(w.counts[0], runs + 1);
  const uint8_t* added = p.At(w.mainPart[0] + 20 * size_t(runs));
  EXPECT_EQ(LoadU16(added + 2), before.charCount + 1);
  EXPECT_EQ(LoadU16(added + 4), 1);
  EXPECT_EQ(LoadU16(added + 12), 0);
  if (w.flags & 0x8) {
    EXPECT_EQ(w.optionalLength[3], 18u * (runs + 1));
  }
}

TEST(BlockInsert, AnchorsBehindThePositionMove) {
  Packed p("{\\rtf1 abcd\\par}");
  CFTextBlock& block = p.block();
  block.shapes_.resize(2);
  block.shapes_[0].layoutAnchor = 4;
  block.shapes_[1].layoutAnchor = 2;
  block.shapeAnchors_ = {ShapeAnchorRec{4, 0, 0, 0, 1}, ShapeAnchorRec{2, 0, 0, 0, 2}};
  ASSERT_NE(Insert(p, 20, 3, block, 0, 0x10000), nullptr);
  EXPECT_EQ(block.shapeAnchors_[0].position, 5u);
  EXPECT_EQ(block.shapes_[0].layoutAnchor, 5u);
  EXPECT_EQ(block.shapeAnchors_[1].position, 2u);
  EXPECT_EQ(block.shapes_[1].layoutAnchor, 2u);
}

}  // namespace
