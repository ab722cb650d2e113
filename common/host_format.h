// Constants of the host document format shared by both directions.
#pragma once
#include <cstdint>

constexpr uint32_t kHostFormatVersion = 1800;
constexpr uint32_t kHostDocHeaderSize = 14;
