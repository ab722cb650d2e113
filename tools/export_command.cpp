// rtffilter export and rtffilter roundtrip: call QV_Export (and VA_Vovuri first) exactly as a host does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "rtffilter/rtffilter.h"
#include "tools/commands.h"
#include "tools/host_memory.h"

namespace {

#ifdef _WIN32
// O_BINARY keeps the Windows runtime from turning each line feed written through the descriptor
// into two bytes. Neither form has O_TRUNC, so opening an existing file leaves its old contents in
// place.
constexpr int kOpenForOutput = O_RDWR | O_CREAT | O_BINARY;
#else
constexpr int kOpenForOutput = O_RDWR | O_CREAT;
#endif

// An empty out means standard output, which only the in-memory export can serve; toFile therefore
// requires a name in out.
struct ExportArgs {
  std::string in, out;
  bool toFile = false;
};

// Parses "IN -o OUT [--memory|--file]"; false with a message for anything else.
bool ParseExportArgs(const char* command, const std::vector<std::string>& args, bool allowSink, ExportArgs& parsed) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A trailing -o with no value fails this test and, starting with a dash, ends in the error
    // branch. A second input name ends there too, because in is already filled.
    if (a == "-o" && i + 1 < args.size()) {
      parsed.out = args[++i];
    } else if (allowSink && a == "--memory") {
      // With both sink options given, the later one wins.
      parsed.toFile = false;
    } else if (allowSink && a == "--file") {
      parsed.toFile = true;
    } else if (parsed.in.empty() && !a.empty() && a[0] != '-') {
      parsed.in = a;
    } else {
      std::fprintf(stderr, "rtffilter %s: unexpected argument %s\n", command, a.c_str());
      return false;
    }
  }
  if (parsed.in.empty()) {
    std::fprintf(stderr, "rtffilter %s: no input file\n", command);
    return false;
  }
  // Checked after the loop, so that --file and -o may come in either order.
  if (parsed.toFile && parsed.out.empty()) {
    std::fprintf(stderr, "rtffilter %s: --file needs -o OUT\n", command);
    return false;
  }
  return true;
}

// Writes the RTF to the output file from its start (the export cuts what follows), or, with no
// output file, to standard output.
int ExportToMemory(RtfGlobalHandle document, const std::string& out, uint32_t& count) {
  RtfGlobalHandle result = nullptr;
  int status = QV_Export(document, RTF_INVALID_FILE_HANDLE, &result, nullptr, &count);
  // On failure the status goes back before result is adopted, so the code below only handles the
  // block of a successful export.
  if (ReportResult("export", status) != 0) return status;
  // The adopted block is freed on every return path below.
  HostBlock rtf = HostBlock::Adopt(result);
  if (out.empty()) {
    // The count reported by the export bounds the write, not the size of the block. The flush is
    // part of the test because a full disk or closed pipe may show up only when buffered bytes
    // leave.
    bool ok = std::fwrite(rtf.Data(), 1, count, stdout) == count && std::fflush(stdout) == 0;
    return ok ? 0 : 74;
  }
  return WriteWholeFile(out, rtf.Data(), count) ? 0 : 73;
}

// The export writes through the descriptor itself, so no block comes back and only count is
// filled. The descriptor stays open for the whole call and is closed here whether the export
// succeeded or not.
int ExportToFile(RtfGlobalHandle document, const std::string& out, uint32_t& count) {
  int fd = ::open(out.c_str(), kOpenForOutput, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "rtffilter: cannot create %s: %s\n", out.c_str(), std::strerror(errno));
    return 73;
  }
  int status = QV_Export(document, HostFileHandle(fd), nullptr, nullptr, &count);
  ::close(fd);
  return ReportResult("export", status);
}

// Shared end of both commands. Roundtrip parses with allowSink false, so toFile keeps its default
// and it goes through memory.
int RunExport(const std::string& in, RtfGlobalHandle document, const ExportArgs& args) {
  uint32_t count = 0;
  int status = args.toFile ? ExportToFile(document, args.out, count) : ExportToMemory(document, args.out, count);
  // Without an output file the RTF itself went to standard output, and this line would be mixed
  // into it.
  if (status == 0 && !args.out.empty())
    std::printf("exported %s: %u bytes of RTF written to %s\n", in.c_str(), count, args.out.c_str());
  return status;
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& args) {
  ExportArgs parsed;
  if (!ParseExportArgs("export", args, true, parsed)) return 64;
  HostBlock document;
  if (!ReadFileIntoBlock(parsed.in, document)) return 66;
  return RunExport(parsed.in, document.Handle(), parsed);
}

int RunRoundtripCommand(const std::vector<std::string>& args) {
  ExportArgs parsed;
  if (!ParseExportArgs("roundtrip", args, false, parsed)) return 64;
  HostBlock rtf;
  if (!ReadFileIntoBlock(parsed.in, rtf)) return 66;

  // The import is asked for the title, so that it travels in the document information.
  HostOptionsRec options;
  // Zeroing makes the title handle null, so adopting it later is harmless if the import leaves it
  // unset.
  std::memset(&options, 0, sizeof options);
  options.version = RTF_HOST_FORMAT_VERSION;
  options.optionBits = RTF_OPT_TITLE_BLOCK;
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = RTF_HOST_FORMAT_VERSION;
  int status;
  status = VA_Vovuri(rtf.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, &options, 0);
  // Assigning an empty block frees the RTF input now, so it is not held in memory during the
  // export.
  rtf = HostBlock();
  if (ReportResult("import", status) != 0) return status;
  HostBlock document = HostBlock::Adopt(io.output);
  // Never read: the adoption only makes sure that the title block is freed when the function
  // returns.
  HostBlock title = HostBlock::Adopt(options.title);
  return RunExport(parsed.in, document.Handle(), parsed);
}
