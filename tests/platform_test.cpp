// The platform layer against the system it stands for. The same cases run on both back ends: on Windows
// they hold the real API to the answers written here, on POSIX they hold our imitation to the same answers.
// The Windows-only cases at the end cover what only the Win32 back end does (fault translation, COM around
// a call, real windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/global_memory.h"
#include "platform/host_window.h"
#include "platform/memory_query.h"
#include "platform/string_resource.h"
#include "platform/system_info.h"
#include "rtffilter/rtffilter.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// ---- global memory ----------------------------------------------------------------------------------

struct Block {
  explicit Block(uint32_t flags, uint64_t size) : handle(plat::GlobAlloc(flags, size)) {}
  ~Block() {
    if (handle != nullptr) plat::GlobFree(handle);
  }
  plat::GlobalHandle handle;
};

TEST(PlatformGlobalMemory, MovableBlocksCountTheirLocks) {
  for (uint32_t flags : {plat::kGmemMoveable, plat::kGmemMoveable | plat::kGmemZeroInit}) {
    SCOPED_TRACE(flags);
    Block b(flags, 100);
    ASSERT_NE(b.handle, nullptr);
    EXPECT_EQ(plat::GlobSize(b.handle), 100u);
    EXPECT_EQ(plat::GlobFlags(b.handle), 0u);
    auto* p = static_cast<uint8_t*>(plat::GlobLock(b.handle));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(plat::GlobFlags(b.handle), 1u);
    EXPECT_EQ(plat::GlobLock(b.handle), p);
    EXPECT_EQ(plat::GlobFlags(b.handle), 2u);
    EXPECT_TRUE(plat::GlobUnlock(b.handle));   // still locked once
    EXPECT_FALSE(plat::GlobUnlock(b.handle));  // now unlocked
    EXPECT_FALSE(plat::GlobUnlock(b.handle));  // was not locked
    EXPECT_EQ(plat::GlobFlags(b.handle), 0u);
    if (flags & plat::kGmemZeroInit) {
      p = static_cast<uint8_t*>(plat::GlobLock(b.handle));
      for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
      plat::GlobUnlock(b.handle);
    }
  }
}

TEST(PlatformGlobalMemory, ReAllocKeepsContentAndZeroFillsGrowth) {
  Block b(plat::kGmemMoveable, 8);
  auto* p = static_cast<uint8_t*>(plat::GlobLock(b.handle));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(i + 1);
  plat::GlobUnlock(b.handle);

  plat::GlobalHandle grown = plat::GlobReAlloc(b.handle, 70000, plat::kGmemMoveable | plat::kGmemZeroInit);
  ASSERT_NE(grown, nullptr);
  b.handle = grown;
  EXPECT_EQ(plat::GlobSize(grown), 70000u);
  p = static_cast<uint8_t*>(plat::GlobLock(grown));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], i + 1);
  size_t nonZero = 0;
  for (int i = 8; i < 70000; ++i) nonZero += p[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  plat::GlobUnlock(grown);

  plat::GlobalHandle shrunk = plat::GlobReAlloc(grown, 3, plat::kGmemMoveable | plat::kGmemZeroInit);
  ASSERT_NE(shrunk, nullptr);
  b.handle = shrunk;
  EXPECT_EQ(plat::GlobSize(shrunk), 3u);
  p = static_cast<uint8_t*>(plat::GlobLock(shrunk));
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[2], 3);
  plat::GlobUnlock(shrunk);
}

