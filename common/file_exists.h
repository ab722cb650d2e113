// Whether a path names an existing file.
#pragma once
#include "common/heap.h"

// True when path names an existing regular file. Decided without opening the path: a path taken from a
// document may name a FIFO, which would block, or a device, which could act on being opened. A path
// that names another machine (UNC, the system's device and namespace forms, a URL) counts as not there
// without asking the system, which would connect to that machine and offer it the user's credentials.
// Never throws.
bool FileExists(FWString path) noexcept;
