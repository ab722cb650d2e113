// COM for the calling thread, around one call.
#include <windows.h>
#include <objbase.h>

#include "platform/com.h"

namespace plat {

int32_t ComInitialize() { return static_cast<int32_t>(::CoInitialize(nullptr)); }

void ComUninitialize() { ::CoUninitialize(); }

}  // namespace plat
