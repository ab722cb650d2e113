// The host's owner window on Windows: a real window, asked with the system's messages.
#include <windows.h>

#include "platform/host_window.h"

namespace plat {

bool IsHostWindow(WindowHandle window) { return window != nullptr && ::IsWindow(static_cast<HWND>(window)) != FALSE; }

intptr_t SendHostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return static_cast<intptr_t>(::SendMessageA(static_cast<HWND>(window), message, wParam, lParam));
}

}  // namespace plat
