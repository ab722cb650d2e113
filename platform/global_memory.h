// Movable global memory blocks: the currency in which documents travel between host and filter.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace plat {

constexpr uint32_t kGmemMoveable = 0x0002;
constexpr uint32_t kGmemZeroInit = 0x0040;
constexpr uint32_t kGmemInvalidHandle = 0x8000;

// Null when the block cannot be made. Zero-filled with kGmemZeroInit.
GlobalHandle GlobAlloc(uint32_t flags, uint64_t size);
// The new handle, or null (the old block stays valid). Growth is zero-filled with kGmemZeroInit.
GlobalHandle GlobReAlloc(GlobalHandle block, uint64_t size, uint32_t flags);
// Null for an invalid handle.
void* GlobLock(GlobalHandle block);
// True while the block is still locked after this call.
bool GlobUnlock(GlobalHandle block);
// 0 for an invalid handle.
uint64_t GlobSize(GlobalHandle block);
// kGmemInvalidHandle for a handle that is not a live block; else the lock count in the low byte.
uint32_t GlobFlags(GlobalHandle block);
// Null when freed, the handle when it was not a live block.
GlobalHandle GlobFree(GlobalHandle block);
// The number of live blocks (POSIX back end; the Win32 one answers 0).
size_t GlobLiveBlocks();

}  // namespace plat
