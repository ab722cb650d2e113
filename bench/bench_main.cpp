// rtffilter_bench: times the import and the export of RTF documents on one thread, and counts the
// memory and the allocations of each call.
//
//   rtffilter_bench [--repeat N] [--tsv] FILE...          a row for the import and the export of each
//   rtffilter_bench --only import|export FILE             one call, for profilers (callgrind)
//   rtffilter_bench --check-budget FILE... [--import-budget MBPS] [--export-budget MBPS]
//                                                         import and export at least 150 MB/s (or the
//                                                         budgets given), peak memory at most 3 x
//                                                         (input + output)
//   rtffilter_bench --check-scaling SMALL BIG [--limit X] per-MB time and peak of BIG within X (1.3)
//                                                         times those of SMALL
//   rtffilter_bench --check-relative REF FILE... [--limit X]
//                                                         per-MB time of every FILE within X (3) times REF's
//
// Memory is counted by this program's own malloc family, which every allocation of the process goes
// through (the filter's private heap and global memory blocks on POSIX, and operator new), and by its
// own mmap, munmap and mremap, which large global memory blocks are mapped with: the peak of a call
// is the most bytes alive at once during that call, beyond what was alive before it.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rtffilter/rtffilter.h"

// ---- Counting allocator: glibc's own entry points behind a count of calls and live bytes.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

struct AllocStats {
  std::atomic<bool> counting{false};  // off while a call is timed, so that counting costs it nothing
  std::atomic<uint64_t> calls{0};  // malloc, calloc, realloc and the aligned ones
  std::atomic<int64_t> live{0};    // bytes alive now (usable sizes)
  std::atomic<int64_t> peak{0};    // the most bytes alive since the last reset
};
AllocStats gAlloc;

