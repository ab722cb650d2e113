// The document information of a host document (HostDocInfoRec) begins with a 48-byte header:
// page size, margins, background colour, and the byte counts of the title, the base path and the
// style and string blocks that follow it.
#pragma once
#include <cstdint>

constexpr uint32_t kDocInfoHeaderSize = 48;

// The header at its initial values: a Letter page with the default margins, no background.
void InitDocInfoHeader(uint8_t* header);
