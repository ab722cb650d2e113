// COM initialisation around one call.
#pragma once
#include <cstdint>

namespace plat {

// The HRESULT of initialising COM for this thread (0 S_OK, 1 S_FALSE, or a failure).
int32_t ComInitialize();
void ComUninitialize();

}  // namespace plat
