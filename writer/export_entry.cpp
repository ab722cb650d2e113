// QV_Export: the export entry point.
#include "rtffilter/rtffilter.h"

extern "C" RTFFILTER_API int16_t QV_Export(RtfGlobalHandle, RtfFileHandle, RtfGlobalHandle*, HostOptionsRec*,
                                           uint32_t*) {
  return 9;
}
