// VA_Vovuri: the import entry point.
#include "common/call_frame.h"
#include "reader/import.h"
#include "rtffilter/rtffilter.h"

// Runs one import: RunCallFrame receives CFImport, its Import method and the caller's arguments,
// and whatever it returns becomes the 16-bit result of the exported call.
extern "C" RTFFILTER_API int16_t VA_Vovuri(RtfGlobalHandle rtfBlock, RtfFileHandle file, const char* text,
                                           ImportIoRec* io, HostOptionsRec* options, uint32_t flags) {
  return RunCallFrame<CFImport>(false, &CFImport::Import, static_cast<plat::GlobalHandle>(rtfBlock),
                                static_cast<plat::FileHandle>(file), text, static_cast<void*>(io),
                                static_cast<void*>(options), flags);
}