void NoteAlloc(void* p) {
  if (p == nullptr || !gAlloc.counting.load(std::memory_order_relaxed)) return;
  gAlloc.calls.fetch_add(1, std::memory_order_relaxed);
  int64_t now = gAlloc.live.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
                static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = gAlloc.peak.load(std::memory_order_relaxed);
  while (now > peak && !gAlloc.peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void NoteFree(void* p) {
  if (p != nullptr && gAlloc.counting.load(std::memory_order_relaxed)) gAlloc.live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// A mapping of anonymous memory made (bytes > 0) or given back (bytes < 0).
void NoteMapped(int64_t bytes, bool made) {
  if (!gAlloc.counting.load(std::memory_order_relaxed)) return;
  if (made) gAlloc.calls.fetch_add(1, std::memory_order_relaxed);
  int64_t now = gAlloc.live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t peak = gAlloc.peak.load(std::memory_order_relaxed);
  while (now > peak && !gAlloc.peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

#define BENCH_EXPORT extern "C" __attribute__((visibility("default")))

BENCH_EXPORT void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  NoteAlloc(p);
  return p;
}
BENCH_EXPORT void* calloc(size_t count, size_t n) {
  void* p = __libc_calloc(count, n);
  NoteAlloc(p);
  return p;
}
BENCH_EXPORT void* realloc(void* old, size_t n) {
  if (!gAlloc.counting.load(std::memory_order_relaxed)) return __libc_realloc(old, n);
  size_t before = old == nullptr ? 0 : malloc_usable_size(old);
  void* p = __libc_realloc(old, n);
  if (p == nullptr) return nullptr;  // the old block stays as it was (or n was 0 and it is gone)
  gAlloc.live.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
  NoteAlloc(p);
  return p;
}
BENCH_EXPORT void free(void* p) {
  NoteFree(p);
  __libc_free(p);
}
BENCH_EXPORT void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  NoteAlloc(p);
  return p;
}
BENCH_EXPORT void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
BENCH_EXPORT int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  NoteAlloc(p);
  *out = p;
  return 0;
}

// The C library's malloc maps its own large blocks through internal calls, which do not come here;
// these see the mappings that the filter makes itself. Only anonymous mappings count: they are memory.
BENCH_EXPORT void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  long r = syscall(SYS_mmap, addr, length, prot, flags, fd, offset);
  if (r == -1) return MAP_FAILED;
  if (flags & MAP_ANONYMOUS) NoteMapped(static_cast<int64_t>(length), true);
  return reinterpret_cast<void*>(r);
}
BENCH_EXPORT int munmap(void* addr, size_t length) {
  long r = syscall(SYS_munmap, addr, length);
  if (r == 0) NoteMapped(-static_cast<int64_t>(length), false);
  return static_cast<int>(r);
}
BENCH_EXPORT void* mremap(void* old, size_t oldLength, size_t newLength, int flags, ...) {
  void* target = nullptr;
  if (flags & MREMAP_FIXED) {
    va_list args;
    va_start(args, flags);
    target = va_arg(args, void*);
    va_end(args);
  }
  long r = syscall(SYS_mremap, old, oldLength, newLength, flags, target);
  if (r == -1) return MAP_FAILED;
  NoteMapped(static_cast<int64_t>(newLength) - static_cast<int64_t>(oldLength), false);
  return reinterpret_cast<void*>(r);
}

// ---- The measurements.

namespace {

constexpr double kMB = 1048576.0;

struct Call {
  bool ok = false;
  int result = 0;
  double seconds = 0;     // the fastest of the repeats
  uint64_t allocs = 0;    // allocations of one call
  int64_t peakBytes = 0;  // the most bytes the call held at once, beyond what was alive before it
  uint64_t inBytes = 0, outBytes = 0;
};

struct Measured {
  std::string path;
  uint64_t rtfBytes = 0;
  Call import, exportCall;
};

struct Options {
  int repeat = 3;
  bool tsv = false;
  std::string only;  // "import" or "export": one call of that direction, for profilers
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool ReadFile(const std::string& path, std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  bool ok = size >= 0 && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  return ok;
}

RtfGlobalHandle BlockOf(const void* bytes, size_t size) {
  RtfGlobalHandle h = RtfGlobalAlloc(RTF_GMEM_MOVEABLE, size);
  if (h == nullptr) return nullptr;
  std::memcpy(RtfGlobalLock(h), bytes, size);
  RtfGlobalUnlock(h);
  return h;
}

// Run 0 counts allocations and memory and is not timed (it warms the caches up too); the runs
// after it are timed with the counting off. With counted false, one timed run alone.
struct RunPlan {
  int runs;
  bool counted;
};
RunPlan PlanOf(int repeat, bool counted) { return counted ? RunPlan{repeat + 1, true} : RunPlan{1, false}; }

void BeginCount(bool on, int64_t& baseline, uint64_t& calls) {
  gAlloc.counting.store(on);
  baseline = gAlloc.live.load();
  gAlloc.peak.store(baseline);
  calls = gAlloc.calls.load();
}

void EndCount(bool on, Call& c, int64_t baseline, uint64_t calls) {
  gAlloc.counting.store(false);
  if (!on) return;
  c.allocs = gAlloc.calls.load() - calls;
  c.peakBytes = gAlloc.peak.load() - baseline;
}

// Imports the RTF block; keeps the host document of the last run in *document.
Call TimeImport(RtfGlobalHandle rtf, uint64_t rtfBytes, RunPlan plan, RtfGlobalHandle* document) {
  Call c;
  c.inBytes = rtfBytes;
  c.seconds = 1e30;
  *document = nullptr;
  for (int r = 0; r < plan.runs; ++r) {
    if (*document != nullptr) RtfGlobalFree(*document);
    *document = nullptr;
    ImportIoRec io;
    std::memset(&io, 0, sizeof io);
    io.version = RTF_HOST_FORMAT_VERSION;
    const bool counting = plan.counted && r == 0;
    int64_t baseline;
    uint64_t calls;
    BeginCount(counting, baseline, calls);
    double t0 = Now();
    int result = VA_Vovuri(rtf, RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0);
    double t1 = Now();
    EndCount(counting, c, baseline, calls);
    c.result = result;
    if (result != 0) return c;
    *document = io.output;
    c.outBytes = RtfGlobalSize(io.output);
    if (!counting) c.seconds = std::min(c.seconds, t1 - t0);
  }
  c.ok = true;
  return c;
}

Call TimeExport(RtfGlobalHandle document, RunPlan plan) {
  Call c;
  c.inBytes = RtfGlobalSize(document);
  c.seconds = 1e30;
  for (int r = 0; r < plan.runs; ++r) {
    RtfGlobalHandle result = nullptr;
    uint32_t count = 0;
    const bool counting = plan.counted && r == 0;
    int64_t baseline;
    uint64_t calls;
    BeginCount(counting, baseline, calls);
    double t0 = Now();
    int status = QV_Export(document, RTF_INVALID_FILE_HANDLE, &result, nullptr, &count);
    double t1 = Now();
    EndCount(counting, c, baseline, calls);
    c.result = status;
    if (result != nullptr) RtfGlobalFree(result);
    if (status != 0) return c;
    c.outBytes = count;
    if (!counting) c.seconds = std::min(c.seconds, t1 - t0);
  }
  c.ok = true;
  return c;
}

bool Measure(const std::string& path, const Options& options, Measured& m) {
  m.path = path;
  std::string bytes;
  if (!ReadFile(path, bytes)) {
    std::fprintf(stderr, "rtffilter_bench: cannot read %s\n", path.c_str());
    return false;
  }
  m.rtfBytes = bytes.size();
  RtfGlobalHandle rtf = BlockOf(bytes.data(), bytes.size());
  bytes = std::string();  // only the host's block stays
  bool importOnly = options.only == "import";
  RtfGlobalHandle document = nullptr;
  // With --only, one uncounted run of each call that is needed (a profiler counts for itself).
  const bool counted = options.only.empty();
  m.import = TimeImport(rtf, m.rtfBytes, PlanOf(options.repeat, counted), &document);
  RtfGlobalFree(rtf);
  if (m.import.ok && !importOnly) m.exportCall = TimeExport(document, PlanOf(options.repeat, counted));
  if (document != nullptr) RtfGlobalFree(document);
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The RTF of a direction: what the import reads, what the export writes.
uint64_t RtfOf(const Call& c, bool isImport) { return isImport ? c.inBytes : c.outBytes; }
double Throughput(const Call& c, bool isImport) { return RtfOf(c, isImport) / kMB / c.seconds; }
double SecondsPerMB(const Call& c, bool isImport) { return c.seconds / (RtfOf(c, isImport) / kMB); }
// The memory of a call at its peak, with its input, against its input and output together.
double PeakRatio(const Call& c) {
  return (static_cast<double>(c.peakBytes) + static_cast<double>(c.inBytes)) /
         static_cast<double>(c.inBytes + c.outBytes);
}
double PeakPerMB(const Call& c, bool isImport) {
  return (static_cast<double>(c.peakBytes) + static_cast<double>(c.inBytes)) / static_cast<double>(RtfOf(c, isImport));
}

void PrintHeading(const Options& options) {
  if (options.tsv) return;
  std::printf("%-28s %-6s %9s %9s %9s %9s %10s %9s %10s\n", "document", "call", "RTF MB", "ms", "MB/s", "out MB",
              "peak MB", "peak/io", "allocs/MB");
}

void PrintCall(const Options& options, const Measured& m, const Call& c, bool isImport) {
  const char* name = isImport ? "import" : "export";
  if (!c.ok) {
    if (c.result == 0 && !isImport) return;  // not run
    if (options.tsv) {
      std::printf("%s\t%s\tfailed\t%d\n", BaseName(m.path).c_str(), name, c.result);
    } else {
      std::printf("%-28s %-6s failed with result %d\n", BaseName(m.path).c_str(), name, c.result);
    }
    return;
  }
  double rtfMB = RtfOf(c, isImport) / kMB;
  double peakMB = (static_cast<double>(c.peakBytes) + static_cast<double>(c.inBytes)) / kMB;
  double allocsPerMB = c.allocs / rtfMB;
  if (options.tsv) {
    std::printf("%s\t%s\tok\t%.3f\t%.3f\t%.1f\t%.3f\t%.3f\t%.3f\t%.1f\n", BaseName(m.path).c_str(), name, rtfMB,
                c.seconds * 1000, Throughput(c, isImport), c.outBytes / kMB, peakMB, PeakRatio(c), allocsPerMB);
  } else {
    std::printf("%-28s %-6s %9.2f %9.1f %9.1f %9.2f %10.2f %9.2f %10.1f\n", BaseName(m.path).c_str(), name, rtfMB,
                c.seconds * 1000, Throughput(c, isImport), c.outBytes / kMB, peakMB, PeakRatio(c), allocsPerMB);
  }
}

void PrintMeasured(const Options& options, const Measured& m) {
  PrintCall(options, m, m.import, true);
  PrintCall(options, m, m.exportCall, false);
}

// ---- The checks.

int Verdict(bool pass, const char* what, const std::string& detail) {
  std::printf("%s  %s: %s\n", pass ? "PASS" : "FAIL", what, detail.c_str());
  return pass ? 0 : 1;
}

std::string Format(const char* format, double a, double b, double c = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// The throughput budgets of --check-budget when none are given.
constexpr double kDefaultMinMBps = 150;

int CheckBudget(const std::vector<Measured>& all, double importMBps, double exportMBps) {
  constexpr double kMaxPeak = 3;
  int failures = 0;
  for (const Measured& m : all) {
    std::string name = BaseName(m.path);
    const struct {
      const Call& c;
      bool isImport;
    } calls[] = {{m.import, true}, {m.exportCall, false}};
    for (const auto& [c, isImport] : calls) {
      std::string what = name + (isImport ? " import" : " export");
      if (!c.ok) {
        failures += Verdict(false, what.c_str(), "the call failed with result " + std::to_string(c.result));
        continue;
      }
      const double minMBps = isImport ? importMBps : exportMBps;
      failures += Verdict(Throughput(c, isImport) >= minMBps, (what + " throughput").c_str(),
                          Format("%.1f MB/s (budget %.0f)", Throughput(c, isImport), minMBps));
      failures += Verdict(PeakRatio(c) <= kMaxPeak, (what + " peak memory").c_str(),
                          Format("%.2f x (input + output) (budget %.0f)", PeakRatio(c), kMaxPeak));
    }
  }
  return failures;
}

int CheckScaling(const Measured& small, const Measured& big, double limit) {
  int failures = 0;
  const struct {
    const Call& s;
    const Call& b;
    bool isImport;
  } pairs[] = {{small.import, big.import, true}, {small.exportCall, big.exportCall, false}};
  for (const auto& [s, b, isImport] : pairs) {
    std::string what = std::string(isImport ? "import" : "export") + " " + BaseName(small.path) + " -> " +
                       BaseName(big.path);
    if (!s.ok || !b.ok) {
      failures += Verdict(false, what.c_str(), "a call failed");
      continue;
    }
    double time = SecondsPerMB(b, isImport) / SecondsPerMB(s, isImport);
    double peak = PeakPerMB(b, isImport) / PeakPerMB(s, isImport);
    failures += Verdict(time <= limit, (what + " time per MB").c_str(),
                        Format("%.2f ms/MB -> %.2f ms/MB, ratio %.2f", SecondsPerMB(s, isImport) * 1000,
                               SecondsPerMB(b, isImport) * 1000, time) +
                            Format(" (limit %.2f)", limit, 0));
    failures += Verdict(peak <= limit, (what + " peak per MB").c_str(),
                        Format("%.2f MB/MB -> %.2f MB/MB, ratio %.2f", PeakPerMB(s, isImport), PeakPerMB(b, isImport),
                               peak) +
                            Format(" (limit %.2f)", limit, 0));
  }
  return failures;
}

int CheckRelative(const std::vector<Measured>& all, double limit) {
  int failures = 0;
  const Measured& ref = all[0];
  for (size_t i = 1; i < all.size(); ++i) {
    const Measured& m = all[i];
    const struct {
      const Call& r;
      const Call& c;
      bool isImport;
    } pairs[] = {{ref.import, m.import, true}, {ref.exportCall, m.exportCall, false}};
    for (const auto& [r, c, isImport] : pairs) {
      std::string what = BaseName(m.path) + (isImport ? " import" : " export") + " against " + BaseName(ref.path);
      if (!r.ok || !c.ok) {
        failures += Verdict(false, what.c_str(), "a call failed");
        continue;
      }
      double ratio = SecondsPerMB(c, isImport) / SecondsPerMB(r, isImport);
      failures += Verdict(ratio <= limit, what.c_str(),
                          Format("%.2f ms/MB against %.2f ms/MB, ratio %.2f", SecondsPerMB(c, isImport) * 1000,
                                 SecondsPerMB(r, isImport) * 1000, ratio) +
                              Format(" (limit %.1f)", limit, 0));
    }
  }
  return failures;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: rtffilter_bench [--repeat N] [--tsv] FILE...\n"
               "       rtffilter_bench --only import|export FILE\n"
               "       rtffilter_bench --check-budget FILE... [--import-budget MBPS] [--export-budget MBPS]\n"
               "       rtffilter_bench --check-scaling SMALL BIG [--limit X]\n"
               "       rtffilter_bench --check-relative REF FILE... [--limit X]\n");
  std::exit(64);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string check;
  double limit = 0;
  double importBudget = kDefaultMinMBps, exportBudget = kDefaultMinMBps;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (a == "--repeat") {
      options.repeat = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--tsv") {
      options.tsv = true;
    } else if (a == "--only") {
      options.only = value();
      if (options.only != "import" && options.only != "export") Usage();
    } else if (a == "--check-budget" || a == "--check-scaling" || a == "--check-relative") {
      check = a;
    } else if (a == "--limit") {
      limit = std::atof(value().c_str());
    } else if (a == "--import-budget") {
      importBudget = std::atof(value().c_str());
    } else if (a == "--export-budget") {
      exportBudget = std::atof(value().c_str());
    } else if (!a.empty() && a[0] == '-') {
      Usage();
    } else {
      files.push_back(a);
    }
  }
  if (files.empty() || (check == "--check-scaling" && files.size() != 2) ||
      (check == "--check-relative" && files.size() < 2))
    Usage();
  if (!options.only.empty()) options.repeat = 1;

  std::vector<Measured> all;
  PrintHeading(options);
  for (const std::string& path : files) {
    Measured m;
    if (!Measure(path, options, m)) return 66;
    PrintMeasured(options, m);
    std::fflush(stdout);
    all.push_back(m);
  }
  if (!options.tsv && options.only.empty()) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("process peak RSS %.1f MB\n", usage.ru_maxrss / 1024.0);
  }

  int failures = 0;
  if (check == "--check-budget") failures = CheckBudget(all, importBudget, exportBudget);
  if (check == "--check-scaling") failures = CheckScaling(all[0], all[1], limit > 0 ? limit : 1.3);
  if (check == "--check-relative") failures = CheckRelative(all, limit > 0 ? limit : 3.0);
  if (!options.only.empty()) {
    const Call& c = options.only == "import" ? all[0].import : all[0].exportCall;
    if (!c.ok) return c.result != 0 ? c.result : 1;
  }
  return failures == 0 ? 0 : 1;
}
