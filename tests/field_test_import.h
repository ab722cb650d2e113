// Imports RTF for the field tests as a host does, with an options record, and describes the
// fields of the result as the independent walker reads them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/host_doc_walker.h"

namespace fieldtest {

struct Imported {
  int16_t result = -1;
  hostdoc::WalkedDocument doc;
  std::vector<uint8_t> bytes;  // the host document itself
};

// names: the host's list of kept field names (each followed by a 0), or null for none.
Imported Import(const std::string& rtf, uint32_t optionBits, const char16_t* names = nullptr);

// "id:type:value:data" for every record of the block, blank-separated; data are text up to the
// first 0 unit for the text types (items joined with "|" for Word fields), else hexadecimal bytes.
std::string Records(const hostdoc::WalkedBlock& block);
// "start+length#id/type" for every run, blank-separated ("#id/type" left out for runs of no field).
std::string Runs(const hostdoc::WalkedBlock& block);
// UTF-16 text of a block, the non-ASCII units as \uXXXX.
std::string Text(const hostdoc::WalkedBlock& block);

}  // namespace fieldtest
