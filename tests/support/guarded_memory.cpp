/*
 * Maps whole pages plus one inaccessible page and places the buffer flush against that last page.
 */
#include "tests/support/guarded_memory.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
size_t PageSize() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}
}  // namespace

GuardedMemory::GuardedMemory(size_t size) : size_(size) {
  size_t page = PageSize();
  size_t pages = (size + page - 1) / page;
  // Size 0 still gets one usable page, and data_ then points at the inaccessible one.
  if (pages == 0) pages = 1;
  mapped_ = (pages + 1) * page;
#ifdef _WIN32
  base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, mapped_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  DWORD old;
  VirtualProtect(base_ + pages * page, page, PAGE_NOACCESS, &old);
#else
  void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  base_ = static_cast<uint8_t*>(p);
  mprotect(base_ + pages * page, page, PROT_NONE);
#endif
  // With 4096-byte pages, size 5000 takes two pages and starts at 8192 - 5000 = 3192, so the start
  // is usually unaligned.
  data_ = base_ + pages * page - size;
}

GuardedMemory::~GuardedMemory() {
#ifdef _WIN32
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, mapped_);
#endif
}

void GuardedMemory::MakeReadOnly() {
  size_t page = PageSize();
#ifdef _WIN32
  DWORD old;
  // Leaving out the last page keeps it inaccessible instead of readable.
  VirtualProtect(base_, mapped_ - page, PAGE_READONLY, &old);
#else
  mprotect(base_, mapped_ - page, PROT_READ);
#endif
}
