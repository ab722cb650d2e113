// Files on POSIX: the handle carries the descriptor; transfers retry until done or failed.
#include <atomic>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace plat {
namespace {
// The handle is the descriptor's number cast to a pointer type, and must not be dereferenced.
int Descriptor(FileHandle file) { return static_cast<int>(reinterpret_cast<intptr_t>(file)); }
std::atomic<uint64_t> existenceQueries{0};
}  // namespace

bool FileTell(FileHandle file, uint64_t& position) {
  // Moving by 0 from the current place changes nothing and returns the position; a pipe cannot
  // seek and so fails.
  off_t at = ::lseek(Descriptor(file), 0, SEEK_CUR);
  if (at < 0) return false;
  position = static_cast<uint64_t>(at);
  return true;
}

bool FileSize(FileHandle file, uint64_t& size) {
  struct stat st;
  if (::fstat(Descriptor(file), &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Reaching the end of the file is a success with read below count, so callers must compare the
// two. On failure, read still tells how many bytes arrived.
bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t& read) {
  read = 0;
  auto* at = static_cast<unsigned char*>(buffer);
  while (read < count) {
    ssize_t n = ::read(Descriptor(file), at + read, count - read);
    if (n < 0) {
      // A signal interrupted the call before any byte was transferred, so it is simply repeated.
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    read += static_cast<uint32_t>(n);
  }
  return true;
}

bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  auto* at = static_cast<const unsigned char*>(buffer);
  while (written < count) {
    ssize_t n = ::write(Descriptor(file), at + written, count - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress without an error would otherwise keep the loop going forever.
    if (n == 0) return false;
    written += static_cast<uint32_t>(n);
  }
  return true;
}

// Cuts or extends the file to the current position, which itself does not move.
bool FileSetEnd(FileHandle file) {
  off_t at = ::lseek(Descriptor(file), 0, SEEK_CUR);
  return at >= 0 && ::ftruncate(Descriptor(file), at) == 0;
}

// Turns the UTF-16 path into UTF-8 for stat. An empty path is answered with false before it is
// counted.
bool IsExistingRegularFile(const char16_t* path, size_t length) {
  std::string utf8;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = path[i];
    // An embedded zero would end the C string early, and stat would test a different, shorter
    // path.
    if (c == 0) return false;
    if (c == u'\\') c = u'/';  // the host's separator
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. A lone surrogate stays as it is and takes the three-byte form below.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && path[i + 1] >= 0xDC00 && path[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9.
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  if (utf8.empty()) return false;
  existenceQueries.fetch_add(1, std::memory_order_relaxed);
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
  return ::stat(utf8.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint64_t ExistenceQueries() { return existenceQueries.load(std::memory_order_relaxed); }

}  // namespace plat
