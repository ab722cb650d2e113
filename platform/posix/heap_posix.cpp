// The private heap on POSIX: the C allocator, with the heap handle as a token of its existence.
#include <cstdlib>

#include "platform/fault_injection.h"
#include "platform/heap.h"

namespace plat {
namespace {
char gHeapToken;
}

HeapHandle HeapCreatePrivate(size_t) { return &gHeapToken; }

void HeapDestroyPrivate(HeapHandle) {}

void* HeapAllocate(HeapHandle heap, uint32_t flags, size_t size) {
  if (heap == nullptr) return nullptr;
  if (size == 0) size = 1;
  if (!AllocationAllowed(size)) return nullptr;
  return (flags & kHeapZeroMemory) ? std::calloc(1, size) : std::malloc(size);
}

void HeapRelease(HeapHandle heap, void* pointer) {
  if (heap != nullptr) std::free(pointer);
}

}  // namespace plat
