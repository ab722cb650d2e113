#pragma once
#include <cstdint>

// Pixels per logical inch, horizontal then vertical.
struct ScreenDpi {
  uint32_t horizontal;
  uint32_t vertical;
};

// 96 x 96 when the screen cannot be asked.
void GetScreenDpi(ScreenDpi& dpi);
