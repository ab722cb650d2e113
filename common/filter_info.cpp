// GetFilterInfo: the interface version and the filter's fixed capabilities.
#include <cstring>

#include "common/little_endian.h"
#include "common/pointer_checks.h"
#include "rtffilter/rtffilter.h"

extern "C" RTFFILTER_API void GetFilterInfo(FilterInfoRec* info) {
  if (IsBadReadRange(info, 4)) return;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(info);
  uint32_t size = LoadU32(bytes);
  // The caller's first four bytes give the room it has, and the same field takes back the size
  // actually filled: 60 comes back as 56, while 20 stays 20 and the copy ends after the field at
  // offset 18.
  if (size >= 56) size = 56;
  if (size < 4) return;
  if (IsBadWriteRange(info, size)) return;
  uint8_t record[56] = {};
  StoreU32(record + 0, size);
  StoreU32(record + 4, RTF_HOST_FORMAT_VERSION);
  StoreU32(record + 8, RTF_HOST_FORMAT_VERSION);
  StoreU32(record + 12, 1);
  StoreU16(record + 16, 4);
  StoreU16(record + 18, 0);
  StoreU16(record + 20, 31);
  StoreU16(record + 22, 32);
  StoreU16(record + 24, 300);
  std::memcpy(bytes, record, size);
}
