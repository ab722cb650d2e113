// Calls from several host threads at once share only the private heap, the global blocks' registry and
// read-only tables: eight threads importing and exporting different documents at the same time get,
// byte for byte, what the same calls give one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_builder.h"

namespace {

namespace fs = std::filesystem;

// Builds one list of work, runs each piece alone to record its result codes and bytes, then runs
// the same pieces on several threads and compares. A piece goes either through import and then
// export of the imported document, or straight to export. The recorded answers must be complete
// before the first thread starts, since the threads read them without a lock. Each thread writes
// only its own list of mismatches, which is read after the joins.
constexpr int kThreads = 8;
constexpr int kRounds = 3;

struct Work {
  // Used only in failure messages.
  std::string name;
  std::vector<uint8_t> rtf;  // imported, and what the import makes exported
  contract::Source source;
  contract::ImportOptions options;
  std::vector<uint8_t> hostDocument;  // when there is no RTF: exported only
};

// A result of -1 means the step was not run. The comparison still holds then, because both runs
// skip the same step.
struct Answer {
  int importResult = -1;
  std::vector<uint8_t> document;
  int exportResult = -1;
  std::vector<uint8_t> rtf;
  std::string violation;
};

std::vector<Work> MakeWork() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> documents;
  const char* const inline_[] = {
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}\\f0\\cf1 coloured\\par}",
      "{\\rtf1{\\header head\\par}body\\sect next\\par}",
      "{\\rtf1\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row\\pard after\\par}",
      "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://example.com\"}{\\fldrslt link}}\\par}",
  };
  for (const char* text : inline_) {
    std::string s(text);
    documents.push_back({s.substr(0, 24), std::vector<uint8_t>(s.begin(), s.end())});
  }
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code passed, a directory that cannot be opened gives an empty range instead of
  // an exception.
  for (const auto& entry : fs::directory_iterator(fs::path(RTFFILTER_SOURCE_DIR) / "tests" / "fixtures", error))
    if (entry.is_regular_file() && entry.path().extension() == ".rtf") files.push_back(entry.path());
  std::vector<fs::path> real;
  fs::path corpus = fs::path(RTFFILTER_SOURCE_DIR) / ".." / "shared" / "corpus";
  // The corpus is optional. Each document taken is processed four times, once alone and once in
  // each of the three rounds.
  if (fs::is_directory(corpus, error))
    for (const auto& entry : fs::recursive_directory_iterator(corpus, error))
      if (entry.is_regular_file() && entry.path().extension() == ".rtf" && entry.file_size() <= 256 * 1024)
        real.push_back(entry.path());
  // Directory order is unspecified, so sorting keeps the picks below stable. With 100 documents
  // the step is 100 / 32 = 3, giving indexes 0, 3, 6 and so on, until files holds 40 entries.
  std::sort(real.begin(), real.end());
  // An even spread over the real documents, so that each producer has its turn.
  for (size_t i = 0; i < real.size() && files.size() < 40; i += std::max<size_t>(1, real.size() / 32))
    files.push_back(real[i]);
  for (const fs::path& f : files) documents.push_back({f.filename().string(), contract::ReadFile(f.string())});

  std::vector<Work> work;
  const contract::Source sources[] = {contract::Source::Block, contract::Source::File, contract::Source::Text};
  for (size_t i = 0; i < documents.size(); ++i) {
    // The source repeats every three documents and the options every two, so six documents in a
    // row cover all six pairings.
    Work w{documents[i].first, documents[i].second, sources[i % 3], {}, {}};
    w.options.countBlocks = false;  // other threads make and free blocks meanwhile
    if (i % 2 == 1) {
      w.options.withOptionsRecord = true;
      w.options.optionBits = RTF_OPT_TITLE_BLOCK | RTF_OPT_HOST_LINKS | RTF_OPT_KEEP_WORD_FIELDS;
    }
    work.push_back(std::move(w));
  }

  // Host documents assembled part by part reach the export's records whatever the import writes.
  using namespace hostdoc;
  const std::vector<uint8_t> section = SectionBuilder().Build();
  for (int n = 1; n <= 4; ++n) {
    DocBuilder doc;
    for (int b = 0; b < n; ++b) doc.Block(BlockBuilder(u"Block " + std::u16string(size_t(b + 1), u'x') + u"\r").Build());
    // The empty RTF is what makes ImportAndExport skip the import.
    Work w{"assembled " + std::to_string(n), {}, contract::Source::Block, {}, doc.Section(section).Build()};
    work.push_back(std::move(w));
  }
  return work;
}

Answer ImportAndExport(const Work& w) {
  Answer a;
  contract::ExportOptions exportOptions;
  exportOptions.countBlocks = false;
  if (w.rtf.empty()) {
    contract::ExportOutcome exported = contract::Export(w.hostDocument, contract::Sink::Memory, exportOptions);
    a.exportResult = exported.result;
    a.rtf = std::move(exported.rtf);
    a.violation = exported.violation;
    return a;
  }
  contract::ImportOutcome imported = contract::Import(w.rtf, w.source, w.options);
  a.importResult = imported.result;
  a.document = std::move(imported.document);
  a.violation = imported.violation;
  if (a.importResult == 0) {
    contract::ExportOutcome exported = contract::Export(a.document, contract::Sink::Memory, exportOptions);
    a.exportResult = exported.result;
    a.rtf = std::move(exported.rtf);
    // A violation from the import is kept, as it came first.
    if (a.violation.empty()) a.violation = exported.violation;
  }
  return a;
}

TEST(Concurrency, EightThreadsGetWhatOneAfterAnotherGets) {
  const std::vector<Work> work = MakeWork();
  // The four inline texts and four assembled documents already make eight, so every thread has a
  // piece to start with.
  ASSERT_GE(work.size(), size_t(kThreads));
  // Counting per call is off, so leaks are checked once over the whole run, against this number.
  const size_t liveBefore = contract::LiveBlocks();

  std::vector<Answer> expected;
  for (const Work& w : work) {
    expected.push_back(ImportAndExport(w));
    EXPECT_EQ(expected.back().violation, "") << w.name;
  }

  // Thread t takes every kThreads-th piece of work, starting at t, kRounds times over.
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = static_cast<size_t>(t); i < work.size(); i += kThreads) {
          // The shift by round hands each piece to another thread: piece 1 belongs to thread 1 in
          // round 0 and to thread 0 in round 1. The modulo wraps the last index to 0.
          size_t at = (i + static_cast<size_t>(round)) % work.size();
          Answer a = ImportAndExport(work[at]);
          const Answer& e = expected[at];
          if (!a.violation.empty()) mismatches[t].push_back(work[at].name + ": " + a.violation);
          if (a.importResult != e.importResult || a.document != e.document)
            mismatches[t].push_back(work[at].name + ": the import differs from the one made alone");
          if (a.exportResult != e.exportResult || a.rtf != e.rtf)
            mismatches[t].push_back(work[at].name + ": the export differs from the one made alone");
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t)
    for (const std::string& m : mismatches[t]) ADD_FAILURE() << "thread " << t << ", " << m;
  EXPECT_EQ(contract::LiveBlocks(), liveBefore) << "global blocks left alive";
}

}  // namespace
