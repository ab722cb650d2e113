// rtffilter dump: a host document, or the one an RTF file imports to, in readable form.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rtffilter/rtffilter.h"
#include "tools/commands.h"
#include "tools/dump_format.h"
#include "tools/host_memory.h"

namespace {

// Exit status when the dump was printed but FormatHostDocument stopped before the end of the
// document.
constexpr int kMalformedDocument = 65;

// An input shorter than five bytes compares unequal, so it is dumped as a host document.
bool IsRtf(const std::string& bytes) { return bytes.compare(0, 5, "{\\rtf") == 0; }

}  // namespace

int RunDumpCommand(const std::vector<std::string>& args) {
  std::string in;
  bool json = false;
  // Fields reader: "--option-bits HEX" imports RTF with an options record carrying those bits.
  bool useOptions = false;
  uint32_t optionBits = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // As the last argument, --option-bits has no value to take and falls through to the
    // unexpected-argument error. The value is read in base 16, so 10 gives 0x10.
    if (a == "--option-bits" && i + 1 < args.size()) {
      useOptions = true;
      optionBits = static_cast<uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 16));
    } else if (a == "--json") {
      json = true;
    } else if (in.empty() && !a.empty() && a[0] != '-') {
      in = a;
    } else {
      std::fprintf(stderr, "rtffilter dump: unexpected argument %s\n", a.c_str());
      return 64;
    }
  }
  if (in.empty()) {
    std::fprintf(stderr, "rtffilter dump: no input file\n");
    return 64;
  }
  std::string bytes;
  if (!ReadWholeFile(in, bytes)) return 66;

  HostDumpResult dump;
  if (IsRtf(bytes)) {
    ImportIoRec io;
    std::memset(&io, 0, sizeof io);
    io.version = RTF_HOST_FORMAT_VERSION;
    int result;
    {
      // The inner scope ends the input block and the options once the import returns; only io and
      // result are needed after it.
      HostBlock rtf(bytes.data(), bytes.size());
      HostOptionsRec options;
      std::memset(&options, 0, sizeof options);
      options.version = RTF_HOST_FORMAT_VERSION;
      options.optionBits = optionBits;
      result = VA_Vovuri(rtf.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, useOptions ? &options : nullptr, 0);
    }
    if (ReportResult("import", result) != 0) return result;
    // The output is adopted only after the result was checked, so a failed import returns with
    // io.output untouched.
    HostBlock document = HostBlock::Adopt(io.output);
    dump = FormatHostDocument(document.Data(), document.Size(), json);
  } else {
    dump = FormatHostDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), json);
  }
  // The flush belongs to the check: output may still sit in the stdio buffer when fwrite reports
  // success.
  bool written = std::fwrite(dump.text.data(), 1, dump.text.size(), stdout) == dump.text.size() && std::fflush(stdout) == 0;
  if (!written) return 74;
  // Checked after printing, so the readable part of a malformed document still reaches stdout.
  if (!dump.complete) {
    std::fprintf(stderr, "rtffilter dump: %s is not a sound host document\n", in.c_str());
    return kMalformedDocument;
  }
  return 0;
}
