// The module's strings on POSIX: the one string the filter has, compiled in.
#include <cstring>

#include "platform/string_resource.h"

namespace plat {

int LoadModuleString(ModuleHandle, unsigned id, char* buffer, int size) {
  static const char kGenerator[] = "DU_DOR32 19.0.542.500";
  if (id != 1 || buffer == nullptr || size <= 0) return 0;
  int n = static_cast<int>(sizeof kGenerator - 1);
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, kGenerator, static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

}  // namespace plat
