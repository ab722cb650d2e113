#include "common/file_exists.h"

#include "platform/files.h"

namespace {

bool IsSeparator(char16_t ch) { return ch == u'\\' || ch == u'/'; }

bool IsAsciiLetter(char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }

// Paths whose lookup may reach past this machine: two separators first (UNC, and the device forms
// that begin "\\?\" and "\\.\", which can name UNC paths too), the system's own namespace "\??\",
// and a URL (a scheme of two characters or more and ":"; one letter and ":" is a drive). Blanks before
// them are passed over, as the system may drop them.
bool NamesAnotherMachine(const FWString& path) {
  size_t i = 0;
  while (i < path.size() && path[i] == u' ') ++i;
  const size_t n = path.size() - i;
  const char16_t* p = path.data() + i;
  if (n >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) return true;
  if (n >= 4 && IsSeparator(p[0]) && p[1] == u'?' && p[2] == u'?' && IsSeparator(p[3])) return true;
  if (n == 0 || !IsAsciiLetter(p[0])) return false;
  size_t k = 1;
  while (k < n && (IsAsciiLetter(p[k]) || (p[k] >= u'0' && p[k] <= u'9') || p[k] == u'+' || p[k] == u'-' ||
                   p[k] == u'.'))
    ++k;
  return k >= 2 && k < n && p[k] == u':';
}

}  // namespace

bool FileExists(FWString path) noexcept {
  if (path.empty() || NamesAnotherMachine(path)) return false;
  try {
    return plat::IsExistingRegularFile(path.data(), path.size());
  } catch (...) {
    return false;
  }
}
