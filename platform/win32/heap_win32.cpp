// The private heap on Windows: a growable heap of its own, serialised by the system.
#include <windows.h>

#include "platform/heap.h"

namespace plat {

HeapHandle HeapCreatePrivate(size_t initialSize) { return ::HeapCreate(0, initialSize, 0); }

void HeapDestroyPrivate(HeapHandle heap) {
  if (heap != nullptr) ::HeapDestroy(heap);
}

void* HeapAllocate(HeapHandle heap, uint32_t flags, size_t size) {
  if (heap == nullptr) return nullptr;
  // Only the zero-fill flag is passed on: HEAP_GENERATE_EXCEPTIONS would turn a failure into a raise.
  return ::HeapAlloc(heap, flags & HEAP_ZERO_MEMORY, size);
}

void HeapRelease(HeapHandle heap, void* pointer) {
  if (heap != nullptr && pointer != nullptr) ::HeapFree(heap, 0, pointer);
}

}  // namespace plat
