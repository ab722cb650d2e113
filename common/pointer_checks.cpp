/*
 * Decides whether memory can be used by querying the system's region records instead of touching
 * the pages. Range checks walk from one region to the next until the length is covered, while
 * string lengths query a region first and then scan only the units inside it. Both apply the same
 * read mask.
 */
#include "common/pointer_checks.h"

#include "platform/memory_query.h"

namespace {

constexpr uint32_t kReadMask = plat::kPageNoAccess | plat::kPageExecute | plat::kPageGuard;  // 0x111
// Includes the read mask, so a range accepted for writing is also readable.
constexpr uint32_t kWriteMask = kReadMask | plat::kPageReadOnly | plat::kPageExecuteRead;    // 0x133

bool IsBadRange(const void* pointer, uint64_t length, uint32_t mask) {
  if (length == 0) return false;
  if (pointer == nullptr) return true;
  uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
  uint64_t remaining = length;
  bool first = true;
  for (;;) {
    plat::MemoryRegion region;
    if (!plat::QueryMemoryRegion(at, region)) return true;
    if (region.state != plat::kMemCommit || (region.protect & mask) != 0) return true;
    uint64_t end = uint64_t(region.base) + region.size;
    // The first region counts only from the pointer, later ones in full. With a region at 0x1000
    // of size 0x1000, a pointer at 0x1F00 and length 0x300, 0x100 bytes are covered and the region
    // at 0x2000 must supply the other 0x200.
    uint64_t covered = first ? end - at : region.size;
    if (covered >= remaining) return false;
    remaining -= covered;
    at = static_cast<uintptr_t>(end);
    if (at == 0) return true;  // wrapped past the top of the address space
    first = false;
  }
}

// Units of width bytes before the first zero unit, bounded by the readable regions.
template <class Unit>
int32_t SafeLength(const Unit* text) {
  if (text == nullptr) return -1;
  const Unit* at = text;
  int64_t count = 0;
  for (;;) {
    uint64_t readable = GetReadableSize(at);
    uint64_t units = readable / sizeof(Unit);
    // Also reached when fewer bytes than one unit remain in the region.
    if (units == 0) return -1;
    for (uint64_t i = 0; i < units; ++i, ++count) {
      if (at[i] == 0) return count > INT32_MAX ? -1 : static_cast<int32_t>(count);
      // A length of exactly INT32_MAX can still be returned; a nonzero unit at that index gives
      // -1.
      if (count >= INT32_MAX) return -1;
    }
    at += units;
  }
}

}  // namespace

bool IsBadReadRange(const void* pointer, uint64_t length) { return IsBadRange(pointer, length, kReadMask); }
bool IsBadWriteRange(const void* pointer, uint64_t length) { return IsBadRange(pointer, length, kWriteMask); }

uint64_t GetReadableSize(const void* pointer) {
  plat::MemoryRegion region;
  uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
  if (pointer == nullptr || !plat::QueryMemoryRegion(at, region)) return 0;
  if (region.state != plat::kMemCommit || (region.protect & kReadMask) != 0) return 0;
  return uint64_t(region.base) + region.size - at;
}

int32_t SafeWcsLen(const char16_t* text) { return SafeLength(text); }
int32_t SafeStrLen(const char* text) { return SafeLength(text); }
