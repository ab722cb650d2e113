// The module's string resource.
#pragma once
#include <cstddef>

#include "platform/types.h"

namespace plat {

// Copies string id into buffer (NUL-terminated, at most size - 1 bytes); returns its length, 0 when missing.
int LoadModuleString(ModuleHandle module, unsigned id, char* buffer, int size);

}  // namespace plat
