// The private heap: one per loaded filter; every allocation of the system comes from it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

using HeapHandle = void*;

constexpr uint32_t kHeapZeroMemory = 0x8;

// Creates a growable, serialised heap; null when it cannot be made.
HeapHandle HeapCreatePrivate(size_t initialSize);
void HeapDestroyPrivate(HeapHandle heap);
// Null when the memory is not there (never throws). kHeapZeroMemory zero-fills.
void* HeapAllocate(HeapHandle heap, uint32_t flags, size_t size);
void HeapRelease(HeapHandle heap, void* pointer);

}  // namespace plat
