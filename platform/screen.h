// Screen resolution and system colours.
#pragma once
#include <cstdint>

namespace plat {

// Pixels per logical inch of the screen; false when the screen cannot be asked.
bool ScreenResolution(uint32_t& horizontal, uint32_t& vertical);
// The system colour of window text, 0x00BBGGRR.
uint32_t WindowTextColor();

// Tests set what the POSIX back end answers (the Win32 back end ignores them).
void SetScreenResolutionForTests(bool available, uint32_t horizontal, uint32_t vertical);
void SetWindowTextColorForTests(uint32_t color);

}  // namespace plat
