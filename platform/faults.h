// Hardware faults during a call. On Windows an access violation or a stack overflow inside
// body becomes result 9; on POSIX nothing may fault (every read is bounded), so body just runs.
#pragma once
#include <cstdint>

namespace plat {

// Runs body(argument) and returns its result, or 9 when a hardware fault ended it.
int32_t RunWithFaultTranslation(int32_t (*body)(void* argument), void* argument);

}  // namespace plat
