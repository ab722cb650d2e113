// Operating-system facts on Windows: the platform identifier from the version record.
#include <windows.h>

#include "platform/system_info.h"

namespace plat {

bool OsPlatformId(uint32_t& platformId) {
  // The extended record first (156 bytes), then the basic one (148 bytes) for systems that refuse it.
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  if (::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
    platformId = extended.dwPlatformId;
    return true;
  }
  OSVERSIONINFOA basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  if (::GetVersionExA(&basic)) {
    platformId = basic.dwPlatformId;
    return true;
  }
  return false;
}

static_assert(sizeof(OSVERSIONINFOEXA) == 156 && sizeof(OSVERSIONINFOA) == 148, "version records");

}  // namespace plat
