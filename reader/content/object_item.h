// The data of an OLE object's host item: the 42-byte item header that names the host's item class,
// the compound file of the object, and its size in screen pixels.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "reader/content/object_layout.h"

constexpr uint32_t kOleObjectFlags = 0x4000;  // head flags of an OLE object's item

// out becomes the item data of a compound file of storageSize bytes.
void WriteOleObjectData(CFBuffer& out, const uint8_t* storage, uint32_t storageSize, uint32_t itemNumber,
                        int32_t pixelWidth, int32_t pixelHeight);
