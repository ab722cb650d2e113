// Load and unload of the shared object on POSIX: the counterpart of process attach and detach.
#include "common/process.h"

namespace {

__attribute__((constructor)) void OnLoad() { FilterProcessAttach(nullptr); }
// The heap is left to the process on unload: objects of a host may still release buffers late.

}  // namespace
