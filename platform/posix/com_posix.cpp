// COM has nothing to set up on POSIX; the answer S_OK keeps the call frame's bracket balanced.
#include "platform/com.h"

namespace plat {

int32_t ComInitialize() { return 0; }
void ComUninitialize() {}

}  // namespace plat
