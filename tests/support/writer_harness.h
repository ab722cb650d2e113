// A writer context on a host document, driven step by step, and whole exports through the entry
// point: what the writer wrote, as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"
#include "tools/host_memory.h"
#include "writer/export.h"

// The context after the input was opened and the document data gathered. Steps run on it one by one;
// Take answers what they wrote since the last Take, without a blank still pending (which stays so).
class WriterHarness {
 public:
  explicit WriterHarness(const std::vector<uint8_t>& doc);
  ~WriterHarness();
  WriterHarness(const WriterHarness&) = delete;
  WriterHarness& operator=(const WriterHarness&) = delete;

  CFExport* operator->() { return context_; }
  CFExport& Context() { return *context_; }
  // The error code of the set-up (0 when it went through).
  int Code() const { return code_; }
  // The host document as the context reads it (the block stays locked while the context lives).
  const uint8_t* Input() const { return context_->inputData_; }

  // The section table, styles, font and colour tables, as the driver makes them before the body; the
  // header and colour table output is taken away. Without sections the body starts no section, so
  // that what a test compares is the body writer's own output.
  void PrepareTables(bool withSections = true);
  std::string Take();

 private:
  HostBlock block_;
  RtfGlobalHandle result_ = nullptr;
  CFExport* context_ = nullptr;
  int code_ = 0;
  size_t taken_ = 0;
};

struct ExportedRtf {
  int16_t code;
  std::string rtf;
};
// QV_Export into memory.
ExportedRtf ExportToRtf(const std::vector<uint8_t>& doc);

struct ImportedDoc {
  int16_t code;
  std::vector<uint8_t> doc;  // the host document when the code is 0
};
// VA_Vovuri on RTF in a global block, as a host calls it: what an export starts from.
ImportedDoc ImportFromRtf(const std::string& rtf);
// The error code of a writer step, 0 when it did not throw.
template <class Step>
int ErrorOf(Step step) {
  try {
    step();
  } catch (const CFError& e) {
    return e.Code();
  }
  return 0;
}