// Blocks of many megabytes (a long document's output) through every change of size: each step keeps
// the bytes that fit, and a zero-filling step gives zeros after them, also where a larger size before
// left its bytes behind.
TEST(PlatformGlobalMemory, LargeBlocksKeepTheirBytesThroughEveryResize) {
  constexpr uint64_t kMB = uint64_t(1) << 20;
  struct Step {
    uint64_t size;
    bool zero;
  };
  const Step steps[] = {{100 * 1024, true}, {9 * kMB, true},  {9 * kMB + 4097, false}, {40 * kMB, true},
                        {3 * kMB, false},    {20 * kMB, true}, {8 * kMB - 1, true},     {33 * kMB + 5, true}};
  auto expected = [](uint64_t at) { return static_cast<uint8_t>(at * 2654435761u >> 24 | 1); };
  const uint64_t stride = 4093;  // a prime, so that the samples fall all over the pages

  Block b(plat::kGmemMoveable | plat::kGmemZeroInit, 16);
  ASSERT_NE(b.handle, nullptr);
  uint64_t filled = 0;  // the bytes that hold the pattern
  for (const Step& step : steps) {
    SCOPED_TRACE(step.size);
    plat::GlobalHandle h = plat::GlobReAlloc(b.handle, step.size, plat::kGmemMoveable | (step.zero ? plat::kGmemZeroInit : 0));
    ASSERT_NE(h, nullptr);
    b.handle = h;
    ASSERT_EQ(plat::GlobSize(h), step.size);
    auto* p = static_cast<uint8_t*>(plat::GlobLock(h));
    ASSERT_NE(p, nullptr);
    const uint64_t kept = std::min(filled, step.size);
    size_t wrong = 0;
    for (uint64_t at = 0; at < kept; at += stride) wrong += p[at] != expected(at);
    if (step.zero) {
      for (uint64_t at = kept; at < step.size; at += stride) wrong += p[at] != 0;
    }
    if (kept > 0) wrong += p[kept - 1] != expected(kept - 1);
    if (step.zero && step.size > kept) wrong += p[step.size - 1] != 0;
    EXPECT_EQ(wrong, 0u);
    // The whole block is written, to its last byte, and holds the pattern from now on.
    for (uint64_t at = 0; at < step.size; ++at) p[at] = expected(at);
    filled = step.size;
    plat::GlobUnlock(h);
  }
  plat::GlobalHandle discarded = plat::GlobReAlloc(b.handle, 0, plat::kGmemMoveable);
  ASSERT_EQ(discarded, b.handle);
  plat::GlobalHandle again = plat::GlobReAlloc(b.handle, 12 * kMB, plat::kGmemMoveable | plat::kGmemZeroInit);
  ASSERT_NE(again, nullptr);
  auto* p = static_cast<uint8_t*>(plat::GlobLock(again));
  ASSERT_NE(p, nullptr);
  size_t nonZero = 0;
  for (uint64_t at = 0; at < 12 * kMB; at += stride) nonZero += p[at] != 0;
  EXPECT_EQ(nonZero, 0u);
  plat::GlobUnlock(again);

  // A fresh large block, zero-filled or not, can be written to its end.
  for (uint32_t flags : {plat::kGmemMoveable | plat::kGmemZeroInit, plat::kGmemMoveable}) {
    Block fresh(flags, 10 * kMB + 1);
    auto* q = static_cast<uint8_t*>(plat::GlobLock(fresh.handle));
    ASSERT_NE(q, nullptr);
    if (flags & plat::kGmemZeroInit) {
      EXPECT_EQ(q[10 * kMB], 0);
    }
    q[0] = 1;
    q[10 * kMB] = 2;
    plat::GlobUnlock(fresh.handle);
  }
}

TEST(PlatformGlobalMemory, HandlesThatAreNoBlocksAnswerInvalid) {
  plat::GlobalHandle freed = plat::GlobAlloc(plat::kGmemMoveable, 16);
  ASSERT_NE(freed, nullptr);
  EXPECT_EQ(plat::GlobFree(freed), nullptr);
  for (plat::GlobalHandle h : {freed, static_cast<plat::GlobalHandle>(nullptr)}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(plat::GlobFlags(h), plat::kGmemInvalidHandle);
    EXPECT_EQ(plat::GlobSize(h), 0u);
    EXPECT_EQ(plat::GlobLock(h), nullptr);
    EXPECT_FALSE(plat::GlobUnlock(h));
    EXPECT_EQ(plat::GlobReAlloc(h, 32, plat::kGmemMoveable | plat::kGmemZeroInit), nullptr);
    EXPECT_EQ(plat::GlobFree(h), h);  // not freed: the handle comes back (null for null)
  }
}

