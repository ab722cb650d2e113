// Inputs built to exhaust the stack, the heap or the clock: deep nesting of every kind of group,
// numbers at the ends of their range where they size something, and very long runs. Each call must
// end with a result code, with allocations in number in proportion to its input, without a single
// allocation beyond a cap and without the process growing beyond a bound. Which code a case gets is the business of the concern that
// reads it; here only the bounds are held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"

#ifndef _WIN32
#include <sys/resource.h>

#include "platform/fault_injection.h"
#endif

namespace {

// Bounds in proportion to the input: what is read may be held a few times over (the output holds
// UTF-16 text, the checks copy it), never a size that the input only names.
#ifndef _WIN32
uint64_t LargestAllocation(uint64_t inputBytes) { return (64u << 20) + 4 * inputBytes; }
// Fewer allocations than a quarter of the input's bytes: none for each character, group or word.
uint64_t MostAllocations(uint64_t inputBytes) { return 4096 + inputBytes / 4; }
#endif
// The fixed part leaves room for small inputs, the factor for large ones: 100 MB of text may grow
// the process by 512 + 12 * 100 = 1712 MB.
uint64_t GrowthBound(uint64_t inputBytes) { return (512u << 20) + 12 * inputBytes; }

// Reserving the full size first keeps the building of inputs with millions of repeats to a single
// allocation.
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The close string must end as many groups as the open string leaves open: "{\header {\footer "
// leaves two, so it goes with "}}" and a depth of 10000 makes 20000 nested groups. The outer
// document group is opened and closed here.
std::string Nest(const std::string& open, const std::string& middle, const std::string& close, size_t depth) {
  return "{\\rtf1 " + Repeat(open, depth) + middle + Repeat(close, depth) + "}";
}

// The highest resident size the process has had so far, not its present size. It never falls, so
// the difference of two readings cannot be negative, and a call that stays below an earlier peak
// adds 0. On Windows both readings are 0 and the growth check passes without measuring.
uint64_t PeakBytes() {
#ifdef _WIN32
  return 0;
#else
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes.
  return uint64_t(usage.ru_maxrss) * 1024;
#endif
}

// The hooks that hold the allocation cap around the entry point; counted, largest and refused
// report back.
struct Cap {
  // Must stay the first member: the callers write Cap cap{size} and fill it by position, leaving
  // the counters at 0.
  uint64_t inputBytes = 0;
  uint64_t counted = 0, largest = 0, refused = 0;
  // The returned hook holds a pointer to this Cap, so the object must stay where it is until the
  // call under test has returned. On Windows the hook is empty and no cap applies.
  std::function<void()> Before() {
#ifdef _WIN32
    return {};
#else
    return [this] { plat::FailAllocationsOver(LargestAllocation(inputBytes)); };
#endif
  }
  std::function<void()> After() {
#ifdef _WIN32
    return {};
#else
    return [this] {
      // The counters are copied out before the reset below, because CheckBounded looks at them
      // only after the call has ended.
      plat::AllocationFaultCounters seen = plat::AllocationFaults();
      counted = seen.counted;
      largest = seen.largest;
      refused = seen.refusedForSize;
      plat::ResetAllocationFaults();
    };
#endif
  }
};

// Takes the peak read before the call and reads the new one itself, so it must run directly after
// the call, before anything else large is allocated.
void CheckBounded(const std::string& what, const Cap& cap, uint64_t peakBefore) {
#ifndef _WIN32
  // A million empty groups are 2000008 bytes of input and allow 4096 + 500002 = 504098
  // allocations, about one for every two groups, so a reader that allocates for each group fails
  // here.
  EXPECT_LE(cap.counted, MostAllocations(cap.inputBytes)) << what << ": " << cap.counted << " allocations";
#endif
  // Checked apart from the result, since a call may turn a refused allocation into an ordinary
  // result code. For an input of a few dozen bytes the cap is little more than 64 MB, so a request
  // sized by a count of 2147483647 is refused and shows up here.
  EXPECT_EQ(cap.refused, 0u) << what << ": asked for an allocation of " << cap.largest << " bytes";
  uint64_t peak = PeakBytes();
  EXPECT_LT(peak - peakBefore, GrowthBound(cap.inputBytes)) << what << ": the process grew by " << (peak - peakBefore) << " bytes";
}

// Reads the input as a memory block and, when asked, a second time through the text pointer. Any
// result code will do; only a breach of the entry contract or of the bounds fails the case.
void ImportBounded(const std::string& what, const std::string& rtf, bool alsoAsText = false) {
  std::vector<uint8_t> bytes(rtf.begin(), rtf.end());
  for (contract::Source source : {contract::Source::Block, contract::Source::Text}) {
    if (source == contract::Source::Text && !alsoAsText) continue;
    std::string road = what + (source == contract::Source::Text ? " (text pointer)" : "");
    // A fresh Cap for each source, declared before the options whose hooks point to it.
    Cap cap{bytes.size()};
    contract::ImportOptions options;
    options.beforeCall = cap.Before();
    options.afterCall = cap.After();
    // Read after the input has been built and copied, so that those bytes already belong to the
    // starting peak.
    uint64_t peakBefore = PeakBytes();
    contract::ImportOutcome outcome = contract::Import(bytes, source, options);
    EXPECT_EQ(outcome.violation, "") << road << ", result " << outcome.result;
    CheckBounded(road, cap, peakBefore);
  }
}

// The same bounds for the other direction, measured against the size of the host document. A
// document of 64 bytes may cost at most 4096 + 16 = 4112 allocations.
void ExportBounded(const std::string& what, const std::vector<uint8_t>& document) {
  Cap cap{document.size()};
  contract::ExportOptions options;
  options.beforeCall = cap.Before();
  options.afterCall = cap.After();
  uint64_t peakBefore = PeakBytes();
  contract::ExportOutcome outcome = contract::Export(document, contract::Sink::Memory, options);
  EXPECT_EQ(outcome.violation, "") << what << ", result " << outcome.result;
  CheckBounded(what, cap, peakBefore);
}

constexpr size_t kDepth = 10000;

TEST(Limits, DeepNesting) {
  struct Case {
    const char* what;
    std::string rtf;
  } cases[] = {
      {"plain groups", Nest("{", "x", "}", kDepth)},
      {"plain groups, ten times deeper", Nest("{", "x", "}", 10 * kDepth)},
      {"groups never closed", "{\\rtf1 " + Repeat("{", 10 * kDepth) + "x"},
      {"unknown destinations", Nest("{\\*\\qqunknown ", "x", "}", kDepth)},
      {"headers in headers", Nest("{\\header ", "x\\par ", "}", kDepth)},
      {"footers in headers", Nest("{\\header {\\footer ", "x\\par ", "}}", kDepth)},
      {"footnotes", Nest("{\\footnote ", "x", "}", kDepth)},
      {"fields in field results", Nest("{\\field{\\*\\fldinst PAGE }{\\fldrslt ", "1", "}}", kDepth)},
      {"fields in field instructions", Nest("{\\field{\\*\\fldinst ", "PAGE", "}}", kDepth)},
      {"shapes in shape text", Nest("{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt ", "x\\par ", "}}}", kDepth)},
      {"shape groups", Nest("{\\shpgrp{\\*\\shpinst ", "{\\shp{\\*\\shpinst}}", "}}", kDepth)},
      {"drawing object groups", "{\\rtf1 {\\*\\do\\dobxcolumn\\dobypara" + Repeat("\\dpgroup", kDepth) + "\\dprect" +
                                    Repeat("\\dpendgroup", kDepth) + "}}"},
      {"text boxes in text boxes", Nest("{\\*\\do\\dptxbx{\\dptxbxtext ", "x\\par ", "}}", kDepth)},
      {"nested tables, one jump", "{\\rtf1 \\pard\\intbl\\itap10000 x\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000"
                                  "\\nestrow}\\pard\\intbl y\\cell\\row}"},
      {"nested tables, level by level", [] {
         // Goes down from level 2 to kDepth with one nested cell each, then ends the rows from the
         // deepest level back up to 2. Level 1 is the ordinary table row, which is why it is
         // closed with \cell\row after the loops.
         std::string s = "{\\rtf1 ";
         for (size_t d = 2; d <= kDepth; ++d) s += "\\pard\\intbl\\itap" + std::to_string(d) + " x\\nestcell ";
         for (size_t d = kDepth; d >= 2; --d)
           s += "\\pard\\intbl\\itap" + std::to_string(d) + "{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}";
         return s + "\\pard\\intbl y\\cell\\row}";
       }()},
      {"pictures in pictures", Nest("{\\pict\\pngblip ", "00", "}", kDepth)},
      {"objects in objects", Nest("{\\object\\objemb{\\*\\objdata ", "01050000", "}}", kDepth)},
      {"list levels", "{\\rtf1 {\\*\\listtable{\\list\\listid1" + Repeat("{\\listlevel\\levelnfc0{\\leveltext\\'01\\'00;}}", kDepth) +
                          "}}\\ls1 x\\par}"},
      {"bookmarks", "{\\rtf1 " + Repeat("{\\*\\bkmkstart b}", kDepth) + "x" + Repeat("{\\*\\bkmkend b}", kDepth) + "}"},
  };
  for (const Case& c : cases) ImportBounded(c.what, c.rtf);
}

TEST(Limits, NumbersAtTheEndsOfTheirRange) {
  struct Case {
    const char* what;
    std::string rtf;
    // Set for the rows with "bin" counts. A text pointer comes without a length, so the end of the
    // text has to be found by reading it, and a count that runs past the real data matters there
    // too.
    bool alsoAsText;
  } cases[] = {
      {"bin counts", "{\\rtf1 {\\bin2147483647 ab}{\\bin4294967295 ab}{\\bin4294967296 ab}x}", true},
      {"bin count past 64 bits", "{\\rtf1 {\\bin99999999999999999999999 ab}x}", true},
      {"negative bin counts", "{\\rtf1 {\\bin-1 ab}{\\bin-2147483648 ab}x}", true},
      {"bin in a picture", "{\\rtf1 {\\pict\\wmetafile8\\picw10\\pich10\\bin2147483647 ab}}", true},
      {"bin in object data", "{\\rtf1 {\\object\\objemb{\\*\\objdata\\bin2147483647 ab}}}", true},
      {"style numbers", "{\\rtf1 {\\stylesheet{\\s2147483647 big;}{\\s-2147483648 neg;}{\\*\\cs2147483647\\additive c;}"
                        "{\\*\\ts2147483647 t;}{\\ds2147483647 d;}{\\s1\\sbasedon2147483647\\snext2147483647 b;}}"
                        "\\s2147483647 x\\par\\cs2147483647 y\\par\\s-2147483648 z\\par}", false},
      {"column numbers", "{\\rtf1 \\cols2147483647\\colsx2147483647\\colno2147483647\\colw2147483647\\colsr2147483647 "
                         "a\\column b\\sect\\cols-2147483648 c\\par}", false},
      {"cell edges", "{\\rtf1 \\trowd\\trleft-2147483648\\trgaph2147483647\\cellx2147483647\\cellx-2147483648"
                     "\\clwWidth2147483647\\clpadl2147483647 a\\cell b\\cell\\row}", false},
      {"a hundred thousand columns", "{\\rtf1 \\trowd" + Repeat("\\cellx10", 100000) + " a\\cell\\row}", false},
      {"more cells than columns", "{\\rtf1 \\trowd\\cellx10 " + Repeat("a\\cell ", 100000) + "\\row}", false},
      {"table depth", "{\\rtf1 \\pard\\intbl\\itap2147483647 x\\nestcell\\itap-2147483648 y\\cell\\row}", false},
      {"font numbers", "{\\rtf1 {\\fonttbl{\\f2147483647\\fcharset2147483647\\cpg2147483647 A;}{\\f-2147483648 B;}}"
                       "\\f2147483647 x\\f-2147483648 y\\deff2147483647 z}", false},
      {"colour numbers", "{\\rtf1 {\\colortbl;\\red2147483647\\green-1\\blue999999;}\\cf2147483647\\cb2147483647"
                         "\\highlight2147483647\\chcbpat2147483647 x}", false},
      {"sizes and indents", "{\\rtf1 \\fs2147483647\\fs-2147483648\\expnd2147483647\\up2147483647\\dn2147483647"
                            "\\sl2147483647\\slmult1\\li2147483647\\fi-2147483648\\tx2147483647\\tx-1 x\\par}", false},
      {"list numbers", "{\\rtf1 {\\*\\listtable{\\list\\listid2147483647{\\listlevel\\levelnfc2147483647"
                       "\\levelstartat2147483647{\\leveltext\\'7f;}{\\levelnumbers\\'7f;}}}}"
                       "{\\*\\listoverridetable{\\listoverride\\listid2147483647\\listoverridecount2147483647"
                       "\\ls2147483647}}\\ls2147483647\\ilvl2147483647 x\\par\\ls-1\\ilvl-1 y\\par}", false},
      {"unicode", "{\\rtf1 \\uc2147483647\\u2147483647 x\\u-2147483648 y\\uc-1\\u65 z\\uc0\\u-1}", false},
      {"parameter past 32 bits", "{\\rtf1 \\fs99999999999999999999999 x\\li-99999999999999999999 y}", false},
      {"page setup", "{\\rtf1 \\paperw2147483647\\paperh-2147483648\\margl2147483647\\margr-2147483648"
                     "\\pgnstarts2147483647\\deftab0\\deftab2147483647 x\\par}", false},
      {"picture sizes", "{\\rtf1 {\\pict\\picw2147483647\\pich2147483647\\picwgoal2147483647\\pichgoal2147483647"
                        "\\picscalex2147483647\\picscaley-2147483648\\wbitmap0\\wbmbitspixel2147483647"
                        "\\wbmplanes2147483647\\wbmwidthbytes2147483647 00ff}}", false},
      {"shape geometry", "{\\rtf1 {\\shp{\\*\\shpinst\\shpleft-2147483648\\shpright2147483647\\shptop2147483647"
                         "\\shpbottom-2147483648\\shpz2147483647{\\sp{\\sn pVerticies}{\\sv 8;2147483647;(1,2)}}"
                         "{\\sp{\\sn dxWrapDistLeft}{\\sv 2147483647}}}}}", false},
      {"form field sizes", "{\\rtf1 {\\field{\\*\\fldinst FORMTEXT {\\*\\formfield{\\fftype2147483647"
                           "\\ffmaxlen2147483647\\ffsize2147483647\\ffhps2147483647\\ffdefres2147483647}}}"
                           "{\\fldrslt x}}}", false},
  };
  for (const Case& c : cases) ImportBounded(c.what, c.rtf, c.alsoAsText);
}

// Length instead of depth: here the allocation bound does most of the work. A row of the last case
// is 27 bytes, which leaves fewer than 7 allocations for each row, and a paragraph of 6 bytes
// leaves about 1.5.
TEST(Limits, LongRuns) {
  struct Case {
    const char* what;
    std::string rtf;
  } cases[] = {
      {"100 MB of one character", "{\\rtf1 " + std::string(100u << 20, 'a') + "}"},
      {"a control word of 1 MB", "{\\rtf1 \\" + std::string(1u << 20, 'a') + " x}"},
      {"a parameter of 1 MB", "{\\rtf1 \\fs" + std::string(1u << 20, '9') + " x}"},
      {"two million paragraphs", "{\\rtf1 " + Repeat("x\\par ", 2000000) + "}"},
      {"20 MB of picture data", "{\\rtf1 {\\pict\\pngblip " + std::string(20u << 20, '0') + "}}"},
      {"a million empty groups", "{\\rtf1 " + Repeat("{}", 1000000) + "}"},
      {"a million hex escapes", "{\\rtf1 " + Repeat("\\'41", 1000000) + "}"},
      {"200000 rows", "{\\rtf1 " + Repeat("\\trowd\\cellx100 a\\cell\\row ", 200000) + "}"},
  };
  for (const Case& c : cases) ImportBounded(c.what, c.rtf);
}

// Host documents whose counts and lengths claim far more than the bytes hold.
TEST(Limits, HostDocumentsThatClaimTooMuch) {
  // Writes the low byte first, so 1800 (0x0708) becomes 08 07. A value that does not fit whole is
  // not written at all.
  auto u16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
    if (at + 2 <= b.size()) b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
  };
  // Unlike the lambda above, this one writes the leading bytes that still fit and drops the rest.
  auto u32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
  };

  std::vector<uint8_t> header(64, 0);
  u16(header, 0, 1800);
  // The header claims 65535 blocks, and the offset 14 written next puts the first one directly
  // behind the header, inside the 64 bytes.
  u16(header, 2, 0xFFFF);
  u32(header, 4, 14);
  u16(header, 8, 0xFFFF);
  u32(header, 10, 0xFFFFFFF0u);
  u32(header, 14, 0xFFFF);       // a block of 65535 characters in 50 bytes
  u32(header, 18, 0xFFFFFFFFu);
  ExportBounded("65535 blocks and objects in 64 bytes", header);
  std::vector<uint8_t> far = header;
  // Only the offset differs from the document above. It is the largest 32-bit value, so adding the
  // 4 bytes of the block's count to it in 32 bits would wrap round to 3.
  u32(far, 4, 0xFFFFFFFFu);
  ExportBounded("the first block beyond the end", far);

  // A sound document with its counts turned up: the section count, every count of the block, its
  // length and its number of characters.
  const std::vector<uint8_t> sound = hostdoc::DocBuilder()
                                         .Block(hostdoc::BlockBuilder(u"Hello\r").Build())
                                         .Section(hostdoc::SectionBuilder().Build())
                                         .Build();
  // The walker supplies the offsets of the fields to patch, so the cases follow the layout the
  // builder writes. The assertions must hold first, because the code below indexes the first block
  // and section.
  hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(sound);
  ASSERT_TRUE(walked.ok) << walked.failure;
  ASSERT_EQ(walked.blocks.size(), 1u);
  ASSERT_EQ(walked.sections.size(), 1u);
  std::vector<uint8_t> sections = sound;
  // The section count is the two bytes directly before the first section record.
  u16(sections, walked.sections[0].offset - 2, 0xFFFF);
  ExportBounded("65535 sections claimed", sections);
  const hostdoc::WalkedBlock& block = walked.blocks[0];
  // The block header starts behind the 4-byte count and the characters with their final 0. For the
  // 6 characters of "Hello\r" that is 4 + 7 * 2 = 18 bytes into a wide block and 4 + 7 = 11 into a
  // narrow one.
  size_t head = block.offset + 4 + (size_t(block.charCount) + 1) * (block.wide ? 2 : 1);
  // Eight 16-bit counts follow the header's 4-byte length: part 0 lies at head + 4 and part 7 at
  // head + 18. Each pass starts from a new copy of the sound document, so exactly one count is
  // wrong at a time.
  for (int part = 0; part < 8; ++part) {
    std::vector<uint8_t> counts = sound;
    u16(counts, head + 4 + 2 * part, 0xFFFF);
    ExportBounded("count " + std::to_string(part) + " of the first block at 65535", counts);
  }
  std::vector<uint8_t> length = sound;
  u32(length, head, 0xFFFFFFFFu);
  ExportBounded("the first block's length at 4 GB", length);
  std::vector<uint8_t> characters = sound;
  // Replaces just the low two bytes of the 4-byte count; the upper two keep what the builder
  // wrote.
  u16(characters, block.offset, 0xFFFF);
  ExportBounded("65535 characters claimed by the first block", characters);
}

}  // namespace
