// QV_Export: the export entry point.
#include "common/call_frame.h"
#include "rtffilter/rtffilter.h"
#include "writer/export.h"

// Result, options and byteCount all travel as void*, so the compiler cannot catch a swapped pair;
// their order here must match what CFExport::Export expects of its arguments.
extern "C" RTFFILTER_API int16_t QV_Export(RtfGlobalHandle document, RtfFileHandle file, RtfGlobalHandle* result,
                                           HostOptionsRec* options, uint32_t* byteCount) {
  return RunCallFrame<CFExport>(true, &CFExport::Export, static_cast<plat::GlobalHandle>(document),
                                static_cast<plat::FileHandle>(file), static_cast<void*>(result),
                                static_cast<void*>(options), static_cast<void*>(byteCount));
}
