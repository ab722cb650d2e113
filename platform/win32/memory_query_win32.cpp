// Memory regions on Windows: VirtualQuery, whose region starts at the page of the address.
#include <windows.h>

#include "platform/memory_query.h"

namespace plat {

bool QueryMemoryRegion(uintptr_t address, MemoryRegion& region) {
  region = MemoryRegion{};
  MEMORY_BASIC_INFORMATION info{};
  if (::VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) != sizeof info) return false;
  region.base = reinterpret_cast<uintptr_t>(info.BaseAddress);
  region.size = info.RegionSize;
  region.state = info.State;
  // Reserved and free regions carry no protection of their own; they are not readable either way.
  region.protect = info.State == MEM_COMMIT ? info.Protect : kPageNoAccess;
  return true;
}

}  // namespace plat
