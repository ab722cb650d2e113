// Host windows on POSIX: a host registers a callback for a window handle; no callback, no window.
#include <mutex>
#include <unordered_map>

#include "rtffilter/rtffilter.h"
#include "platform/host_window.h"

namespace plat {
namespace {

// Keeps one process-wide table from window handle to callback and context, guarded by a single
// mutex. Registering fills it, and sending looks the window up and runs its callback on the
// sender's thread.
struct Entry {
  RtfHostWindowProc proc;
  void* context;
};

std::mutex& WindowMutex() {
  // Never deleted, so calls made during static destruction still find a live mutex.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::unordered_map<WindowHandle, Entry>& Windows() {
  static auto* w = new std::unordered_map<WindowHandle, Entry>;
  return *w;
}

}  // namespace

bool IsHostWindow(WindowHandle window) {
  if (window == nullptr) return false;
  std::lock_guard<std::mutex> lock(WindowMutex());
  return Windows().count(window) != 0;
}

intptr_t SendHostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Entry entry{};
  {
    std::lock_guard<std::mutex> lock(WindowMutex());
    auto it = Windows().find(window);
    if (it == Windows().end()) return 0;
    // Copied so the lock is released before the call; a callback can then register, unregister or
    // send without deadlocking on this non-recursive mutex.
    entry = it->second;
  }
  return entry.proc(window, message, wParam, lParam, entry.context);
}

}  // namespace plat

extern "C" RTFFILTER_API int RtfRegisterHostWindow(RtfWindowHandle window, RtfHostWindowProc proc, void* context) {
  if (window == nullptr || proc == nullptr) return 0;
  std::lock_guard<std::mutex> lock(plat::WindowMutex());
  // Registering a window again replaces its callback and context.
  plat::Windows()[window] = plat::Entry{proc, context};
  return 1;
}

extern "C" RTFFILTER_API void RtfUnregisterHostWindow(RtfWindowHandle window) {
  std::lock_guard<std::mutex> lock(plat::WindowMutex());
  plat::Windows().erase(window);
}
