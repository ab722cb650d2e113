// The host-side services of the public header on POSIX: thin doors into the platform layer.
#include "rtffilter/rtffilter.h"
#include "platform/global_memory.h"

extern "C" {

// The block calls forward to the same plat functions that the object streams use, so one handle
// works on both sides. The file call only recasts a number.
RTFFILTER_API RtfGlobalHandle RtfGlobalAlloc(uint32_t flags, uint64_t size) { return plat::GlobAlloc(flags, size); }
RTFFILTER_API void* RtfGlobalLock(RtfGlobalHandle block) { return plat::GlobLock(block); }
RTFFILTER_API int RtfGlobalUnlock(RtfGlobalHandle block) { return plat::GlobUnlock(block) ? 1 : 0; }
RTFFILTER_API uint64_t RtfGlobalSize(RtfGlobalHandle block) { return plat::GlobSize(block); }
RTFFILTER_API uint32_t RtfGlobalFlags(RtfGlobalHandle block) { return plat::GlobFlags(block); }
RTFFILTER_API RtfGlobalHandle RtfGlobalFree(RtfGlobalHandle block) { return plat::GlobFree(block); }
RTFFILTER_API size_t RtfGlobalLiveBlocks(void) { return plat::GlobLiveBlocks(); }
RTFFILTER_API RtfFileHandle RtfFileFromDescriptor(int fd) {
  // The descriptor is widened to pointer size and its value becomes the handle: 3 gives pointer
  // value 3, 0 gives null.
  return reinterpret_cast<RtfFileHandle>(static_cast<intptr_t>(fd));
}

}  // extern "C"
