// Operating-system facts on POSIX: the filter behaves as on the NT platform (wide upper-casing).
#include "platform/system_info.h"

namespace plat {

bool OsPlatformId(uint32_t& platformId) {
  platformId = kPlatformWin32Nt;
  return true;
}

}  // namespace plat
