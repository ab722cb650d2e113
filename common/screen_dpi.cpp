/*
 * Sets default values first and overwrites them only if the screen query succeeds.
 */
#include "common/screen_dpi.h"

#include "platform/screen.h"

void GetScreenDpi(ScreenDpi& dpi) {
  dpi.horizontal = 96;
  dpi.vertical = 96;
  uint32_t x = 0, y = 0;
  if (plat::ScreenResolution(x, y)) {
    dpi.horizontal = x;
    dpi.vertical = y;
  }
}
