// The host's owner window, which answers queries when text frames are sized.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace plat {

bool IsHostWindow(WindowHandle window);
intptr_t SendHostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace plat
