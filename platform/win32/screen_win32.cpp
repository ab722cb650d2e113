// Screen facts on Windows: the screen device context and the system colours.
#include <windows.h>

#include "platform/screen.h"

namespace plat {

bool ScreenResolution(uint32_t& horizontal, uint32_t& vertical) {
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return false;
  horizontal = static_cast<uint32_t>(::GetDeviceCaps(screen, LOGPIXELSX));
  vertical = static_cast<uint32_t>(::GetDeviceCaps(screen, LOGPIXELSY));
  ::ReleaseDC(nullptr, screen);
  return true;
}

uint32_t WindowTextColor() { return static_cast<uint32_t>(::GetSysColor(COLOR_WINDOWTEXT)); }

// The system answers for itself here; tests that need other answers run on the POSIX back end.
void SetScreenResolutionForTests(bool, uint32_t, uint32_t) {}
void SetWindowTextColorForTests(uint32_t) {}

}  // namespace plat
