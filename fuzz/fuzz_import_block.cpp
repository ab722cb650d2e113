// The bytes as the RTF of a global block, imported without options.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "tests/support/entry_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  contract::ImportOutcome outcome = contract::Import(data, size, contract::Source::Block);
  RequireContract("VA_Vovuri (block)", outcome.result, outcome.violation);
  return 0;
}
