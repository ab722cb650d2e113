// Running out of memory at every allocation of a call in turn. For k = 1, 2, ... the k-th allocation of
// the private heap or of a global block fails (once, or from there on), until a call needs fewer than k.
// Every such call answers 3 (or what the call answers without the failure, when the failure was
// absorbed, as a dropped story is), keeps the contract of tests/support/entry_contract.h (nothing
// handed over, no block left alive, the caller's blocks and options record as they were) and, in the
// sanitizer build, leaks nothing.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/heap.h"
#include "platform/fault_injection.h"
#include "platform/global_memory.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_builder.h"

namespace {

namespace fs = std::filesystem;

// Small documents that touch many concerns; features that are not read yet are skipped by the
// reader and start to count as they land.
const char* const kDocuments[] = {
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\snext0\\b heading 1;}}"
    "{\\info{\\title A title}{\\author Someone}}"
    "\\paperw12240\\paperh15840\\margl1800"
    "\\pard\\s1 Heading\\par\\pard\\plain\\f1\\fs20 Some {\\b bold} and {\\cf1 red} text\\par}",
    "{\\rtf1{\\header Header text\\par}{\\footer Footer text\\par}Body\\sect Second section\\par}",
    "{\\rtf1\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row"
    "\\trowd\\cellx3000 {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\cell\\row\\pard"
    "{\\*\\bkmkstart m}mark{\\*\\bkmkend m}\\par}",
    "{\\rtf1{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}"
    "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}{\\shptxt inside\\par}}}"
    "\\u8364?\\'e9\\tab\\line end\\par}",
};

struct Document {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Document> Documents() {
  std::vector<Document> documents;
  int n = 0;
  for (const char* text : kDocuments) {
    std::string s(text);
    documents.push_back({"inline " + std::to_string(++n), std::vector<uint8_t>(s.begin(), s.end())});
  }
  // A few small fixtures as well: every call is walked once per allocation it makes.
  fs::path fixtures = fs::path(RTFFILTER_SOURCE_DIR) / "tests" / "fixtures";
  std::vector<fs::path> small;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fixtures, error))
    if (entry.is_regular_file() && entry.path().extension() == ".rtf" && entry.file_size() <= 4096)
      small.push_back(entry.path());
  std::sort(small.begin(), small.end());
  if (small.size() > 6) small.resize(6);
  for (const fs::path& path : small) documents.push_back({path.filename().string(), contract::ReadFile(path.string())});
  return documents;
}

// Fails allocation k (and every later one when sticky) while the entry point runs; answers what the
// switch saw.
struct Injection {
  uint64_t k;
  bool sticky;
  plat::AllocationFaultCounters seen;
  std::function<void()> Before() {
    return [this] { plat::FailAllocationAt(k, sticky); };
  }
  std::function<void()> After() {
    return [this] {
      seen = plat::AllocationFaults();
      plat::ResetAllocationFaults();
    };
  }
};

// A bound on the allocations walked for one call: far above what a small document needs.
constexpr uint64_t kMaxAllocations = 200000;

// How a call is walked: its allocations failing one at a time, and also from each on (sticky);
// all of them, or only the first upTo (the roads that differ only in how the input is opened).
struct Walk {
  bool sticky;
  uint64_t upTo;
};
constexpr Walk kWhole{true, kMaxAllocations};
constexpr Walk kOnceEach{false, kMaxAllocations};
constexpr Walk kOpening{false, 64};

// Walks the allocations of call(before, after); reference is the result without failures.
template <class Call>
void WalkAllocations(const std::string& what, int reference, Walk walk, Call call) {
  uint64_t failingRuns = 0;
  for (bool sticky : {false, true}) {
    if (sticky && !walk.sticky) continue;
    for (uint64_t k = 1; k <= walk.upTo; ++k) {
      Injection injection{k, sticky, {}};
      auto [result, violation] = call(injection.Before(), injection.After());
      std::string where = what + (sticky ? ", allocations from " : ", allocation ") + std::to_string(k) + " failing";
      ASSERT_EQ(violation, "") << where << ", result " << result;
      if (injection.seen.injected == 0) {
        EXPECT_EQ(result, reference) << what << ": the call that needed fewer than " << k << " allocations";
        break;
      }
      ++failingRuns;
      EXPECT_TRUE(result == 3 || result == reference) << where << ": result " << result;
      ASSERT_LT(k, kMaxAllocations) << what << ": too many allocations to walk";
      if (k == walk.upTo) break;
    }
  }
  EXPECT_GT(failingRuns, 0u) << what << ": no allocation was made to fail";
}