TEST(PlatformGlobalMemory, EmptyMovableBlocksAreDiscarded) {
  // A movable block of no bytes exists but holds no memory: it cannot be locked until it grows.
  constexpr uint32_t kDiscarded = 0x4000;
  Block b(plat::kGmemMoveable | plat::kGmemZeroInit, 0);
  ASSERT_NE(b.handle, nullptr);
  EXPECT_EQ(plat::GlobSize(b.handle), 0u);
  EXPECT_EQ(plat::GlobFlags(b.handle), kDiscarded);
  EXPECT_EQ(plat::GlobLock(b.handle), nullptr);

  plat::GlobalHandle grown = plat::GlobReAlloc(b.handle, 16, plat::kGmemMoveable | plat::kGmemZeroInit);
  ASSERT_EQ(grown, b.handle);
  EXPECT_EQ(plat::GlobFlags(grown), 0u);
  auto* p = static_cast<uint8_t*>(plat::GlobLock(grown));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0);
  plat::GlobUnlock(grown);

  // Shrinking a movable block to nothing discards it again; the handle stays valid.
  EXPECT_EQ(plat::GlobReAlloc(grown, 0, plat::kGmemMoveable), grown);
  EXPECT_EQ(plat::GlobSize(grown), 0u);
  EXPECT_EQ(plat::GlobFlags(grown), kDiscarded);
  EXPECT_EQ(plat::GlobLock(grown), nullptr);
}

// ---- memory regions ---------------------------------------------------------------------------------

// Four pages in a row: read-write, read-only, inaccessible, read-write.
class PageRow {
 public:
  PageRow() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + page_, page_, PAGE_READONLY, &old);
    VirtualProtect(base_ + 2 * page_, page_, PAGE_NOACCESS, &old);
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    if (base_ != nullptr) {
      mprotect(base_ + page_, page_, PROT_READ);
      mprotect(base_ + 2 * page_, page_, PROT_NONE);
    }
