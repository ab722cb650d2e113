/*
 * Fills the caller's 48-byte header with defaults, zeroing it first.
 */
#include "hostdoc/doc_info_layout.h"

#include <cstring>

#include "common/little_endian.h"

void InitDocInfoHeader(uint8_t* h) {
  std::memset(h, 0, kDocInfoHeaderSize);
  StoreU16(h + 0, kDocInfoHeaderSize);
  // In twips, 12240 / 1440 = 8.5 inches wide.
  StoreU32(h + 4, 12240);
  StoreU32(h + 8, 15840);
  StoreI16(h + 12, 1800);
  StoreI16(h + 14, 1440);
  StoreI16(h + 16, 1800);
  StoreI16(h + 18, 1440);
  StoreU32(h + 20, 0x80000000u);
}
