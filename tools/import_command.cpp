// rtffilter import: calls VA_Vovuri exactly as a host does.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "common/error.h"
#include "rtffilter/rtffilter.h"
#include "tools/commands.h"
#include "tools/host_memory.h"

namespace {

// The size of an open file, read from its start again; -1 when it has none (a pipe).
long FileSize(FILE* f) {
  // A successful call leaves the position at the start, which both callers rely on before they
  // read. A failing ftell also yields -1.
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

// The rest of an open file, from where it stands.
bool ReadRest(FILE* f, std::string& bytes) {
  bytes.clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  // fread returns 0 at the end of the file and on an error alike; only the stream's error flag
  // tells them apart.
  return !std::ferror(f);
}

// A null result has already been reported, so callers just return.
FILE* OpenForReading(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::fprintf(stderr, "rtffilter: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
  return f;
}

// Hands ok back unchanged, so that a caller can report and return in one statement.
bool ReportRead(const std::string& path, bool ok) {
  if (!ok) std::fprintf(stderr, "rtffilter: cannot read %s\n", path.c_str());
  return ok;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  FILE* f = OpenForReading(path);
  if (f == nullptr) return false;
  // A file of known size is read without the copies of a string that grows.
  const long size = FileSize(f);
  // The size is only a hint for the allocation: ReadRest goes on to the real end of the file, so a
  // size of 0 or -1 just skips this step.
  if (size > 0) bytes.reserve(static_cast<size_t>(size) + 1);
  const bool ok = ReadRest(f, bytes);
  std::fclose(f);
  return ReportRead(path, ok);
}

bool ReadFileIntoBlock(const std::string& path, HostBlock& block) {
  FILE* f = OpenForReading(path);
  if (f == nullptr) return false;
  // The bytes go straight into the block when the size is known and the file holds just that many;
  // anything else (a pipe, a file that changes while read) is read from its start the general way.
  const long size = FileSize(f);
  if (size > 0) {
    HostBlock direct(static_cast<size_t>(size));
    void* p = direct.Handle() != nullptr ? HOST_GLOBAL_LOCK(direct.Handle()) : nullptr;
    // Three things must hold: all size bytes arrive, nothing follows them, and the end is not
    // really a read error. For a size of 100, a file that has shrunk to 90 bytes fails at fread,
    // and one that has grown to 101 fails at fgetc.
    const bool whole = p != nullptr && std::fread(p, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size) &&
                       std::fgetc(f) == EOF && !std::ferror(f);
    // Unlocked by hand because the lock was taken outside Data(), so the block does not know of it
    // and would not undo it.
    if (p != nullptr) HOST_GLOBAL_UNLOCK(direct.Handle());
    if (whole) {
      std::fclose(f);
      block = std::move(direct);
      return true;
    }
    // The failed attempt may have set the end-of-file or error flag and moved the position; the
    // second read needs both reset. The direct block is freed at the end of this scope, before
    // that read starts.
    std::clearerr(f);
    std::rewind(f);
  }
  std::string bytes;
  const bool ok = ReadRest(f, bytes);
  std::fclose(f);
  if (!ReportRead(path, ok)) return false;
  block = HostBlock(bytes.data(), bytes.size());
  return true;
}

bool WriteWholeFile(const std::string& path, const void* bytes, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "rtffilter: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes, 1, size, f) == size;
  // fclose stands first so that it runs even after a short write. Its result counts because
  // buffered bytes may fail only when they are flushed here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "rtffilter: cannot write %s\n", path.c_str());
  return ok;
}

// Returns the code it was given, so a caller can test and pass it on; zero prints nothing.
int ReportResult(const char* what, int result) {
  if (result != 0) std::fprintf(stderr, "rtffilter: %s failed: %d (%s)\n", what, result, FilterErrorMeaning(result));
  return result;
}

int RunImportCommand(const std::vector<std::string>& args) {
  std::string in, out, source = "block";
  long ioVersion = RTF_HOST_FORMAT_VERSION, optionsVersion = RTF_HOST_FORMAT_VERSION;
  // --option-bits replaces this value while --title adds its bit to it, so --title has to come
  // last for both to count.
  unsigned long optionBits = 0;
  // Any of the options switches sets this; otherwise the import gets a null options pointer.
  bool useOptions = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument and moves i past it, so the loop does not see the value as an
    // argument of its own. At the end of the list it gives an empty string.
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "-o") out = next();
    else if (a == "--source") source = next();
    else if (a == "--io-version") ioVersion = std::strtol(next().c_str(), nullptr, 0);
    else if (a == "--options") useOptions = true;
    else if (a == "--options-version") useOptions = true, optionsVersion = std::strtol(next().c_str(), nullptr, 0);
    else if (a == "--option-bits") useOptions = true, optionBits = std::strtoul(next().c_str(), nullptr, 16);
    else if (a == "--title") useOptions = true, optionBits |= RTF_OPT_TITLE_BLOCK;
    else if (in.empty()) in = a;
    else {
      std::fprintf(stderr, "rtffilter: unexpected argument %s\n", a.c_str());
      return 64;
    }
  }
  if (in.empty()) {
    std::fprintf(stderr, "rtffilter import: no input file\n");
    return 64;
  }

  std::string bytes;
  // With the file source the import reads from the descriptor opened below, so the contents are
  // not loaded here.
  if (source != "file" && !ReadWholeFile(in, bytes)) return 66;

  HostOptionsRec options;
  std::memset(&options, 0, sizeof options);
  options.version = static_cast<uint16_t>(optionsVersion);
  options.optionBits = static_cast<uint32_t>(optionBits);
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = static_cast<uint16_t>(ioVersion);

  int result;
  if (source == "block") {
    // Lives until the end of this branch, so the handle stays valid for the whole call and is
    // freed right after it.
    HostBlock block(bytes.data(), bytes.size());
    result = VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, useOptions ? &options : nullptr, 0);
  } else if (source == "file") {
    int fd = ::open(in.c_str(), O_RDONLY);
    if (fd < 0) {
      std::fprintf(stderr, "rtffilter: cannot open %s: %s\n", in.c_str(), std::strerror(errno));
      return 66;
    }
    result = VA_Vovuri(nullptr, HostFileHandle(fd), nullptr, &io, useOptions ? &options : nullptr, 0);
    ::close(fd);
  } else if (source == "text") {
    // Only a pointer is passed, without a length; c_str() supplies the terminating zero.
    result = VA_Vovuri(nullptr, RTF_INVALID_FILE_HANDLE, bytes.c_str(), &io, useOptions ? &options : nullptr, 0);
  } else {
    std::fprintf(stderr, "rtffilter: unknown source %s (block, file or text)\n", source.c_str());
    return 64;
  }
  if (ReportResult("import", result) != 0) return result;

  HostBlock document = HostBlock::Adopt(io.output);
  // The adopted temporary dies at the end of this statement, which frees the title block at once;
  // this command has no use for it.
  if (options.title != nullptr) HostBlock::Adopt(options.title);
  if (!out.empty() && !WriteWholeFile(out, document.Data(), document.Size())) return 73;
  std::printf("imported %s: %zu bytes of RTF, host document of %zu bytes%s%s\n", in.c_str(), bytes.size(),
              document.Size(), out.empty() ? "" : " written to ", out.c_str());
  return 0;
}

int RunInfoCommand(const std::vector<std::string>&) {
  FilterInfoRec info;
  std::memset(&info, 0, sizeof info);
  // The record states its own size before the call; the field is read again afterwards and printed
  // as the bytes filled.
  info.size = sizeof info;
  GetFilterInfo(&info);
  std::printf("bytes filled      %u\n", info.size);
  std::printf("import version    %u\n", info.importVersion);
  std::printf("export version    %u\n", info.exportVersion);
  std::printf("capability        %u\n", info.capability);
  std::printf("values            %u %u %u %u %u\n", info.values[0], info.values[1], info.values[2], info.values[3],
              info.values[4]);
  return 0;
}
