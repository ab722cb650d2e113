// Memory regions on POSIX, read from /proc/self/maps. Adjacent mappings with the same access
// form one region, as the pages of one allocation do on Windows; a gap is a free region.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/memory_query.h"

namespace plat {
namespace {

uint32_t ProtectionOf(const char* perms) {
  bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
  if (!r && !w && !x) return kPageNoAccess;
  if (x) return w ? kPageExecuteReadWrite : (r ? kPageExecuteRead : kPageExecute);
  return w ? kPageReadWrite : kPageReadOnly;
}

bool ParseHex(const char*& p, const char* end, uintptr_t& value) {
  value = 0;
  const char* start = p;
  while (p < end) {
    char c = *p;
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else break;
    value = value * 16 + d;
    ++p;
  }
  return p > start;
}

// Streams the map file line by line through a fixed buffer; calls visit(start, end, protect)
// until it answers false.
template <class Visit>
bool ForEachMapping(Visit visit) {
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[8192];
  size_t start = 0;   // first unread byte of the buffer
  size_t filled = 0;  // bytes in the buffer
  bool more = true;
  bool going = true;
  bool skipping = false;  // inside a line longer than the buffer (a very long path): nothing we need
  while (going) {
    size_t lineEnd = start;
    while (lineEnd < filled && buffer[lineEnd] != '\n') ++lineEnd;
    if (lineEnd == filled && more) {
      // No whole line left: move the partial one to the front and read on.
      if (start > 0) {
        std::memmove(buffer, buffer + start, filled - start);
        filled -= start;
        start = 0;
      }
      if (filled == sizeof buffer) {
        filled = 0;
        skipping = true;
        continue;
      }
      ssize_t n = ::read(fd, buffer + filled, sizeof buffer - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) more = false;
      else filled += static_cast<size_t>(n);
      continue;
    }
    if (lineEnd == start && lineEnd == filled) break;  // everything read
    if (skipping) {
      skipping = false;
      start = lineEnd < filled ? lineEnd + 1 : filled;
      continue;
    }
    const char* p = buffer + start;
    const char* end = buffer + lineEnd;
    uintptr_t first = 0, stop = 0;
    if (ParseHex(p, end, first) && p < end && *p == '-' && ParseHex(++p, end, stop) && p + 4 < end && *p == ' ') {
      going = visit(first, stop, ProtectionOf(p + 1));
    }
    start = lineEnd < filled ? lineEnd + 1 : filled;
  }
  ::close(fd);
  return true;
}

}  // namespace

bool QueryMemoryRegion(uintptr_t address, MemoryRegion& region) {
  region = MemoryRegion{};
  bool found = false;
  uintptr_t freeStart = 0;  // end of the last mapping below the address
  uintptr_t freeEnd = ~uintptr_t(0);
  bool ok = ForEachMapping([&](uintptr_t start, uintptr_t stop, uint32_t protect) {
    if (found) {
      if (start == region.base + region.size && protect == region.protect) {
        region.size = stop - region.base;
        return true;
      }
      return false;
    }
    if (address >= start && address < stop) {
      found = true;
      region.base = start;
      region.size = stop - start;
      region.state = kMemCommit;
      region.protect = protect;
      return true;
    }
    if (stop <= address) {
      freeStart = stop;
      return true;
    }
    freeEnd = start;  // first mapping above the address
    return false;
  });
  if (!ok) return false;
  if (!found) {
    region.base = freeStart;
    region.size = freeEnd - freeStart;
    region.state = kMemFree;
    region.protect = kPageNoAccess;
  }
  return true;
}

}  // namespace plat
