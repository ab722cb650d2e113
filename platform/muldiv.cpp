// MulDiv with the Windows result on every back end: 64-bit product, rounded half away from zero.
#include "platform/system_info.h"

namespace plat {

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t d = denominator;
  bool negative = (product < 0) != (d < 0);
  uint64_t p = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
  uint64_t q = d < 0 ? uint64_t(0) - uint64_t(d) : uint64_t(d);
  uint64_t result = (p + q / 2) / q;
  // Windows refuses a result of INT32_MIN too: the magnitude must fit 31 bits either way.
  if (result > uint64_t(INT32_MAX)) return -1;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(result)) : static_cast<int32_t>(result);
}

}  // namespace plat
