// Whether a path names an existing file.
#pragma once
#include "common/heap.h"

// True when path names an existing regular file. Decided without opening the path: a path taken from a
// document may name a FIFO, which would block, or a device, which could act on being opened. Never throws.
bool FileExists(FWString path) noexcept;
