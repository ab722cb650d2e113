// Host documents for the export. The first byte chooses:
//   even        the bytes are the host document (a real one begins with its version, 1800: 0x08 0x07);
//   '{'         the bytes are RTF: imported, and the document the import makes is exported;
//   other odd   byte 0 = n << 4 | cut << 2 | file << 1 | 1, then n edits of 3 bytes (u16 offset, u8
//               value), then RTF: imported, the edits applied to the document (offsets taken modulo
//               its size), the document cut after the first edit's offset when cut is set, and the
//               result exported, into a file when file is set, else into memory.
// The import road gets the fuzzer past the header checks into the records. An RTF result of the
// export is imported again: whatever the writer writes, the reader must answer soundly.
// A document that is not sound, whatever is wrong with it, is answered 1 (10 when its version is not
// the host's); any other failure, such as an internal error, is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/support/entry_contract.h"

namespace {

constexpr size_t kHeaderSize = 14;
constexpr unsigned kHostVersion = 1800;

bool IsSoundAnswer(const std::vector<uint8_t>& document, int result) {
  if (result == 0 || result == 1) return true;
  const bool otherVersion =
      document.size() > kHeaderSize && (document[0] | (document[1] << 8)) != kHostVersion;
  return result == 10 && otherVersion;
}

void ExportAndReimport(const std::vector<uint8_t>& document, contract::Sink sink) {
  contract::ExportOutcome out = contract::Export(document, sink);
  const char* call = sink == contract::Sink::Memory ? "QV_Export (memory)" : "QV_Export (file)";
  RequireContract(call, out.result, out.violation);
  if (!IsSoundAnswer(document, out.result))
    RequireContract(call, out.result, "a host document answered " + std::to_string(out.result) + ", not 0 or 1");
  if (out.result != 0) return;
  contract::ImportOutcome again = contract::Import(out.rtf, contract::Source::Block);
  RequireContract("VA_Vovuri (the export's RTF)", again.result, again.violation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || (data[0] & 1) == 0) {
    ExportAndReimport(std::vector<uint8_t>(data, data + size), contract::Sink::Memory);
    return 0;
  }

  size_t edits = 0, at = 0;
  unsigned sinkBits = 0;
  if (data[0] != '{') {
    edits = data[0] >> 4;
    sinkBits = (data[0] >> 1) & 3;
    at = 1;
    if (size - at < edits * 3) return 0;
  }
  const uint8_t* editBytes = data + at;
  at += edits * 3;

  contract::ImportOutcome imported = contract::Import(data + at, size - at, contract::Source::Block);
  RequireContract("VA_Vovuri (for the export)", imported.result, imported.violation);
  if (imported.result != 0 || imported.document.empty()) return 0;

  std::vector<uint8_t>& document = imported.document;
  for (size_t i = 0; i < edits; ++i) {
    size_t offset = (editBytes[3 * i] | (editBytes[3 * i + 1] << 8)) % document.size();
    document[offset] = editBytes[3 * i + 2];
    if (i == 0 && (sinkBits & 2)) document.resize(offset + 1);
  }
  ExportAndReimport(document, (sinkBits & 1) ? contract::Sink::File : contract::Sink::Memory);
  return 0;
}
