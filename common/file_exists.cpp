#include "common/file_exists.h"

#include "platform/files.h"

bool FileExists(FWString path) noexcept {
  if (path.empty()) return false;
  try {
    return plat::IsExistingRegularFile(path.data(), path.size());
  } catch (...) {
    return false;
  }
}
