// The bytes as RTF behind a text pointer, in read-only memory that ends at an inaccessible page and
// with no terminating zero of their own, so that any read past the readable size is caught. An
// options record asks for every option the reader tests (title block, host links, background-colour
// fields, kept Word fields, merge fields), which the block target leaves off.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "tests/support/entry_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  contract::ImportOptions options;
  options.withOptionsRecord = true;
  options.optionBits = RTF_OPT_TITLE_BLOCK | RTF_OPT_HOST_LINKS | RTF_OPT_BACKCOLOR_FIELDS | RTF_OPT_KEEP_WORD_FIELDS |
                       RTF_OPT_MERGE_FIELDS;
  contract::ImportOutcome outcome = contract::Import(data, size, contract::Source::Text, options);
  RequireContract("VA_Vovuri (text)", outcome.result, outcome.violation);
  return 0;
}