#endif
  }
  ~PageRow() {
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, 4 * page_);
#endif
  }
  uint8_t* Page(int i) const { return base_ + i * page_; }
  size_t PageSize() const { return page_; }

 private:
  uint8_t* base_ = nullptr;
  size_t page_ = 0;
};

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(PlatformMemoryQuery, RegionsStartAtThePageAndEndWhereTheAccessChanges) {
  PageRow row;
  ASSERT_NE(row.Page(0), nullptr);
  const size_t page = row.PageSize();
  struct Case {
    int page;
    size_t offset;
    uint32_t protect;
  } cases[] = {
      {0, 0, plat::kPageReadWrite},
      {0, 100, plat::kPageReadWrite},
      {1, page - 1, plat::kPageReadOnly},
      {2, 1, plat::kPageNoAccess},
      {3, 8, plat::kPageReadWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    plat::MemoryRegion region;
    ASSERT_TRUE(plat::QueryMemoryRegion(Address(row.Page(c.page) + c.offset), region));
    EXPECT_EQ(region.state, plat::kMemCommit);
    EXPECT_EQ(region.protect, c.protect);
    // The region runs from the page of the address (or before it) to exactly the next change of access.
    EXPECT_LE(region.base, Address(row.Page(c.page)));
    if (c.page < 3) {
      EXPECT_EQ(region.base + region.size, Address(row.Page(c.page + 1)));
    }
  }
}

TEST(PlatformMemoryQuery, ReleasedMemoryIsNotCommitted) {
  uintptr_t gone;
  {
    PageRow row;
    ASSERT_NE(row.Page(0), nullptr);
    gone = Address(row.Page(1));
  }
  plat::MemoryRegion region;
  if (plat::QueryMemoryRegion(gone, region)) {
    EXPECT_NE(region.state, plat::kMemCommit);
  } else {
    EXPECT_EQ(region.state, 0u);
  }
}

// ---- integers ---------------------------------------------------------------------------------------

TEST(PlatformMulDiv, RoundsHalfAwayFromZeroAndAnswersMinusOneOnErrors) {
  struct Case {
    int32_t number, numerator, denominator, expected;
  } cases[] = {
      {5, 3, 2, 8},       {-5, 3, 2, -8},    {5, -3, 2, -8},     {-5, -3, 2, 8},     {5, 3, -2, -8},
      {3, 1, 2, 2},       {-3, 1, 2, -2},    {1, 1, 3, 0},       {2, 1, 3, 1},       {-2, 1, 3, -1},
      {1440, 96, 72, 1920}, {7, 0, 5, 0},    {0, -7, 5, 0},      {1, 1, 0, -1},      {0, 0, 0, -1},
      {INT32_MAX, 2, 2, INT32_MAX},          {INT32_MAX, 2, 1, -1},                  {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {-INT32_MAX, 1, 1, -INT32_MAX},        {65536, 65536, 2, -1},                  {65536, 32768, 1, -1},
      {INT32_MIN, 1, 2, -1073741824},        {INT32_MIN, 1, 1, -1},                  {INT32_MIN, -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " * " << c.numerator << " / " << c.denominator);
    EXPECT_EQ(plat::MulDiv(c.number, c.numerator, c.denominator), c.expected);
#ifdef _WIN32
    EXPECT_EQ(::MulDiv(c.number, c.numerator, c.denominator), c.expected);
#endif
  }
}

TEST(PlatformSystemInfo, TheSystemIsOfTheNtPlatform) {
  uint32_t id = 0;
  ASSERT_TRUE(plat::OsPlatformId(id));
  EXPECT_EQ(id, plat::kPlatformWin32Nt);
}

// ---- the string resource ----------------------------------------------------------------------------

TEST(PlatformStringResource, StringOneIsTheGeneratorText) {
  char buffer[64];
  ASSERT_EQ(plat::LoadModuleString(nullptr, 1, buffer, sizeof buffer), 21);
  EXPECT_STREQ(buffer, "DU_DOR32 19.0.542.500");
  EXPECT_EQ(plat::LoadModuleString(nullptr, 1, buffer, 9), 8);
  EXPECT_STREQ(buffer, "DU_DOR32");
  EXPECT_EQ(plat::LoadModuleString(nullptr, 2, buffer, sizeof buffer), 0);
}

// ---- files ------------------------------------------------------------------------------------------

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in a process of its own, several at once: the name is this process's own.
    std::u16string unique;
    for (uint32_t v = ProcessTag(); v != 0; v >>= 4) unique.push_back(u"0123456789abcdef"[v & 15]);
    dir_ = std::filesystem::temp_directory_path() /
           std::filesystem::path(u"rtffilter-platform-\u00e4\u20ac-" + unique + u"-" +
                                 std::u16string(1, u'0' + Counter()++));
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(std::filesystem::create_directory(dir_));
    file_ = dir_ / std::filesystem::path(u"t\u00e9xt.rtf");
    std::ofstream(file_, std::ios::binary) << "0123456789";
  }
  void TearDown() override {
    CloseFile();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  static uint32_t ProcessTag() {
#ifdef _WIN32
    return static_cast<uint32_t>(GetCurrentProcessId()) | 0x10000000u;
#else
    return static_cast<uint32_t>(getpid()) | 0x10000000u;
#endif
  }
  static bool Exists(const std::u16string& path) { return plat::IsExistingRegularFile(path.data(), path.size()); }

  plat::FileHandle OpenFile() {
#ifdef _WIN32
    handle_ = CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle_ == INVALID_HANDLE_VALUE ? plat::InvalidFileHandle() : handle_;
#else
    fd_ = open(file_.c_str(), O_RDWR);
    return RtfFileFromDescriptor(fd_);
#endif
  }
  void CloseFile() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
#endif
  }

  std::filesystem::path dir_, file_;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

TEST_F(PlatformFiles, ReadWriteAndCutAtTheCurrentPosition) {
  plat::FileHandle f = OpenFile();
  ASSERT_NE(f, plat::InvalidFileHandle());
  char bytes[16] = {};
  uint32_t done = 0;
  ASSERT_TRUE(plat::FileRead(f, bytes, 4, done));
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(std::string(bytes, 4), "0123");
  uint64_t position = 0, size = 0;
  ASSERT_TRUE(plat::FileTell(f, position));
  ASSERT_TRUE(plat::FileSize(f, size));
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(size, 10u);

  ASSERT_TRUE(plat::FileWrite(f, "ab", 2, done));
  EXPECT_EQ(done, 2u);
  ASSERT_TRUE(plat::FileSetEnd(f));
  ASSERT_TRUE(plat::FileSize(f, size));
  EXPECT_EQ(size, 6u);
  ASSERT_TRUE(plat::FileRead(f, bytes, 8, done));  // at the end: nothing more, no error
  EXPECT_EQ(done, 0u);
  CloseFile();

  std::ifstream in(file_, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "0123ab");
}

TEST_F(PlatformFiles, OnlyExistingRegularFilesExist) {
  std::u16string file = file_.u16string();
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(Exists(dir_.u16string()));
  EXPECT_FALSE(Exists((dir_ / "missing.rtf").u16string()));
  EXPECT_FALSE(Exists(file + u'\0' + u"x"));  // a zero inside the path names nothing
  EXPECT_FALSE(plat::IsExistingRegularFile(file.data(), 0));
}

// ---- host windows -----------------------------------------------------------------------------------

TEST(PlatformHostWindow, NoWindowIsNoHostWindow) {
  EXPECT_FALSE(plat::IsHostWindow(nullptr));
  EXPECT_FALSE(plat::IsHostWindow(reinterpret_cast<plat::WindowHandle>(uintptr_t(0x7654320))));
}

// ---- Windows only -----------------------------------------------------------------------------------
#ifdef _WIN32

LRESULT CALLBACK AnsweringWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 0x800) return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(PlatformWin32, RealWindowsAnswerTheirMessages) {
  WNDCLASSA type{};
  type.lpfnWndProc = AnsweringWindowProc;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = "rtffilter-platform-test";
  RegisterClassA(&type);
  HWND window = CreateWindowA(type.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  if (window == nullptr) GTEST_SKIP() << "no window can be made here (no display)";
  EXPECT_TRUE(plat::IsHostWindow(window));
  EXPECT_EQ(plat::SendHostMessage(window, 0x800, 40, 2), 42);
  DestroyWindow(window);
  EXPECT_FALSE(plat::IsHostWindow(window));
}

// Bodies for the fault translation.
int32_t Returns7(void*) { return 7; }
int32_t CatchesItsOwnThrow(void*) {
  try {
    throw 11;
  } catch (int v) {
    return v;
  }
}
int32_t ReadsNull(void* p) { return *static_cast<volatile int32_t*>(p); }
int32_t WritesNoAccessPage(void* p) {
  *static_cast<volatile int32_t*>(p) = 1;
  return 0;
}
int32_t DividesByZero(void* p) {
  volatile int32_t zero = *static_cast<int32_t*>(p);
  return 100 / zero;
}
int32_t RaisesASoftwareException(void*) {
  RaiseException(0xE0424242, 0, 0, nullptr);
  return 0;
}
int32_t RaisesANoncontinuableException(void*) {
  RaiseException(0xE0424243, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}
int32_t FaultsInsideACatchBlock(void* p) {
  try {
    throw 1;
  } catch (...) {
    return *static_cast<volatile int32_t*>(p);
  }
}
struct FaultsWhenDestroyed {
  volatile int32_t* p;
  ~FaultsWhenDestroyed() { *p = 1; }
};
int32_t FaultsWhileUnwinding(void* p) {
  try {
    FaultsWhenDestroyed d{static_cast<volatile int32_t*>(p)};
    throw 2;
  } catch (...) {
    return 3;
  }
}
int32_t NestsACall(void* p) { return 100 + plat::RunWithFaultTranslation(ReadsNull, p); }

// A page that faults on every access, for the duration of a test.
struct NoAccessPage {
  NoAccessPage() : p(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS)) {}
  ~NoAccessPage() { VirtualFree(p, 0, MEM_RELEASE); }
  void* p;
};

bool CxxExceptionsStillWork() {
  try {
    throw std::string("after");
  } catch (const std::string& s) {
    return s == "after" && std::uncaught_exceptions() == 0;
  }
}

TEST(PlatformWin32Faults, HardwareAndSystemExceptionsEndTheBodyWithNine) {
  NoAccessPage page;
  int32_t zero = 0;
  struct Case {
    const char* name;
    int32_t (*body)(void*);
    void* argument;
    int32_t expected;
  } cases[] = {
      {"a body that returns", Returns7, nullptr, 7},
      {"a C++ exception caught inside", CatchesItsOwnThrow, nullptr, 11},
      {"a read of null", ReadsNull, nullptr, 9},
      {"a write to a no-access page", WritesNoAccessPage, page.p, 9},
      {"an integer division by zero", DividesByZero, &zero, 9},
      {"a software exception", RaisesASoftwareException, nullptr, 9},
      {"a noncontinuable software exception", RaisesANoncontinuableException, nullptr, 9},
      {"a fault inside a catch block", FaultsInsideACatchBlock, page.p, 9},
      {"a fault in a destructor while a C++ exception unwinds", FaultsWhileUnwinding, page.p, 9},
      {"a nested call that faults", NestsACall, nullptr, 109},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::RunWithFaultTranslation(c.body, c.argument), c.expected);
    // The thread's C++ exception state is as before: nothing caught, nothing in flight.
    EXPECT_EQ(std::uncaught_exceptions(), 0);
    EXPECT_EQ(std::current_exception(), nullptr);
    EXPECT_TRUE(CxxExceptionsStillWork());
  }
}

