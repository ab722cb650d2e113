// Explicit little-endian loads and stores over byte spans; records are never cast over bytes.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

// On a little-endian machine the bytes are the value as it is kept in memory: one unaligned copy.
inline constexpr bool kNativeLittleEndian = std::endian::native == std::endian::little;

// Copying instead of casting the pointer lets p have any alignment; two bytes must be readable
// there. On other machines shifts put the value together: 0x34, 0x12 gives 0x1234.
inline uint16_t LoadU16(const uint8_t* p) {
  if constexpr (kNativeLittleEndian) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p) {
  if constexpr (kNativeLittleEndian) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // Each byte is widened to unsigned first: as an int, p[3] << 24 would reach the sign bit from
  // 0x80 up.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadU64(const uint8_t* p) { return uint64_t(LoadU32(p)) | (uint64_t(LoadU32(p + 4)) << 32); }
// The same 16 bits read as two's complement: 0xFFFF gives -1.
inline int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }

inline void StoreU16(uint8_t* p, uint16_t v) {
  if constexpr (kNativeLittleEndian) {
    std::memcpy(p, &v, 2);
    return;
  }
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  if constexpr (kNativeLittleEndian) {
    std::memcpy(p, &v, 4);
    return;
  }
  // The lowest byte goes first: 0x12345678 is stored as 0x78, 0x56, 0x34, 0x12.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64(uint8_t* p, uint64_t v) {
  StoreU32(p, static_cast<uint32_t>(v));
  StoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void StoreI16(uint8_t* p, int16_t v) { StoreU16(p, static_cast<uint16_t>(v)); }
inline void StoreI32(uint8_t* p, int32_t v) { StoreU32(p, static_cast<uint32_t>(v)); }

// A pointer takes eight bytes in a record whatever its size on the machine; where uintptr_t is
// narrower, the upper bytes are dropped on loading.
template <class T>
inline T* LoadPointer(const uint8_t* p) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(LoadU64(p)));
}
inline void StorePointer(uint8_t* p, const void* v) { StoreU64(p, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v))); }
