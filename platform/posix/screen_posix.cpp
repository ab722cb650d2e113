// Screen facts on POSIX: a 96 x 96 screen with black window text unless a test says otherwise.
#include <atomic>

#include "platform/screen.h"

namespace plat {
namespace {
std::atomic<bool> gScreenAvailable{true};
std::atomic<uint32_t> gDpiX{96}, gDpiY{96};
std::atomic<uint32_t> gWindowText{0x000000};
}  // namespace

bool ScreenResolution(uint32_t& horizontal, uint32_t& vertical) {
  if (!gScreenAvailable) return false;
  horizontal = gDpiX;
  vertical = gDpiY;
  return true;
}

uint32_t WindowTextColor() { return gWindowText; }

void SetScreenResolutionForTests(bool available, uint32_t horizontal, uint32_t vertical) {
  gScreenAvailable = available;
  gDpiX = horizontal;
  gDpiY = vertical;
}

void SetWindowTextColorForTests(uint32_t color) { gWindowText = color; }

}  // namespace plat
