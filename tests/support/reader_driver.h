// Runs the reader core of an import context on an RTF string: the token loop from the first byte
// to the end of the input, or block by block by hand. The finished text blocks stay in the context
// for the tests to inspect (until blocks are packed, they are the reader's whole result), except
// that in a body of three blocks or more the first ones go into the output while it is read.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/heap.h"
#include "reader/import.h"

struct ReaderContextDeleter {
  void operator()(CFImport* context) const { FilterDelete(context); }
};

class ReaderRun {
 public:
  // A main context over rtf with its first text block started, as the import opens its input;
  // setUp may change the context before anything is read.
  explicit ReaderRun(const std::string& rtf, const std::function<void(CFImport&)>& setUp = {});
  ~ReaderRun();
  ReaderRun(const ReaderRun&) = delete;
  ReaderRun& operator=(const ReaderRun&) = delete;

  // ParseBody to the end; the code of the CFError it ended with, 0 when it ended normally.
  int32_t Parse();

  CFImport& im() { return *context_; }
  const FVector<CFTextBlock>& blocks() const { return context_->bodyBlocks_; }

  // Block text with the paragraph mark as "|", the final 0 as "$", ASCII as itself, anything else
  // as \uXXXX.
  static std::string Text(const CFTextBlock& block);
  // The runs as "start+length/format" and the paragraph runs as "start-end/format", blank-separated.
  static std::string Runs(const CFTextBlock& block);
  static std::string Paras(const CFTextBlock& block);

 private:
  struct Bytes;
  std::unique_ptr<Bytes> bytes_;
  std::unique_ptr<CFImport, ReaderContextDeleter> context_;
};
