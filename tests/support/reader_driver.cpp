/*
 * Holds an import context over a guarded copy of an RTF string, parses it, and prints text blocks
 * as short strings for comparison. The constructor copies the input, opens the context on the
 * copy, applies the caller's changes and starts the first text block; only then can Parse run. The
 * printers are static and depend on nothing but the block they are given.
 */
#include "tests/support/reader_driver.h"

#include <cstdio>
#include <cstring>

#include "common/error.h"
#include "platform/types.h"
#include "tests/support/guarded_memory.h"

struct ReaderRun::Bytes {
  explicit Bytes(const std::string& rtf) : memory(rtf.size()) {
    if (!rtf.empty()) std::memcpy(memory.Data(), rtf.data(), rtf.size());
  }
  GuardedMemory memory;  // a read past the input faults
};

ReaderRun::ReaderRun(const std::string& rtf, const std::function<void(CFImport&)>& setUp)
    : bytes_(std::make_unique<Bytes>(rtf)) {
  const uint8_t* data = bytes_->memory.Data();
  context_.reset(FilterNew<CFImport>(nullptr, plat::InvalidFileHandle(), reinterpret_cast<const char*>(data),
                                     nullptr, nullptr, 0u));
  context_->OpenTextForTests(data, rtf.size());
  if (setUp) setUp(*context_);
  context_->StartTextBlock();
}

// Defaulted here because unique_ptr needs the complete Bytes type to destroy it. context_ is
// declared after bytes_, so it goes first and never outlives its input.
ReaderRun::~ReaderRun() = default;

int32_t ReaderRun::Parse() {
  try {
    context_->ParseBody();
  } catch (const CFError& e) {
    return e.Code();
  }
  return 0;
}

std::string ReaderRun::Text(const CFTextBlock& block) {
  std::string out;
  for (char16_t ch : block.text_) {
    if (ch == 10) {
      out += '|';
    } else if (ch == 0) {
      out += '$';
    } else if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(ch));
      out += hex;
    }
  }
  return out;
}

std::string ReaderRun::Runs(const CFTextBlock& block) {
  std::string out;
  for (const TextRunRec& r : block.runs_) {
    if (!out.empty()) out += ' ';
    out += std::to_string(r.Start()) + "+" + std::to_string(r.Length()) + "/" + std::to_string(r.FormatIndex());
  }
  return out;
}

std::string ReaderRun::Paras(const CFTextBlock& block) {
  std::string out;
  for (const ParaRunRec& r : block.paraRuns_) {
    if (!out.empty()) out += ' ';
    out += std::to_string(r.Start()) + "-" + std::to_string(r.End()) + "/" + std::to_string(r.FormatIndex());
  }
  return out;
}
