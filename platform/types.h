// Handle types shared by the platform layer and the system code.
#pragma once
#include <cstdint>

namespace plat {

using GlobalHandle = void*;
using FileHandle = void*;
using WindowHandle = void*;
using ModuleHandle = void*;

inline FileHandle InvalidFileHandle() { return reinterpret_cast<FileHandle>(static_cast<intptr_t>(-1)); }

}  // namespace plat
