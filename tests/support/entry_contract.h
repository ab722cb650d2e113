// The promises of the two conversion entry points, checked on every call a test or a fuzz target
// makes: the result is one of the filter's codes; a failure hands nothing over and leaves no global
// block alive; a success hands over exactly one block, unlocked, whose content is sound (an import
// result walks cleanly as a host document, an export result is RTF ending with "}" and, in memory,
// one zero byte); and the caller's input, in/out record and options record are as the rules say.
// Each call returns what it saw and, when a promise was broken, says which in violation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtffilter/rtffilter.h"

namespace contract {

// 0, 1, 2, 3, 4, 5, 9 or 10.
bool IsResultCode(int result);

// The number of global blocks alive (POSIX); 0 where the platform cannot tell.
size_t LiveBlocks();

enum class Source { Block, Text, File };
enum class Sink { Memory, File };

struct ImportOptions {
  bool withOptionsRecord = false;  // pass an options record (with a title block to replace)
  uint32_t optionBits = 0;
  // Count the global blocks before and after: only where no other thread makes or frees blocks.
  bool countBlocks = true;
  // Run right before and right after the entry point, around nothing else.
  std::function<void()> beforeCall, afterCall;
};

struct ImportOutcome {
  int16_t result = -1;
  std::vector<uint8_t> document;  // the host document on success
  std::string violation;          // empty when every promise was kept
};

// Imports size bytes from the given source as a host does. The text source places the bytes, with
// no terminating zero of their own, against an inaccessible page in read-only memory. The output
// block is freed before returning.
ImportOutcome Import(const uint8_t* data, size_t size, Source source, const ImportOptions& options = {});
inline ImportOutcome Import(const std::vector<uint8_t>& bytes, Source source, const ImportOptions& options = {}) {
  return Import(bytes.data(), bytes.size(), source, options);
}

struct ExportOutcome {
  int16_t result = -1;
  std::vector<uint8_t> rtf;  // the RTF bytes on success (without the zero byte of a memory result)
  std::string violation;
};

// Exports size bytes taken as a host document block, into memory or into a file.
struct ExportOptions {
  bool countBlocks = true;  // as for the import
  // Pass an options record with these option bits; the export reads it and must leave it alone.
  bool withOptionsRecord = false;
  uint32_t optionBits = 0;
  std::function<void()> beforeCall, afterCall;
};

// Exports size bytes taken as a host document block, into memory or into a file positioned after
// a few bytes of its own (which must survive the export's cut).
ExportOutcome Export(const uint8_t* data, size_t size, Sink sink, const ExportOptions& options = {});
inline ExportOutcome Export(const std::vector<uint8_t>& bytes, Sink sink, const ExportOptions& options = {}) {
  return Export(bytes.data(), bytes.size(), sink, options);
}

// A whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace contract
