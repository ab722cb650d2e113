// FixedObjectRec: a page-anchored object of the host, carried through the import unchanged but for
// its z value. A head and D data bytes; an extension block of E bytes may end the data.
#pragma once
#include <cstdint>

#include "common/little_endian.h"
#include "reader/content/object_layout.h"

struct FixedObjectView {
  const uint8_t* bytes;  // at least the head
  uint64_t size;

  uint32_t ExtensionSize() const { return LoadU32(bytes + kFixedExtensionSizeOffset); }
  uint16_t Kind() const { return LoadU16(bytes + kFixedKindOffset); }
  uint32_t DataSize() const { return LoadU32(bytes + kFixedDataSizeOffset); }
  // The kinds a fixed-object list takes: the host's own and six of the shared ones.
  static bool AcceptsKind(uint16_t kind);
  // The offset of the z value in the record, or 0 when it has no extension (E below its minimum or
  // above D).
  uint64_t ZValueOffset() const;
};
