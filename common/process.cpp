#include "common/process.h"

#include "common/heap.h"
#include "platform/system_info.h"

namespace {
plat::ModuleHandle gModule = nullptr;
bool gAttached = false;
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
  gAttached = true;
  return true;
}

void FilterProcessDetach() { DestroyFilterHeap(); }

plat::ModuleHandle FilterModuleHandle() { return gModule; }
// A program linked with the static library has no load event: it learns the answer on first use.
bool FilterIsNt() {
  if (gAttached) return gIsNt;
  static const bool isNt = ReadIsNt();
  return isNt;
}
