// Queries of the process's memory regions, for the checks of host-supplied pointers.
#pragma once
#include <cstdint>

namespace plat {

constexpr uint32_t kMemCommit = 0x1000;
constexpr uint32_t kMemFree = 0x10000;

// Protection values in the Windows encoding (PAGE_*).
constexpr uint32_t kPageNoAccess = 0x01;
constexpr uint32_t kPageReadOnly = 0x02;
constexpr uint32_t kPageReadWrite = 0x04;
constexpr uint32_t kPageExecute = 0x10;
constexpr uint32_t kPageExecuteRead = 0x20;
constexpr uint32_t kPageExecuteReadWrite = 0x40;
constexpr uint32_t kPageGuard = 0x100;

struct MemoryRegion {
  uintptr_t base;   // first byte of the region
  uint64_t size;    // bytes from base to the region's end
  uint32_t state;   // kMemCommit, or another value for memory that is not there
  uint32_t protect; // PAGE_* bits
};

// Describes the region holding address. False (and a cleared region) when it cannot be asked.
bool QueryMemoryRegion(uintptr_t address, MemoryRegion& region);

}  // namespace plat
