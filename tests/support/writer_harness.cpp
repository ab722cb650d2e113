/*
 * Prepares an export context for tests that run writer steps singly, and wraps whole imports and
 * exports in memory. The harness constructor keeps a set-up failure as a code instead of throwing,
 * so the code should be checked before any step runs. Output piles up in the context, and an
 * offset marks how much was already handed out.
 */
#include "tests/support/writer_harness.h"

#include <cstring>

#include "common/error.h"
#include "common/heap.h"
#include "common/process.h"
#include "rtffilter/rtffilter.h"

WriterHarness::WriterHarness(const std::vector<uint8_t>& doc) : block_(doc.data(), doc.size()) {
  FilterProcessAttach(nullptr);
  context_ = FilterNew<CFExport>(block_.Handle(), RTF_INVALID_FILE_HANDLE, &result_, nullptr, nullptr);
  code_ = ErrorOf([&] {
    context_->BeginExport();
    context_->LoadDocumentInfo();
  });
}

// block_ is destroyed after this body, so the input outlives the context reading it.
WriterHarness::~WriterHarness() { FilterDelete(context_); }

void WriterHarness::PrepareTables(bool withSections) {
  if (withSections) {
    context_->BuildSectionTable();
    context_->BuildSectionMap();
  }
  context_->CollectShapes();
  context_->PrepareStyles();
  context_->WriteHeader();
  context_->WriteColorTable();
  Take();
}

std::string WriterHarness::Take() {
  CFOutput& out = context_->out_;
  out.Flush();
  const std::string all(reinterpret_cast<const char*>(out.OutputData()), out.BytesDelivered());
  // With 120 bytes taken before and 150 delivered now, this is the last 30.
  std::string fresh = all.substr(taken_);
  taken_ = all.size();
  return fresh;
}

ImportedDoc ImportFromRtf(const std::string& rtf) {
  FilterProcessAttach(nullptr);
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = 1800;
  HostBlock input(rtf.data(), rtf.size());
  ImportedDoc out{VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0), {}};
  if (out.code == 0) {
    HostBlock doc = HostBlock::Adopt(io.output);
    out.doc.assign(doc.Data(), doc.Data() + doc.Size());
  }
  return out;
}

ExportedRtf ExportToRtf(const std::vector<uint8_t>& doc) {
  FilterProcessAttach(nullptr);
  HostBlock block(doc.data(), doc.size());
  RtfGlobalHandle result = nullptr;
  uint32_t count = 0;
  ExportedRtf out{QV_Export(block.Handle(), RTF_INVALID_FILE_HANDLE, &result, nullptr, &count), {}};
  HostBlock rtf = HostBlock::Adopt(result);
  // The text ends at count, whatever the size of the block.
  if (out.code == 0) out.rtf.assign(reinterpret_cast<const char*>(rtf.Data()), count);
  return out;
}
