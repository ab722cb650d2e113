// Global memory blocks on Windows: the system's own, which the host allocates, reads and frees too.
#include <windows.h>

#include "platform/global_memory.h"

namespace plat {

GlobalHandle GlobAlloc(uint32_t flags, uint64_t size) { return ::GlobalAlloc(flags, static_cast<SIZE_T>(size)); }

GlobalHandle GlobReAlloc(GlobalHandle block, uint64_t size, uint32_t flags) {
  return ::GlobalReAlloc(block, static_cast<SIZE_T>(size), flags);
}

void* GlobLock(GlobalHandle block) { return ::GlobalLock(block); }

bool GlobUnlock(GlobalHandle block) { return ::GlobalUnlock(block) != FALSE; }

uint64_t GlobSize(GlobalHandle block) { return ::GlobalSize(block); }

uint32_t GlobFlags(GlobalHandle block) { return ::GlobalFlags(block); }

GlobalHandle GlobFree(GlobalHandle block) { return ::GlobalFree(block); }

// The system keeps no count the filter could read; leak checks run on the POSIX back end.
size_t GlobLiveBlocks() { return 0; }

}  // namespace plat
