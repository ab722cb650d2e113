// A program that links the filter statically has no library load event; this stands in for it, so
// such a program finds the private heap and the load-time facts as a host of the library does.
#include "common/process.h"

namespace {
__attribute__((constructor)) void AttachOnStart() { FilterProcessAttach(nullptr); }
}  // namespace