TEST(AllocationFailure, TheSwitchFailsTheKthAllocationOnceOrFromThereOn) {
  struct Case {
    uint64_t k;
    bool sticky;
    bool expected[4];
  } cases[] = {{1, false, {false, true, true, true}},
               {2, false, {true, false, true, true}},
               {3, true, {true, true, false, false}},
               {0, true, {true, true, true, true}}};
  for (const Case& c : cases) {
    plat::FailAllocationAt(c.k, c.sticky);
    for (int i = 0; i < 4; ++i) {
      // Private heap and global blocks share one count.
      if (i % 2 == 0) {
        void* p = FilterTryAlloc(16, 0);
        EXPECT_EQ(p != nullptr, c.expected[i]) << c.k << " " << i;
        FilterFree(p);
      } else {
        plat::GlobalHandle h = plat::GlobAlloc(plat::kGmemMoveable, 16);
        EXPECT_EQ(h != nullptr, c.expected[i]) << c.k << " " << i;
        if (h != nullptr) plat::GlobFree(h);
      }
    }
    plat::AllocationFaultCounters seen = plat::AllocationFaults();
    EXPECT_EQ(seen.counted, c.k == 0 ? 0u : 4u);
    plat::ResetAllocationFaults();
  }
  plat::FailAllocationsOver(1000);
  void* small = FilterTryAlloc(1000, 0);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(FilterTryAlloc(1001, 0), nullptr);
  EXPECT_EQ(plat::GlobAlloc(plat::kGmemMoveable, 5000), nullptr);
  plat::AllocationFaultCounters seen = plat::AllocationFaults();
  EXPECT_EQ(seen.refusedForSize, 2u);
  EXPECT_EQ(seen.largest, 5000u);
  plat::ResetAllocationFaults();
  FilterFree(small);
}

TEST(AllocationFailure, EveryAllocationOfAnImport) {
  struct Road {
    const char* name;
    contract::Source source;
    bool options;
    Walk walk;
  } roads[] = {{"block", contract::Source::Block, false, kWhole},
               {"file", contract::Source::File, false, kOpening},
               {"text pointer", contract::Source::Text, false, kOpening},
               {"block with the title option", contract::Source::Block, true, kOnceEach}};
  for (const Document& document : Documents()) {
    for (const Road& road : roads) {
      contract::ImportOptions options;
      options.withOptionsRecord = road.options;
      options.optionBits = road.options ? RTF_OPT_TITLE_BLOCK : 0;
      contract::ImportOutcome reference = contract::Import(document.bytes, road.source, options);
      ASSERT_EQ(reference.violation, "") << document.name << ", " << road.name;
      WalkAllocations(document.name + ", " + road.name, reference.result, road.walk,
                      [&](std::function<void()> before, std::function<void()> after) {
                        contract::ImportOptions injected = options;
                        injected.beforeCall = before;
                        injected.afterCall = after;
                        contract::ImportOutcome outcome = contract::Import(document.bytes, road.source, injected);
                        return std::pair<int, std::string>(outcome.result, outcome.violation);
                      });
    }
  }
}

// Host documents: the documents above imported, and a few assembled part by part, which reach the
// export's records whatever the import writes yet.
std::vector<Document> HostDocuments() {
  std::vector<Document> documents;
  for (const Document& document : Documents()) {
    contract::ImportOutcome imported = contract::Import(document.bytes, contract::Source::Block);
    if (imported.result == 0) documents.push_back({document.name + " imported", imported.document});
  }
  using namespace hostdoc;
  const std::vector<uint8_t> section = SectionBuilder().Build();
  BlockBuilder formatted(u"Bold and plain\r");
  formatted.CharFormat({}).CharFormat({-280, 700, 1, 1, 0, 0, 0x12, "", u"Times New Roman"});
  formatted.Run({1, 1, 4}).Run({2, 5, 11});
  documents.push_back({"assembled with formats",
                       DocBuilder().Block(formatted.Build()).Block(BlockBuilder(u"Next\r").Build()).Section(section).Build()});
  documents.push_back({"assembled with stories", DocBuilder()
                                                     .Block(BlockBuilder(u"Body\r").Build())
                                                     .Section(SectionBuilder()
                                                                  .Story(0x1, BlockBuilder(u"Header\r").Build())
                                                                  .Story(0x4, BlockBuilder(u"Footer\r").Build())
                                                                  .Build())
                                                     .Build()});
  return documents;
}

TEST(AllocationFailure, EveryAllocationOfAnExport) {
  // The export reads the options record (and the title block in it) and must leave both alone.
  contract::ExportOptions withTitle;
  withTitle.withOptionsRecord = true;
  withTitle.optionBits = RTF_OPT_TITLE_BLOCK;
  int walked = 0;
  for (const Document& document : HostDocuments()) {
    for (contract::Sink sink : {contract::Sink::Memory, contract::Sink::File}) {
      contract::ExportOutcome reference = contract::Export(document.bytes, sink, withTitle);
      ASSERT_EQ(reference.violation, "") << document.name;
      // Until the export is built it answers 9 for every document, and there is nothing to walk.
      if (reference.result == 9) continue;
      ++walked;
      std::string what = document.name + (sink == contract::Sink::Memory ? ", exported into memory" : ", exported into a file");
      const Walk walk = sink == contract::Sink::Memory ? kWhole : kOnceEach;
      WalkAllocations(what, reference.result, walk, [&](std::function<void()> before, std::function<void()> after) {
        contract::ExportOptions injected = withTitle;
        injected.beforeCall = before;
        injected.afterCall = after;
        contract::ExportOutcome outcome = contract::Export(document.bytes, sink, injected);
        return std::pair<int, std::string>(outcome.result, outcome.violation);
      });
    }
  }
  if (walked == 0) GTEST_SKIP() << "the export answers 9 for every document: nothing to walk yet";
}

}  // namespace
#endif