__attribute__((noinline)) int32_t Recurse(volatile int32_t* depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(*depth);
  frame[sizeof frame - 1] = 0;
  *depth = *depth + 1;
  if (*depth > 0) return Recurse(depth) + frame[0] + frame[sizeof frame - 1];
  return 0;
}
int32_t OverflowsTheStack(void*) {
  volatile int32_t depth = 0;
  return Recurse(&depth);
}

DWORD WINAPI OverflowTwice(void* answers) {
  // Give the system room to report the overflow, as Windows does with its guard region: a guard
  // page 64 KB above the end of the stack (Wine places its only guard at the very end, too late
  // to run a handler; on Windows that memory is not committed and the call simply fails).
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(&info, &info, sizeof info);
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  DWORD old;
  VirtualProtect(static_cast<char*>(info.AllocationBase) + 64 * 1024, 4096, PAGE_READWRITE | PAGE_GUARD, &old);

  auto* results = static_cast<int32_t*>(answers);
  results[0] = plat::RunWithFaultTranslation(OverflowsTheStack, nullptr);
  results[1] = plat::RunWithFaultTranslation(OverflowsTheStack, nullptr);  // the guard page is back
  results[2] = plat::RunWithFaultTranslation(Returns7, nullptr);
  results[3] = CxxExceptionsStillWork() ? 1 : 0;
  return 0;
}

