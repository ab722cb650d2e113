/*
 * Decides when COM must be closed again and turns the exception in flight into a result code.
 */
#include "common/call_frame.h"

#include "platform/com.h"

bool InitCom() {
  int32_t hr = plat::ComInitialize();
  // 1 is S_FALSE: COM was already initialised on this thread, but the call still needs its
  // matching uninitialise.
  return hr == 0 || hr == 1;
}

void UninitCom() { plat::ComUninitialize(); }

int32_t ResultOfCurrentException() noexcept {
  try {
    // Rethrows the current exception to sort it by type, so this must be called from inside a
    // handler.
    throw;
  } catch (const CFError& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return static_cast<int32_t>(FilterErrorCode::OutOfMemory);
  } catch (...) {
    return static_cast<int32_t>(FilterErrorCode::Internal);
  }
}
