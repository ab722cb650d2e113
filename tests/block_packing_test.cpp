// Packed text blocks: the empty block's bytes, sizing that agrees with packing for the kinds of
// block the import makes, the parts readers find by their flags, tables in list 3, the sizes that
// text boxes add, and the inconsistencies that end the import instead of writing a bad record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "hostdoc/host_format.h"
#include "reader/doc_info.h"
#include "reader/import.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"

namespace {

// Packs the block without releasing it and walks the record with the independent walker.
hostdoc::WalkedBlock PackAndWalk(ReaderRun& run, CFTextBlock& block, std::string& failure) {
  run.im().PackTextBlock(block, false);
  hostdoc::WalkedBlock walked;
  hostdoc::WalkTextBlock(block.record_.Data(), block.record_.Length(), walked, failure);
  return walked;
}

int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CFError& e) {
    return e.Code();
  }
  return 0;
}

std::string Paragraphs(int n, const std::function<std::string(int)>& one) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 0; i < n; ++i) rtf += one(i);
  return rtf + "}";
}

TEST(BlockPacking, EmptyPackedBlockByteForByte) {
  // Written out from the layout of the empty story, field by field.
  hostdoc::ByteWriter w;
  w.U32(0x00020000).U16(0);                    // UTF-16, no characters, the final 0
  w.U32(236).U16(1).U16(1).U16(1).U16(1);      // rest of the block; A = B = C = D = 1
  w.U16(0).U16(0).U16(0).U16(0).U16(0x1);      // E = F = G = H = 0; flags 0x1 only
  w.U16(1).U16(1).U32(0).U32(0x40000000).U32(0).U32(0x50000000);  // the run
  w.U16(static_cast<uint16_t>(-200)).U16(0).U16(0).U16(0).U16(400);  // height, width, escapement, orientation, weight
  w.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(2).U8(0x12);              // italic .. clip precision, quality, pitch
  const std::string face = "Arial";
  for (size_t i = 0; i < 32; ++i) w.U8(i < face.size() ? static_cast<uint8_t>(face[i]) : 0);
  w.U16(1).U16(1).U16(1);                      // the paragraph run
  w.Zeros(12).U16(100).Zeros(6);               // the paragraph format up to its tab stops
  for (int k = 1; k <= 14; ++k) w.U8(1).U16(static_cast<uint16_t>(1134 * k));
  w.Zeros(16);                                 // the format's second part: 16 zero bytes, the UTF-16 face
  for (size_t i = 0; i < 32; ++i) w.U16(i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
  ASSERT_EQ(w.Size(), 246u);
  EXPECT_TRUE(std::memcmp(w.bytes.data(), EmptyPackedBlock.data(), 246) == 0);

  hostdoc::WalkedBlock walked;
  std::string failure;
  ASSERT_TRUE(hostdoc::WalkTextBlock(EmptyPackedBlock.data(), EmptyPackedBlock.size(), walked, failure)) << failure;
  EXPECT_EQ(walked.size, 246u);
}

TEST(BlockPacking, ABlockMarkedEmptyPacksAsTheEmptyBlockWhateverItHolds) {
  ReaderRun run("{\\rtf1 some text\\par more}");
  ASSERT_EQ(run.Parse(), 0);
  CFTextBlock& block = run.im().bodyBlocks_[0];
  block.emptyMark_ = 1;
  for (int pass = 0; pass < 2; ++pass) {  // released once, it still packs as the empty block
    run.im().PackTextBlock(block, true);
    ASSERT_EQ(block.record_.Length(), 246u);
    EXPECT_TRUE(std::memcmp(block.record_.Data(), EmptyPackedBlock.data(), 246) == 0);
    EXPECT_TRUE(block.text_.empty()) << "released";
  }
}

TEST(BlockPacking, SizingEqualsTheBytesPackedAndTheWalkerAgrees) {
  struct Case {
    const char* name;
    std::string rtf;
    size_t formats, paraFormats;
  } cases[] = {
      {"plain text", "{\\rtf1 Hello, world!\\par second line}", 1, 1},
      {"formatted runs",
       "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}plain {\\b bold} {\\i italic} {\\ul under} {\\fs40 big} "
       "{\\cf1 red} {\\super up} {\\strike gone}}",
       6, 1},
      {"many paragraph formats", Paragraphs(40, [](int i) { return "\\pard\\li" + std::to_string(20 * i) + " p\\par "; }), 1, 40},
      {"8-bit text", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1\\'e2 and {\\f0\\fcharset161 \\'e1}}", 1, 1},
      {"unicode text", "{\\rtf1 \\u1488?\\u1489? \\u-10179?\\u-8704? end}", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(c.rtf);
    ASSERT_EQ(run.Parse(), 0);
    ASSERT_EQ(run.blocks().size(), 1u);
    CFTextBlock& block = run.im().bodyBlocks_[0];
    EXPECT_GE(block.charFormats_.size(), c.formats);
    EXPECT_EQ(block.paraFormats_.size(), c.paraFormats);
    const uint32_t sized = block.packedSize_;
    const FWString text = block.text_;
    std::string failure;
    hostdoc::WalkedBlock walked = PackAndWalk(run, block, failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(block.record_.Length(), sized);
    EXPECT_EQ(walked.size, sized);
    EXPECT_EQ(block.recordSize_, sized) << "no shapes: nothing is added later";
    EXPECT_EQ(walked.flags & 0x3, 0x3) << "format second parts and the code-page record";
    EXPECT_EQ(walked.runCount(), block.runs_.size());
    EXPECT_EQ(walked.charFormatCount(), block.charFormats_.size());
    EXPECT_EQ(walked.paraFormatCount(), block.paraFormats_.size());
    EXPECT_EQ(walked.text + u'\0', std::u16string(text.begin(), text.end()));
  }
}

TEST(BlockPacking, EveryOptionalPartTheImportSetsIsSizedAndFound) {
  ReaderRun run("{\\rtf1 one\\par two\\par three}");
  ASSERT_EQ(run.Parse(), 0);
  CFTextBlock& block = run.im().bodyBlocks_[0];
  // Style ids, numbering, section marks and names, as their concerns add them.
  block.names_.push_back(u"first name");
  block.names_.push_back(FWString(u"cut\0here", 8));  // packed up to its 0, so that the parts after it stay in place
  block.names_.push_back(u"");
  SectionBreakRec mark;
  mark.Clear();
  mark.SetSection(1);
  mark.SetStart(1);
  mark.SetEnd(static_cast<uint16_t>(block.TextLength()));
  block.sectionBreaks_.push_back(mark);
  const size_t marks = block.sectionBreaks_.size();
  block.SetHeaderFlags(static_cast<uint16_t>(block.HeaderFlags() | 0x4 | 0x8 | 0x10 | 0x80 | 0x100));
  block.ComputePackedSize();
  const uint32_t sized = block.packedSize_;
  std::string failure;
  hostdoc::WalkedBlock walked = PackAndWalk(run, block, failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(walked.size, sized);
  EXPECT_EQ(walked.flags & 0x19F, 0x19F);
  EXPECT_EQ(walked.markCount, marks);
  ASSERT_EQ(walked.names.size(), 3u);
  EXPECT_EQ(walked.names[0], u"first name");
  EXPECT_EQ(walked.names[1], u"cut");
  EXPECT_EQ(walked.names[2], u"");
  EXPECT_EQ(block.GetNameListSize(), 22u + 8 + 2);
}

TEST(BlockPacking, TheFormatsSecondPartsAreAlwaysFlagged) {
  // A context whose block flags lost 0x1 (and carry two parts that packing never writes) still packs
  // blocks that say what they hold.
  ReaderRun run("{\\rtf1 text}", [](CFImport& im) { im.blockFlags_ = 0x2 | 0x20 | 0x40; });
  ASSERT_EQ(run.Parse(), 0);
  CFTextBlock& block = run.im().bodyBlocks_[0];
  std::string failure;
  hostdoc::WalkedBlock walked = PackAndWalk(run, block, failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(walked.flags & ~0x80, 0x3) << "section marks aside";
  EXPECT_EQ(walked.size, block.packedSize_);
}

TEST(BlockPacking, TablesGoToListThreeAfterEveryOtherPart) {
  ReaderRun run("{\\rtf1 a\\par b}");
  ASSERT_EQ(run.Parse(), 0);
  CFTextBlock& block = run.im().bodyBlocks_[0];
  HostTableRec table;
  StoreU16(table.head + 0, 2);  // 2 rows of 3 cells
  StoreU16(table.head + 2, 3);
  table.cells.resize(6);
  for (size_t i = 0; i < table.cells.size(); ++i) table.cells[i].bytes[0] = static_cast<uint8_t>(i + 1);
  block.tables_.push_back(table);
  block.cellFormats_.resize(2);
  block.names_.push_back(u"n");
  block.SetHeaderFlags(static_cast<uint16_t>(block.HeaderFlags() | 0xC00 | 0x100));
  block.ComputePackedSize();
  std::string failure;
  hostdoc::WalkedBlock walked = PackAndWalk(run, block, failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(walked.size, block.packedSize_);
  EXPECT_EQ(walked.counts[5], 0) << "F";
  EXPECT_EQ(walked.counts[6], 2) << "G";
  EXPECT_EQ(walked.table3Count, 1);
  // Part G among the main parts; the table behind its count, after the names.
  EXPECT_NE(walked.mainPart[6], SIZE_MAX);
  EXPECT_GT(walked.optionalPart[11], walked.optionalPart[8]);
  EXPECT_EQ(walked.optionalLength[11], 2u + 12 + 6 * 18);
  EXPECT_EQ(block.record_.Data()[walked.optionalPart[11] + 2 + 12 + 18 * 5], 6) << "the last cell ends the block";
}

TEST(BlockPacking, CountsThatWouldNotFitTheirFieldsEndTheImport) {
  auto sized = [](const std::function<void(CFTextBlock&)>& change) {
    ReaderRun run("{\\rtf1 x}");
    EXPECT_EQ(run.Parse(), 0);
    CFTextBlock& block = run.im().bodyBlocks_[0];
    change(block);
    return ErrorOf([&] { block.ComputePackedSize(); });
  };
  EXPECT_EQ(sized([](CFTextBlock&) {}), 0);
  EXPECT_EQ(sized([](CFTextBlock& b) { b.runs_.resize(65536, b.runs_[0]); }), 9);
  EXPECT_EQ(sized([](CFTextBlock& b) { b.paraRuns_.resize(65536, b.paraRuns_[0]); }), 9);
  EXPECT_EQ(sized([](CFTextBlock& b) { b.names_.resize(65536); }), 9);
  EXPECT_EQ(sized([](CFTextBlock& b) { b.sectionBreaks_.resize(65536); }), 9);
  // The text "x" and its final 0 grow to N = 65536, and to N = 65535, which still fits.
  EXPECT_EQ(sized([](CFTextBlock& b) { b.text_.insert(0, 65535, u'a'); }), 9);
  EXPECT_EQ(sized([](CFTextBlock& b) { b.text_.insert(0, 65534, u'a'); }), 0);
  // The invariants readers rely on.
  EXPECT_EQ(sized([](CFTextBlock& b) { b.paraFormats_.clear(); }), 9);
  EXPECT_EQ(sized([](CFTextBlock& b) {
              b.sectionBreaks_.clear();
              b.SetHeaderFlags(static_cast<uint16_t>(b.HeaderFlags() | 0x80));
            }),
            9)
      << "section marks flagged but none there";
  EXPECT_EQ(sized([](CFTextBlock& b) {
              b.tables_.emplace_back();
              b.cellFormats_.resize(1);
            }),
            9)
      << "a table without cells";
  EXPECT_EQ(sized([](CFTextBlock& b) {
              HostTableRec t;
              StoreU16(t.head, 1);
              StoreU16(t.head + 2, 1);
              t.cells.resize(1);
              b.tables_.push_back(t);
            }),
            9)
      << "tables without cell formats";
}

TEST(BlockPacking, ABlockThatDisagreesWithItsSizeIsNotWrittenPastItsRecord) {
  struct Case {
    const char* name;
    std::function<void(CFTextBlock&)> change;
  } cases[] = {
      {"a run added after sizing", [](CFTextBlock& b) { b.runs_.push_back(b.runs_[0]); }},
      {"a field record added after sizing", [](CFTextBlock& b) { b.fieldRecords_[0].Resize(14); }},
      {"a smaller packed size", [](CFTextBlock& b) { b.packedSize_ -= 2; }},
      {"a larger packed size", [](CFTextBlock& b) { b.packedSize_ += 2; }},
      {"a name added after sizing", [](CFTextBlock& b) { b.names_.push_back(u"late"); }},
  };
  for (const Case& c : cases) {
    ReaderRun run("{\\rtf1 some {\\b text}\\par}");
    ASSERT_EQ(run.Parse(), 0);
    CFTextBlock& block = run.im().bodyBlocks_[0];
    block.SetHeaderFlags(static_cast<uint16_t>(block.HeaderFlags() | 0x100));
    block.ComputePackedSize();
    c.change(block);
    EXPECT_EQ(ErrorOf([&] { run.im().PackTextBlock(block, false); }), 9) << c.name;
  }
}

TEST(BlockPacking, TextBoxesAddTheirFramesToTheFinalSize) {
  CFDocInfo info;
  info.SetTitle(u"title", 5);  // the document's own texts are not in a text box's record
  const char16_t strings[] = u"ab\0c";
  info.SetStringList(strings, 2, 0);
  struct Case {
    const char* name;
    uint32_t flags, level;
    uint16_t nameRef;
    const CFDocInfo* docInfo;
    uint64_t head;
    bool frame, objectExt;
  } cases[] = {
      {"floating", 0, 1, 0, nullptr, 60, true, false},
      {"inline", CFShape::kFlagPseudoInline, 1, 0, nullptr, 22, false, false},
      {"inline with an object value", CFShape::kFlagPseudoInline, 1, 3, nullptr, 64, false, true},
      {"inline but nested in a group", CFShape::kFlagPseudoInline, 2, 0, nullptr, 60, true, false},
      {"floating with document information", 0, 1, 0, &info, 60 + 10, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run("{\\rtf1 anchor}");
    ASSERT_EQ(run.Parse(), 0);
    CFTextBlock& block = run.im().bodyBlocks_[0];
    CFTextBlock& story = block.nestedBlocks_.emplace_back();
    story.recordSize_ = 300;
    CFShape shape;
    shape.flags = c.flags;
    shape.level = c.level;
    shape.nameRef = c.nameRef;
    shape.docInfo = c.docInfo;
    shape.textBlockCount = 1;
    shape.firstTextBlock = 2;
    block.shapes_.push_back(shape);
    CFShape kept = shape;
    kept.flags |= CFShape::kFlagKept;  // neither kept shapes nor pictures add anything
    block.shapes_.push_back(kept);
    block.shapes_.push_back(CFShape());

    EXPECT_EQ(block.ComputePackedSize(), c.frame);
    EXPECT_EQ(block.recordSize_, block.packedSize_ + c.head + 48 + 24 + 300 + (c.frame ? 2 : 0));
    bool frame = false, objectExt = false;
    shape.GetTextBoxRecordSize(block.nestedBlocks_, frame, objectExt);
    EXPECT_EQ(objectExt, c.objectExt);
    // A story that is not among the nested blocks is an inconsistency.
    shape.firstTextBlock = 3;
    EXPECT_EQ(ErrorOf([&] { shape.GetTextBoxRecordSize(block.nestedBlocks_, frame, objectExt); }), 9);
  }
}

TEST(BlockPacking, WhichEmptyShapeStoriesAreDropped) {
  struct Case {
    uint32_t length, blocks, type;
    bool dropped;
  } cases[] = {
      {1, 0, 0, true},    // only the final 0
      {0, 0, 75, true},
      {2, 0, 0, false},   // one character and the final 0: kept
      {1, 1, 0, false},   // the shape has text already
      {1, 0, 202, false}, {1, 0, 24, false}, {1, 0, 1, false},
  };
  for (const Case& c : cases) {
    CFShape shape;
    shape.textBlockCount = c.blocks;
    shape.shapeType = c.type;
    EXPECT_EQ(shape.IgnoresEmptyText(c.length), c.dropped) << c.length << " " << c.blocks << " " << c.type;
  }
}

}  // namespace