TEST(PlatformWin32Faults, AStackOverflowGivesNineAndCanHappenAgain) {
  int32_t results[4] = {-1, -1, -1, -1};
  HANDLE thread = CreateThread(nullptr, 1 << 20, OverflowTwice, results, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(results[0], 9);
  EXPECT_EQ(results[1], 9);
  EXPECT_EQ(results[2], 7);
  EXPECT_EQ(results[3], 1);
}

// The call frame of the entry points over the Win32 back end: COM is balanced whatever happens.
TEST(PlatformWin32Frame, AFaultingCallBalancesComAndAnswersNine) {
  NoAccessPage page;
  // An in/out record the caller cannot even read: the import faults on it, the frame answers 9.
  int16_t result = VA_Vovuri(nullptr, RTF_INVALID_FILE_HANDLE, "{\\rtf1 x}", static_cast<ImportIoRec*>(page.p),
                             nullptr, 0);
  EXPECT_EQ(result, RTF_INTERNAL);
  // COM is not left initialised on the thread: initialising it now is the first time.
  HRESULT hr = CoInitialize(nullptr);
  EXPECT_EQ(hr, S_OK);
  if (SUCCEEDED(hr)) CoUninitialize();
}

DWORD WINAPI ImportOnAMultithreadedApartment(void* answers) {
  auto* results = static_cast<int32_t*>(answers);
  results[0] = static_cast<int32_t>(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  ImportIoRec io{};
  io.version = RTF_HOST_FORMAT_VERSION;
  results[1] = VA_Vovuri(nullptr, RTF_INVALID_FILE_HANDLE, "{\\rtf1 x}", &io, nullptr, 0);
  if (io.output != nullptr) GlobalFree(io.output);
  // Still the caller's apartment: joining it again answers S_FALSE, not a change of mode.
  results[2] = static_cast<int32_t>(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  if (SUCCEEDED(results[2])) CoUninitialize();
  if (SUCCEEDED(results[0])) CoUninitialize();
  return 0;
}

TEST(PlatformWin32Frame, AThreadInAnotherApartmentStillGetsItsCall) {
  int32_t results[3] = {-1, -1, -1};
  HANDLE thread = CreateThread(nullptr, 0, ImportOnAMultithreadedApartment, results, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(results[0], S_OK);
  EXPECT_EQ(results[1], RTF_SUCCESS);
  EXPECT_EQ(results[2], S_FALSE);
}

#endif  // _WIN32

}  // namespace
