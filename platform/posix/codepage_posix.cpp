// Code pages on POSIX.
#include "platform/codepage.h"

namespace plat {

// The filter was made for Western systems; 1252 is the ANSI code page it meets most.
uint32_t AnsiCodePage() { return 1252; }

}  // namespace plat
