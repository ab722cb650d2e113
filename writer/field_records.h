// The field records of a packed text block as the writer reads them: each record is a 14-byte head
// (u16 field id, u8 type, three zero bytes, u32 value, u32 data length) followed by its data. The
// records of a block stand back to back in its field part; a record is only handed out once its
// data lie wholly inside that part.
#pragma once
#include <cstdint>

#include "common/heap.h"

#include "hostdoc/field_types.h"

// The record types (fieldrd::HostFieldType) are the reader's, as it writes the records. Kinds above
// the last one have no meaning of their own.
constexpr uint32_t kHighestFieldType = uint32_t(fieldrd::HostFieldType::PageCount);

struct ExportFieldRec {
  static constexpr uint32_t kHeadSize = 14;
  const uint8_t* record = nullptr;  // the head; null: no record
  uint16_t id = 0;
  uint8_t type = 0;
  uint32_t value = 0;
  uint32_t length = 0;  // bytes of data
  const uint8_t* data = nullptr;

  explicit operator bool() const { return record != nullptr; }
  // The data as UTF-16 units (the data are unaligned, so they are copied); an odd last byte is left out.
  FWString Units() const;
};

// Walks the records of a field part of the given byte length and count. Next answers false at the
// end, and also where a record would reach past the part (the rest is not read).
class FieldRecordWalker {
 public:
  FieldRecordWalker(const uint8_t* part, uint32_t length, uint32_t count)
      : at_(part), end_(part == nullptr ? nullptr : part + length), left_(part == nullptr ? 0 : count) {}
  bool Next(ExportFieldRec& record);

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  uint32_t left_;
};
