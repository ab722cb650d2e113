// The module's strings on Windows: the string table of the module's resources.
#include <windows.h>

#include "platform/string_resource.h"

namespace plat {
namespace {

// The module that holds this code: the DLL when the filter is loaded as one, the program when it is
// linked statically (the program then carries the resource itself).
HMODULE OwnModule() {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OwnModule), &module)) {
    return ::GetModuleHandleW(nullptr);
  }
  return module;
}

}  // namespace

int LoadModuleString(ModuleHandle module, unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  HMODULE from = module != nullptr ? static_cast<HMODULE>(module) : OwnModule();
  int n = ::LoadStringA(from, id, buffer, size);
  return n > 0 ? n : 0;
}

}  // namespace plat
