// The final renumbering of field ids reaches into text frames: the body's ids are dense in order of
// first use, every text frame numbers its own fields from 1 (frames inside frames too), and the
// body goes on with its own sequence after a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/content/field_renumbering.h"
#include "tests/support/entry_contract.h"
#include "tests/support/guarded_memory.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tools/dump_format.h"

namespace {

using hostdoc::WalkedBlock;
using hostdoc::WalkedTextFrame;

constexpr uint32_t kHostLinks = 0x400;  // hyperlinks as host fields

std::string Link(const std::string& target, const std::string& text) {
  return "{\\field{\\*\\fldinst HYPERLINK \"" + target + "\"}{\\fldrslt " + text + "}}";
}
std::string Sp(const std::string& name, const std::string& value) {
  return "{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
}
std::string TextBox(const std::string& text, const std::string& props = "") {
  return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1000" + Sp("shapeType", "202") + props +
         "{\\shptxt " + text + "\\par}}}";
}

contract::ImportOutcome ImportWithLinks(const std::string& body) {
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + body + "}";
  contract::ImportOptions options;
  options.withOptionsRecord = true;
  options.optionBits = kHostLinks;
  return contract::Import(std::vector<uint8_t>(rtf.begin(), rtf.end()), contract::Source::Block, options);
}

// The field ids of the runs that carry one, in order, and the link target of each record.
std::vector<uint16_t> RunIds(const WalkedBlock& b) {
  std::vector<uint16_t> ids;
  for (const hostdoc::WalkedRun& r : b.runs)
    if (r.fieldId != 0) ids.push_back(r.fieldId);
  return ids;
}
std::vector<std::pair<uint16_t, std::string>> Records(const WalkedBlock& b) {
  std::vector<std::pair<uint16_t, std::string>> out;
  for (const hostdoc::WalkedField& f : b.fields) {
    std::string target;
    for (size_t i = 0; i + 1 < f.data.size() && f.data[i] != 0; i += 2) target.push_back(static_cast<char>(f.data[i]));
    out.emplace_back(f.id, target);
  }
  return out;
}

using Ids = std::vector<uint16_t>;
using Recs = std::vector<std::pair<uint16_t, std::string>>;

TEST(FieldRenumberFrames, EachFrameNumbersItsOwnFields) {
  // Body fields before and after a floating text box that holds two fields and a text box of its
  // own, and an inline text box with one field.
  const std::string inner = TextBox("deep " + Link("e", "five"));
  const contract::ImportOutcome out = ImportWithLinks(
      "A " + Link("a", "one") + " B " + Link("b", "two") +
      TextBox("in " + Link("c", "three") + " x " + Link("d", "four") + inner) + " C " + Link("f", "six") +
      TextBox("inline " + Link("g", "seven"), Sp("fPseudoInline", "1")) + " D " + Link("h", "eight") + "\\par");
  ASSERT_EQ(out.result, 0);
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(out.document);
  ASSERT_TRUE(doc.ok) << doc.failure;
  ASSERT_EQ(doc.blocks.size(), 1u);
  const WalkedBlock& body = doc.blocks[0];
  EXPECT_EQ(RunIds(body), (Ids{1, 2, 3, 4}));
  EXPECT_EQ(Records(body), (Recs{{1, "a"}, {2, "b"}, {3, "f"}, {4, "h"}}));

  ASSERT_EQ(body.textFrames.size(), 2u);
  const WalkedTextFrame& inlineFrame = body.textFrames[0];
  ASSERT_TRUE(inlineFrame.inlineObject);
  ASSERT_TRUE(inlineFrame.ok) << inlineFrame.failure;
  ASSERT_EQ(inlineFrame.blocks.size(), 1u);
  EXPECT_EQ(RunIds(inlineFrame.blocks[0]), (Ids{1}));
  EXPECT_EQ(Records(inlineFrame.blocks[0]), (Recs{{1, "g"}}));

  const WalkedTextFrame& floating = body.textFrames[1];
  ASSERT_FALSE(floating.inlineObject);
  ASSERT_TRUE(floating.ok) << floating.failure;
  ASSERT_EQ(floating.blocks.size(), 1u);
  const WalkedBlock& frame = floating.blocks[0];
  EXPECT_EQ(RunIds(frame), (Ids{1, 2}));
  EXPECT_EQ(Records(frame), (Recs{{1, "c"}, {2, "d"}}));
  ASSERT_EQ(frame.textFrames.size(), 1u) << "a text box inside a text box is a frame inside the frame";
  ASSERT_TRUE(frame.textFrames[0].ok) << frame.textFrames[0].failure;
  ASSERT_EQ(frame.textFrames[0].blocks.size(), 1u);
  EXPECT_EQ(RunIds(frame.textFrames[0].blocks[0]), (Ids{1}));
  EXPECT_EQ(Records(frame.textFrames[0].blocks[0]), (Recs{{1, "e"}}));

  // The dump shows the frames' blocks with their runs and records.
  const HostDumpResult dump = FormatHostDocument(out.document.data(), out.document.size(), false);
  ASSERT_TRUE(dump.complete) << dump.text;
  EXPECT_NE(dump.text.find("text frame 2:\n    in: \"frame 1\""), std::string::npos) << dump.text;
  EXPECT_NE(dump.text.find("      field 2: size 18, bytes \"02 00 01"), std::string::npos) << dump.text;
  EXPECT_NE(dump.text.find("          field 1: size 18, bytes \"01 00 01"), std::string::npos) << dump.text;
}

TEST(FieldRenumberFrames, TheBodyGoesOnWithItsOwnSequenceInTheNextBlock) {
  // The frame stands in the first block; the field of the second block follows the body's own
  // sequence, not the frame's.
  const std::string filler(10050, 'x');
  const contract::ImportOutcome out = ImportWithLinks(
      Link("a", "one") + TextBox(Link("c", "three") + Link("d", "four") + Link("e", "five")) + "\\par " + filler +
      "\\par " + Link("f", "six") + "\\par");
  ASSERT_EQ(out.result, 0);
  const hostdoc::WalkedDocument doc = hostdoc::WalkHostDocument(out.document);
  ASSERT_TRUE(doc.ok) << doc.failure;
  ASSERT_EQ(doc.blocks.size(), 2u);
  EXPECT_EQ(RunIds(doc.blocks[0]), (Ids{1}));
  ASSERT_EQ(doc.blocks[0].textFrames.size(), 1u);
  ASSERT_EQ(doc.blocks[0].textFrames[0].blocks.size(), 1u);
  EXPECT_EQ(RunIds(doc.blocks[0].textFrames[0].blocks[0]), (Ids{1, 2, 3}));
  EXPECT_EQ(RunIds(doc.blocks[1]), (Ids{2}));
  EXPECT_EQ(Records(doc.blocks[1]), (Recs{{2, "f"}}));
}

TEST(FieldRenumberFrames, FramesStayStableOverARoundTrip) {
  const contract::ImportOutcome first = ImportWithLinks(
      "A " + Link("http://a/", "one") + TextBox("in " + Link("http://c/", "three") + " x " + Link("http://d/", "four")) +
      " C " + Link("http://f/", "six") + "\\par");
  ASSERT_EQ(first.result, 0);
  const contract::ExportOutcome rtf = contract::Export(first.document, contract::Sink::Memory);
  ASSERT_EQ(rtf.result, 0);
  contract::ImportOptions options;
  options.withOptionsRecord = true;
  options.optionBits = kHostLinks;
  const contract::ImportOutcome second = contract::Import(rtf.rtf, contract::Source::Block, options);
  ASSERT_EQ(second.result, 0);
  const hostdoc::WalkedDocument a = hostdoc::WalkHostDocument(first.document);
  const hostdoc::WalkedDocument b = hostdoc::WalkHostDocument(second.document);
  ASSERT_TRUE(a.ok && b.ok) << a.failure << b.failure;
  ASSERT_EQ(a.blocks.size(), 1u);
  ASSERT_EQ(b.blocks.size(), 1u);
  EXPECT_EQ(RunIds(b.blocks[0]), RunIds(a.blocks[0]));
  EXPECT_EQ(Records(b.blocks[0]), Records(a.blocks[0]));
  ASSERT_EQ(a.blocks[0].textFrames.size(), 1u);
  ASSERT_EQ(b.blocks[0].textFrames.size(), 1u);
  ASSERT_EQ(b.blocks[0].textFrames[0].blocks.size(), 1u);
  const WalkedBlock& frame = b.blocks[0].textFrames[0].blocks[0];
  EXPECT_EQ(RunIds(frame), (Ids{1, 2}));
  EXPECT_EQ(Records(frame), Records(a.blocks[0].textFrames[0].blocks[0]));
  EXPECT_EQ(frame.text, a.blocks[0].textFrames[0].blocks[0].text);
}

// ---- The renumbering over packed blocks made by hand ----

hostdoc::RunFields FieldRun(uint16_t start, uint16_t id) {
  hostdoc::RunFields r;
  r.start = start;
  r.length = 1;
  r.fieldId = id;
  r.fieldType = 1;
  return r;
}

// A TextFrameDocument around the given blocks.
std::vector<uint8_t> FrameDocument(const std::vector<std::vector<uint8_t>>& blocks, uint32_t firstOffset = 14) {
  hostdoc::ByteWriter w;
  w.U16(1800).U16(static_cast<uint16_t>(blocks.size())).U32(firstOffset).U16(0).U32(0);
  for (const std::vector<uint8_t>& b : blocks) w.Put(b);
  w.U32(0).U32(48).U16(48).Zeros(46).U16(0);
  return w.bytes;
}

std::vector<uint8_t> FloatingHead() {
  hostdoc::ByteWriter w;
  w.Zeros(4).U16(0x8007).Zeros(54);
  return w.bytes;
}

// A block "ab" (or "a" alone) whose runs carry the ids given (0 for none) and whose records are the
// ids given, each a record of type 1; the caller adds its frames.
hostdoc::BlockBuilder Block(std::vector<uint16_t> runIds, std::vector<uint16_t> recordIds) {
  hostdoc::BlockBuilder b(runIds.size() == 1 ? u"a" : u"ab");
  for (size_t i = 0; i < runIds.size(); ++i) b.Run(FieldRun(static_cast<uint16_t>(i + 1), runIds[i]));
  for (uint16_t id : recordIds) b.FieldRecord(id, 1, 0);
  return b;
}

// The blocks of a renumbered copy, put in memory that ends at an inaccessible page.
std::vector<uint8_t> Renumbered(const std::vector<uint8_t>& bytes, uint32_t blockCount) {
  GuardedMemory memory(bytes.size());
  std::copy(bytes.begin(), bytes.end(), memory.Data());
  field_renumbering::RenumberBlocks(memory.Data(), memory.Data() + memory.Size(), blockCount);
  return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

TEST(FieldRenumberFrames, RecordsWithoutARunLoseTheirId) {
  // Old ids 7 and 5 are used by runs; 9 by no run, in the body and in the frame.
  const std::vector<uint8_t> frameBlock = Block({5, 0}, {9, 5}).Build();
  const std::vector<uint8_t> body =
      Block({7, 0}, {7, 9}).FrameRecord(FloatingHead(), FrameDocument({frameBlock})).Build();
  const std::vector<uint8_t> done = Renumbered(body, 1);
  WalkedBlock b;
  std::string failure;
  ASSERT_TRUE(hostdoc::WalkTextBlock(done.data(), done.size(), b, failure)) << failure;
  EXPECT_EQ(RunIds(b), (Ids{1}));
  EXPECT_EQ(b.fields[0].id, 1);
  EXPECT_EQ(b.fields[1].id, 0);
  ASSERT_EQ(b.textFrames.size(), 1u);
  ASSERT_TRUE(b.textFrames[0].ok) << b.textFrames[0].failure;
  const WalkedBlock& frame = b.textFrames[0].blocks[0];
  EXPECT_EQ(RunIds(frame), (Ids{1}));
  EXPECT_EQ(frame.fields[0].id, 0);
  EXPECT_EQ(frame.fields[1].id, 1);
}

TEST(FieldRenumberFrames, DeepAndBrokenFramesAreLeftAlone) {
  // A chain of frames, each block's run carrying old id 1000 + level: the levels within the cap are
  // renumbered from 1, the deeper ones keep the ids they had.
  const uint32_t levels = field_renumbering::kMaxFrameDepth + 3;
  std::vector<uint8_t> block = Block({static_cast<uint16_t>(1000 + levels)}, {}).Build();
  for (uint32_t level = levels; level-- > 0;)
    block = Block({static_cast<uint16_t>(1000 + level)}, {}).FrameRecord(FloatingHead(), FrameDocument({block})).Build();
  std::vector<uint8_t> done = Renumbered(block, 1);
  WalkedBlock b;
  std::string failure;
  ASSERT_TRUE(hostdoc::WalkTextBlock(done.data(), done.size(), b, failure)) << failure;
  // The walker stops at its own depth; walk the rest of the chain by hand from there.
  const uint8_t* at = done.data();
  for (uint32_t level = 0; level <= levels; ++level) {
    WalkedBlock here;
    ASSERT_TRUE(hostdoc::WalkTextBlock(at, done.data() + done.size() - at, here, failure)) << level << failure;
    EXPECT_EQ(RunIds(here), (Ids{static_cast<uint16_t>(level <= field_renumbering::kMaxFrameDepth ? 1 : 1000 + level)}))
        << "level " << level;
    if (level == levels) break;
    ASSERT_EQ(here.frameCount, 1);
    at += here.optionalPart[6] + 2 + 60 + 14;
  }

  // Frame documents whose head points outside their data, or that are too short for a head.
  const std::vector<uint8_t> inner = Block({3}, {3}).Build();
  std::vector<uint8_t> pastEnd = FrameDocument({inner}, 0x7FFFFFF0);
  std::vector<uint8_t> intoHead = FrameDocument({inner}, 4);
  const std::vector<uint8_t> shortHead = {0x08, 0x07, 0x01, 0x00, 0x0E, 0x00};
  const std::vector<uint8_t> broken = Block({4, 0}, {4})
                                          .FrameRecord(FloatingHead(), pastEnd)
                                          .FrameRecord(FloatingHead(), intoHead)
                                          .FrameRecord(FloatingHead(), shortHead)
                                          .Build();
  done = Renumbered(broken, 1);
  ASSERT_TRUE(hostdoc::WalkTextBlock(done.data(), done.size(), b, failure)) << failure;
  EXPECT_EQ(RunIds(b), (Ids{1}));
  WalkedBlock before;
  ASSERT_TRUE(hostdoc::WalkTextBlock(broken.data(), broken.size(), before, failure)) << failure;
  ASSERT_EQ(b.frameCount, 3);
  const auto frames = [](const std::vector<uint8_t>& bytes, const WalkedBlock& w) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(w.optionalPart[6]),
                                bytes.begin() + static_cast<ptrdiff_t>(w.optionalPart[6] + w.optionalLength[6]));
  };
  EXPECT_EQ(frames(done, b), frames(broken, before)) << "the broken frames are not touched";
}

}  // namespace
