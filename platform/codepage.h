// Code pages: the system's ANSI code page and the conversions the system cannot do with its own tables.
#pragma once
#include <cstdint>

namespace plat {

// The system's ANSI code page (GetACP).
uint32_t AnsiCodePage();

}  // namespace plat
