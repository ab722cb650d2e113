// Operating-system facts the filter reads once when it loads, and integer helpers of the system.
#pragma once
#include <cstdint>

namespace plat {

constexpr uint32_t kPlatformWin32Nt = 2;

// The platform identifier of the operating system; false when it cannot be read.
bool OsPlatformId(uint32_t& platformId);

// number * numerator / denominator in 64 bits, rounded half away from zero; -1 on a zero
// denominator or a result whose magnitude exceeds INT32_MAX (INT32_MIN too, as on Windows).
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

}  // namespace plat
