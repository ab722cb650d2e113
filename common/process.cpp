/*
 * Sets the module handle, the private heap and the NT answer in that order at attach; a failed
 * heap leaves the NT answer false, and detach destroys only the heap.
 */
#include "common/process.h"

#include "common/heap.h"
#include "platform/system_info.h"

namespace {
plat::ModuleHandle gModule = nullptr;
bool gIsNt = false;

bool ReadIsNt() {
  uint32_t platformId = 0;
  return plat::OsPlatformId(platformId) && platformId == plat::kPlatformWin32Nt;
}
}  // namespace

bool FilterProcessAttach(plat::ModuleHandle module) {
  gModule = module;
  if (!CreateFilterHeap(1)) return false;
  gIsNt = ReadIsNt();
  return true;
}

void FilterProcessDetach() { DestroyFilterHeap(); }

plat::ModuleHandle FilterModuleHandle() { return gModule; }
bool FilterIsNt() { return gIsNt; }
