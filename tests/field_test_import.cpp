/*
 * Runs an RTF string through the filter's import entry and turns the resulting host document into
 * short strings that tests can compare. Import fills an Imported with the result code, the walked
 * document and its bytes; Records, Runs and Text then each describe one walked block and share no
 * state. The result code has to be checked first, because a failed import leaves the document and
 * the bytes empty.
 */
#include "tests/field_test_import.h"

#include <cstdio>
#include <cstring>

#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tools/host_memory.h"

namespace fieldtest {

Imported Import(const std::string& rtf, uint32_t optionBits, const char16_t* names) {
  FilterProcessAttach(nullptr);
  HostOptionsRec options;
  std::memset(&options, 0, sizeof options);
  options.version = RTF_HOST_FORMAT_VERSION;
  options.optionBits = optionBits;
  // Only the pointer is handed over, so the name list must stay alive until the import call
  // returns.
  options.keptFieldNames = reinterpret_cast<const uint16_t*>(names);
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = RTF_HOST_FORMAT_VERSION;
  HostBlock input(rtf.data(), rtf.size());
  Imported out;
  out.result = VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, &options, 0);
  if (out.result != 0) return out;
  // The walk and the byte copy both happen while this block is still in scope, so the returned
  // Imported does not depend on the host memory.
  HostBlock document = HostBlock::Adopt(io.output);
  out.doc = hostdoc::WalkHostDocument(document.Data(), document.Size());
  out.bytes.assign(document.Data(), document.Data() + document.Size());
  return out;
}

namespace {

std::string Units(const std::vector<uint8_t>& data, bool items) {
  std::string out;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const unsigned unit = data[i] | data[i + 1] << 8;
    if (unit == 0) {
      // Without items the first 0 ends the text. With items a single 0 separates and a double 0
      // ends: the units A, 0, B, 0, 0 give "A|B".
      if (!items || (i + 3 < data.size() && data[i + 2] == 0 && data[i + 3] == 0)) break;
      out += "|";
      continue;
    }
    if (unit >= 32 && unit < 127) {
      out += static_cast<char>(unit);
    } else {
      // Six characters and the final 0 fit, as a unit has at most four hexadecimal digits.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", unit);
      out += buffer;
    }
  }
  return out;
}

}  // namespace

std::string Records(const hostdoc::WalkedBlock& block) {
  std::string out;
  for (const hostdoc::WalkedField& f : block.fields) {
    if (!out.empty()) out += " ";
    out += std::to_string(f.id) + ":" + std::to_string(f.type) + ":" + std::to_string(f.value) + ":";
    const bool text = f.type == 1 || f.type == 2 || f.type == 4 || f.type == 7 || f.type == 8;
    if (text) {
      out += Units(f.data, f.type == 7);
    } else {
      for (uint8_t b : f.data) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        out += buffer;
      }
    }
  }
  return out;
}

std::string Runs(const hostdoc::WalkedBlock& block) {
  std::string out;
  for (const hostdoc::WalkedRun& r : block.runs) {
    if (!out.empty()) out += " ";
    out += std::to_string(r.start) + "+" + std::to_string(r.length);
    // Either value alone is enough to show the suffix, so a run with a type but no id is visible
    // as "#0/3".
    if (r.fieldId != 0 || r.fieldType != 0)
      out += "#" + std::to_string(r.fieldId) + "/" + std::to_string(r.fieldType);
  }
  return out;
}

std::string Text(const hostdoc::WalkedBlock& block) {
  std::string out;
  for (char16_t c : block.text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else if (c == 10) {
      out += "|";
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

}  // namespace fieldtest
