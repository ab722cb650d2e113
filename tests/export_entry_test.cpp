// QV_Export as a host calls it: the checks of the document header and of the arguments, malformed
// documents, the memory result, the byte count, output into a file from its position, the options
// record and the default tab stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/heap.h"
#include "common/little_endian.h"
#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/entry_contract.h"
#include "tests/support/guarded_memory.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tools/host_memory.h"
#include "writer/export.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::DocBuilder;
using hostdoc::SectionBuilder;

// A small document as the import writes it: one block, the default document information, one section.
std::vector<uint8_t> SmallDocument() {
  // The block gives the document body text and the section adds a header story, so the damage done
  // in later tests has both a text block and a section record to hit. Document information is not
  // set here, which leaves the builder's default.
  return DocBuilder()
      .Block(BlockBuilder(u"Hello").Build())
      .Section(SectionBuilder().Story(0x1, BlockBuilder(u"Head").Flags(0x3).Build()).Build())
      .Build();
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Checks around each test that exporting leaves the number of live global blocks unchanged. Locals
// of a test body are destroyed before TearDown runs, so blocks held by a HostBlock are gone by the
// time of the count. A result handle that no HostBlock adopts would still be counted and fail the
// test.
class ExportEntry : public ::testing::Test {
 protected:
  // The program links the filter in, so nothing has loaded it as the library's loader would.
  void SetUp() override {
    // Attach comes before the count, so whatever it may allocate belongs to the baseline and is
    // not taken for a leak of the test.
    FilterProcessAttach(nullptr);
    live_ = contract::LiveBlocks();
  }
  void TearDown() override { EXPECT_EQ(contract::LiveBlocks(), live_) << "a global block was left alive"; }
  size_t live_ = 0;
};

// Calls QV_Export directly with one thing wrong at a time. The expected codes are 1 for a missing
// or malformed document, 10 for a version other than 1800, 5 for a result pointer that cannot take
// a handle, and 0 for success. The row with both a bad version and a null pointer expects 10,
// which fixes the order: the header is checked before the result pointer.
TEST_F(ExportEntry, RejectsBadHeadersAndArguments) {
  const std::vector<uint8_t> good = SmallDocument();
  // Returns a changed copy and leaves the good document as it is, so the rows stay independent.
  // The header offsets used are 0 for the version, 2 for the block count and 4 for the position of
  // the first block. A first block at 13 would overlap the last byte of the 14-byte header.
  auto patched = [&](size_t at, uint32_t value, int width) {
    std::vector<uint8_t> bytes = good;
    if (width == 2) StoreU16(bytes.data() + at, static_cast<uint16_t>(value));
    else StoreU32(bytes.data() + at, value);
    return bytes;
  };
  // The kinds of result pointer a row can ask for. kShort points at 4 accessible bytes followed by
  // unmapped memory, so on a 64-bit build the first half of a handle fits and the second does not.
  enum ResultPointer { kWritable, kNull, kReadOnly, kShort };
  struct Case {
    const char* what;
    std::vector<uint8_t> document;
    bool nullDocument;
    ResultPointer result;
    int16_t expected;
  } cases[] = {
      {"no document", {}, true, kWritable, 1},
      {"10 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 10), false, kWritable, 1},
      {"exactly the 14-byte header", std::vector<uint8_t>(good.begin(), good.begin() + 14), false, kWritable, 1},
      {"version 1801", patched(0, 1801, 2), false, kWritable, 10},
      {"version 1799", patched(0, 1799, 2), false, kWritable, 10},
      {"no blocks", patched(2, 0, 2), false, kWritable, 1},
      {"first block at 13", patched(4, 13, 4), false, kWritable, 1},
      {"first block past the end", patched(4, 0x7FFFFFF0, 4), false, kWritable, 1},
      {"bad version wins over a bad result pointer", patched(0, 1801, 2), false, kNull, 10},
      {"null result pointer", good, false, kNull, 5},
      {"read-only result pointer", good, false, kReadOnly, 5},
      {"result pointer with 4 bytes before unmapped memory", good, false, kShort, 5},
      {"good", good, false, kWritable, 0},
  };
  for (const Case& c : cases) {
    HostBlock block(c.document.data(), c.document.size());
    GuardedMemory readOnly(8), shortRoom(4);
    readOnly.MakeReadOnly();
    // Stays null unless the export writes through the pointer, which the failure rows check below.
    RtfGlobalHandle stored = nullptr;
    RtfGlobalHandle* result = &stored;
    if (c.result == kNull) result = nullptr;
    if (c.result == kReadOnly) result = reinterpret_cast<RtfGlobalHandle*>(readOnly.Data());
    if (c.result == kShort) result = reinterpret_cast<RtfGlobalHandle*>(shortRoom.Data());
    // A marker value rather than zero, so that a failure which stores a count of 0 is noticed too.
    uint32_t count = 0xA5A5A5A5u;
    // The invalid file handle selects the memory result, and that is why a result pointer is
    // required here. With a real file handle the result pointer may be null, as the file test
    // shows.
    int16_t code = QV_Export(c.nullDocument ? nullptr : block.Handle(), RTF_INVALID_FILE_HANDLE, result, nullptr, &count);
    EXPECT_EQ(code, c.expected) << c.what;
    if (c.expected != 0) {
      EXPECT_EQ(stored, nullptr) << c.what << ": a failure stored a result";
      EXPECT_EQ(count, 0xA5A5A5A5u) << c.what << ": a failure stored a byte count";
    }
    // Takes ownership of the handle in a temporary that ends with this statement, so the result of
    // the good row is not left for TearDown to count.
    HostBlock::Adopt(stored);
  }
}

// Every part of the document is checked against the block before it is read: any shortened
// document, and any document whose lengths point past its end, is malformed input.
TEST_F(ExportEntry, MalformedDocumentsGiveOneWithoutReadingPastTheBlock) {
  const std::vector<uint8_t> good = SmallDocument();
  // The undamaged document has to export first, otherwise the failures expected below would prove
  // nothing about the damage.
  ASSERT_EQ(contract::Export(good, contract::Sink::Memory).result, 0);
  // Starts at 15 because the bare 14-byte header is a row of the header test, and stops one byte
  // short of the full document, which is valid.
  for (size_t size = 15; size < good.size(); ++size) {
    contract::ExportOutcome out = contract::Export(good.data(), size, contract::Sink::Memory);
    EXPECT_EQ(out.result, 1) << "cut to " << size << " of " << good.size() << " bytes";
    EXPECT_EQ(out.violation, "") << "cut to " << size;
  }

  const size_t blocksEnd = DocBuilder().Block(BlockBuilder(u"Hello").Build()).BlocksEnd();
  // Document information starts where the blocks end: 8 bytes, with a length at offset 4, then 48
  // bytes of content. The 2-byte section count follows, and the first section record's length
  // comes right after it, at sectionCount + 2.
  const size_t sectionCount = blocksEnd + 8 + 48;
  // One overwritten value. A row may need several: the fixed object row sets the count at 8 to 1
  // and the position at 10 to blocksEnd, so the bytes of the document information are read as a
  // fixed object whose length, 22 bytes in, is then made too large.
  struct Patch {
    size_t at;
    uint32_t value;
    int width;
  };
  struct Case {
    const char* what;
    std::vector<Patch> patches;
  } cases[] = {
      {"document information longer than the document", {{blocksEnd + 4, 0xFFFFFFF0u, 4}}},
      {"fixed objects past the end", {{8, 1, 2}, {10, 0x7FFFFFF0u, 4}}},
      {"a fixed object longer than the document", {{8, 1, 2}, {10, static_cast<uint32_t>(blocksEnd), 4},
                                                   {blocksEnd + 22, 0xFFFFFFF0u, 4}}},
      {"more section records than bytes", {{sectionCount, 0xFFFF, 2}}},
      {"section record longer than the document", {{sectionCount + 2, 0x7FFFFFFF, 4}}},
      {"block longer than the document", {{14 + 4 + 12, 0x7FFFFFFF, 4}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    for (const Patch& p : c.patches) {
      if (p.width == 2) StoreU16(bytes.data() + p.at, static_cast<uint16_t>(p.value));
      else StoreU32(bytes.data() + p.at, p.value);
    }
    contract::ExportOutcome out = contract::Export(bytes, contract::Sink::Memory);
    EXPECT_EQ(out.result, 1) << c.what;
    EXPECT_EQ(out.violation, "") << c.what;
  }
}

// Records that fit the block but contradict each other are malformed input as well, whatever check
// finds them: a table whose first cell starts after its end, a section mark naming a section that has
// no record.
TEST_F(ExportEntry, InconsistentRecordsGiveOne) {
  // One table cell between two paragraphs, which imports as a block with one table and one section
  // mark. Starting from a real import keeps everything else in the document consistent, so the one
  // changed value is the only contradiction.
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard a\\par\\trowd\\cellx2000\\pard\\intbl c\\cell\\row\\pard b\\par}";
  contract::ImportOutcome imported = contract::Import(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(),
                                                      contract::Source::Block);
  ASSERT_EQ(imported.result, 0);
  const std::vector<uint8_t>& good = imported.document;
  ASSERT_EQ(contract::Export(good, contract::Sink::Memory).result, 0);
  const hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(good);
  ASSERT_TRUE(walked.ok) << walked.failure;
  const hostdoc::WalkedBlock& block = walked.blocks.at(0);
  // The offsets below address the first entry of each part, so both parts must exist and hold one
  // entry.
  ASSERT_EQ(block.table3Count, 1);
  ASSERT_EQ(block.markCount, 1);
  // The optional part offsets are relative to the block. Skipping the part's count and the table
  // head lands on the first cell's start, and in the mark part, skipping the count lands on the
  // section number of the first mark.
  const size_t firstCell = block.offset + block.optionalPart[11] + kCountedPartCountSize + kTableHeadSize;
  const size_t firstMark = block.offset + block.optionalPart[7] + kCountedPartCountSize;
  const struct {
    const char* what;
    size_t at;
  } cases[] = {
      {"the first cell starts at 5, after its end", firstCell},
      {"the section mark names section 5 of 1", firstMark},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    StoreU16(bytes.data() + c.at, 5);
    contract::ExportOutcome out = contract::Export(bytes, contract::Sink::Memory);
    EXPECT_EQ(out.result, 1) << c.what;
    EXPECT_EQ(out.violation, "") << c.what;
  }
}

TEST_F(ExportEntry, MemoryResultIsTheCountAndOneZeroByte) {
  const std::vector<uint8_t> doc = SmallDocument();
  HostBlock block(doc.data(), doc.size());
  RtfGlobalHandle result = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(QV_Export(block.Handle(), RTF_INVALID_FILE_HANDLE, &result, nullptr, &count), 0);
  HostBlock rtf = HostBlock::Adopt(result);
  // The reported count leaves out the terminating zero byte, so the block is one byte larger than
  // the count and bytes[count] is that zero.
  ASSERT_EQ(rtf.Size(), size_t(count) + 1);
  const unsigned char* bytes = rtf.Data();
  EXPECT_EQ(bytes[count], 0);
  EXPECT_EQ(bytes[count - 1], '}');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 6), "{\\rtf1");

  // The byte count is optional.
  RtfGlobalHandle again = nullptr;
  EXPECT_EQ(QV_Export(block.Handle(), RTF_INVALID_FILE_HANDLE, &again, nullptr, nullptr), 0);
  HostBlock second = HostBlock::Adopt(again);
  EXPECT_EQ(second.Size(), size_t(count) + 1);
}

#ifndef _WIN32
TEST_F(ExportEntry, FileOutputStartsAtThePositionAndCutsTheRest) {
  const std::vector<uint8_t> doc = SmallDocument();
  const contract::ExportOutcome memory = contract::Export(doc, contract::Sink::Memory);
  ASSERT_EQ(memory.result, 0);
  // Written to a file, the same document must give the same bytes as in memory.
  EXPECT_EQ(contract::Export(doc, contract::Sink::File).rtf, memory.rtf);

  // Far more bytes after the position than the RTF needs: all of them must go.
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string before = "kept", after(200000, 'x');
  std::fwrite(before.data(), 1, before.size(), f);
  std::fwrite(after.data(), 1, after.size(), f);
  // The export writes through the descriptor, not the stream. The buffered text must reach the
  // file first, and the seek then puts the position at 4, right after "kept".
  std::fflush(f);
  std::fseek(f, static_cast<long>(before.size()), SEEK_SET);
  HostBlock block(doc.data(), doc.size());
  uint32_t count = 0;
  EXPECT_EQ(QV_Export(block.Handle(), HostFileHandle(fileno(f)), nullptr, nullptr, &count), 0);
  EXPECT_EQ(count, memory.rtf.size());
  std::fseek(f, 0, SEEK_SET);
  // Room for the whole original file and one byte more, so leftover bytes after the RTF would be
  // read and make the comparison fail.
  std::vector<uint8_t> bytes(before.size() + after.size() + 1);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  EXPECT_EQ(Text(bytes), before + Text(memory.rtf));
}
#endif

TEST_F(ExportEntry, OptionsRecordIsUsedOnlyWhenAllOfItIsReadable) {
  const std::vector<uint8_t> doc = SmallDocument();
  HostOptionsRec options;
  std::memset(&options, 0, sizeof options);
  options.pageWidth = 11000;
  options.marginLeft = options.marginTop = options.marginRight = options.marginBottom = -1;
  options.backgroundColor = 0x80000000u;

  // The cut record lacks only its last 2 bytes. Its page width is still readable, yet the export
  // must ignore the whole record and give 12240, the same as with no record.
  GuardedMemory whole(sizeof options), cut(sizeof options - 2);
  std::memcpy(whole.Data(), &options, sizeof options);
  std::memcpy(cut.Data(), &options, sizeof options - 2);
  struct Case {
    uint8_t* record;
    const char* paper;
  } cases[] = {{whole.Data(), "\\paperw11000\\"}, {cut.Data(), "\\paperw12240\\"}, {nullptr, "\\paperw12240\\"}};
  for (const Case& c : cases) {
    HostBlock block(doc.data(), doc.size());
    RtfGlobalHandle result = nullptr;
    ASSERT_EQ(QV_Export(block.Handle(), RTF_INVALID_FILE_HANDLE, &result, reinterpret_cast<HostOptionsRec*>(c.record),
                        nullptr),
              0);
    HostBlock rtf = HostBlock::Adopt(result);
    // The backslash at the end of the searched text makes the whole number match, not just its
    // first digits.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(rtf.Data())).find(c.paper), std::string::npos) << c.paper;
  }
}

// Stops are multiples of the width: 5000 gives six, up to 30000, since 35000 would pass the 16-bit
// signed range. 32766 still gives one stop, while 0 and widths from 32767 up leave a width of 0
// and no stops.
TEST_F(ExportEntry, DefaultTabStops) {
  struct Case {
    uint32_t width;
    uint32_t expectedWidth;
    std::vector<uint16_t> stops;  // the non-filler stops
  } cases[] = {
      {1134, 1134, {1134, 2268, 3402, 4536, 5670, 6804, 7938, 9072, 10206, 11340, 12474, 13608, 14742, 15876}},
      {5000, 5000, {5000, 10000, 15000, 20000, 25000, 30000}},
      {32766, 32766, {32766}},
      {0, 0, {}},
      {32767, 0, {}},
      {40000, 0, {}},
  };
  const std::vector<uint8_t> doc = SmallDocument();
  HostBlock block(doc.data(), doc.size());
  RtfGlobalHandle result = nullptr;
  // Built directly and never run, so the tab table can be read after SetDefaultTabs alone. The
  // same context serves all rows, so stops left from an earlier width must be overwritten: after
  // 1134 filled fourteen, 5000 has to turn the seventh and later ones into fillers.
  CFExport* context = FilterNew<CFExport>(block.Handle(), RTF_INVALID_FILE_HANDLE, &result, nullptr, nullptr);
  for (const Case& c : cases) {
    context->SetDefaultTabs(c.width);
    EXPECT_EQ(context->defaultTabWidth_, c.expectedWidth) << c.width;
    for (uint32_t k = 0; k < kDefaultTabStops; ++k) {
      const uint16_t expected = k < c.stops.size() ? c.stops[k] : kTabFillerPosition;
      // Fillers keep the left kind too; only their position marks them as unused.
      EXPECT_EQ(context->defaultTabs_[k].kind, kTabKindLeft) << c.width << " stop " << k;
      EXPECT_EQ(context->defaultTabs_[k].position, expected) << c.width << " stop " << k;
    }
  }
  FilterDelete(context);
}

// A first block whose paragraphs say they have no tabs drops the default tabs.
TEST_F(ExportEntry, DocumentsWithoutTabsLoseTheDefaultTabs) {
  // A lone format without tabs keeps \deftab1134, but as the second of two it gives \deftab0.
  // fillerKind5 starts out the same as noTabs and differs only through the kind patched in below,
  // which is enough to keep 1134.
  hostdoc::ParaFormatFields withTabs, noTabs, fillerKind5;
  withTabs.leftTabs = {720};
  fillerKind5.leftTabs = {};
  struct Case {
    const char* what;
    std::vector<hostdoc::ParaFormatFields> formats;
    uint16_t patchKind;  // 0: none; else the kind written into the second format's first stop
    const char* deftab;
  } cases[] = {
      {"one format without tabs", {noTabs}, 0, "\\deftab1134"},
      {"two formats, one without tabs", {withTabs, noTabs}, 0, "\\deftab0"},
      {"two formats with tabs", {withTabs, withTabs}, 0, "\\deftab1134"},
      {"a filler of kind 5", {withTabs, fillerKind5}, 5, "\\deftab1134"},
  };
  for (const Case& c : cases) {
    BlockBuilder builder(u"Hello");
    for (const auto& f : c.formats) builder.ParaFormat(f);
    std::vector<uint8_t> block = builder.Build();
    if (c.patchKind != 0) {
      // Part D follows the header, the runs, the formats and the paragraph runs.
      const size_t partD = builder.HeaderOffset() + 22 + 20 + 50 + 6;
      // 62 bytes lead past the first paragraph format and 20 more to the kind of the second one's
      // first stop. The sums hold only for this builder's layout with two formats, and at() throws
      // if the position falls outside the block.
      block.at(partD + 62 + 20) = static_cast<uint8_t>(c.patchKind);
    }
    contract::ExportOutcome out = contract::Export(DocBuilder().Block(block).Build(), contract::Sink::Memory);
    ASSERT_EQ(out.result, 0) << c.what;
    EXPECT_NE(Text(out.rtf).find(std::string(c.deftab) + "\\"), std::string::npos) << c.what << "\n" << Text(out.rtf);
  }
}

}  // namespace
