// One dense z-order over the shapes of a run of text blocks and the fixed-position objects.
#pragma once
#include <cstdint>

#include "common/heap.h"

class CFBuffer;

namespace z_order {

// Pointers to the z values (i32, little-endian) of the fixed-position records that have one.
FVector<uint8_t*> CollectFixedZValues(FVector<CFBuffer>& records);

}  // namespace z_order
