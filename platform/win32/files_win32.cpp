// Files on Windows: the host's own handles; transfers retry until done or failed.
#include <windows.h>

#include <atomic>

#include "platform/files.h"

namespace plat {
namespace {
// Wraps the Win32 calls on open handles: position, size, transfers and setting the end of the
// file. FileRead and FileWrite loop over partial transfers and keep the running count in the
// caller's variable, so it also tells how far a failed call came. IsExistingRegularFile takes a
// path instead and counts its system queries in this process-wide atomic, which ExistenceQueries
// reads.
std::atomic<uint64_t> existenceQueries{0};
}  // namespace

// Moving by zero from the current position reports that position without changing it.
bool FileTell(FileHandle file, uint64_t& position) {
  LARGE_INTEGER zero{}, at{};
  if (!::SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return false;
  position = static_cast<uint64_t>(at.QuadPart);
  return true;
}

bool FileSize(FileHandle file, uint64_t& size) {
  LARGE_INTEGER bytes{};
  if (!::GetFileSizeEx(file, &bytes)) return false;
  size = static_cast<uint64_t>(bytes.QuadPart);
  return true;
}

// End of file is a success with read below count: asking for 100 bytes when 60 are left returns
// true with read at 60.
bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t& read) {
  read = 0;
  auto* at = static_cast<unsigned char*>(buffer);
  while (read < count) {
    DWORD got = 0;
    if (!::ReadFile(file, at + read, count - read, &got, nullptr)) return false;
    if (got == 0) break;  // end of file
    read += got;
  }
  return true;
}

bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  auto* at = static_cast<const unsigned char*>(buffer);
  while (written < count) {
    DWORD put = 0;
    if (!::WriteFile(file, at + written, count - written, &put, nullptr)) return false;
    if (put == 0) return false;  // the target takes nothing more
    written += put;
  }
  return true;
}

bool FileSetEnd(FileHandle file) { return ::SetEndOfFile(file) != FALSE; }

bool IsExistingRegularFile(const char16_t* path, size_t length) {
  if (path == nullptr || length == 0 || length >= 32768) return false;  // 32767 units is the longest path
  // UTF-16 is what the wide call takes; only the terminating zero has to be added.
  HANDLE heap = ::GetProcessHeap();
  auto* wide = static_cast<wchar_t*>(::HeapAlloc(heap, 0, (length + 1) * sizeof(wchar_t)));
  if (wide == nullptr) return false;
  // A zero inside the path would end it early for the system, so such a path answers false without
  // a query.
  bool embeddedZero = false;
  for (size_t i = 0; i < length; ++i) {
    if (path[i] == 0) embeddedZero = true;
    wide[i] = static_cast<wchar_t>(path[i]);
  }
  wide[length] = 0;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (!embeddedZero) {
    existenceQueries.fetch_add(1, std::memory_order_relaxed);
    attributes = ::GetFileAttributesW(wide);
  }
  ::HeapFree(heap, 0, wide);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

uint64_t ExistenceQueries() { return existenceQueries.load(std::memory_order_relaxed); }

}  // namespace plat
