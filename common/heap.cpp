/*
 * Serves allocations from one shared private heap, held in an atomic handle. The first allocation
 * creates the heap if CreateFilterHeap has not run yet. After DestroyFilterHeap a release does
 * nothing until a new heap exists.
 */
#include "common/heap.h"

#include <atomic>

#include "platform/heap.h"

namespace {
std::atomic<plat::HeapHandle> gHeap{nullptr};
}

bool CreateFilterHeap(size_t initialSize) {
  if (gHeap.load() != nullptr) return true;
  plat::HeapHandle heap = plat::HeapCreatePrivate(initialSize);
  if (heap == nullptr) return false;
  plat::HeapHandle expected = nullptr;
  // When two threads create a heap at once, the first handle stored wins. The other thread
  // destroys its own heap and still answers true.
  if (!gHeap.compare_exchange_strong(expected, heap)) plat::HeapDestroyPrivate(heap);
  return true;
}

void DestroyFilterHeap() {
  plat::HeapHandle heap = gHeap.exchange(nullptr);
  if (heap != nullptr) plat::HeapDestroyPrivate(heap);
}

bool FilterHeapExists() { return gHeap.load() != nullptr; }

void* FilterTryAlloc(size_t size, uint32_t heapFlags) {
  if (gHeap.load() == nullptr && !CreateFilterHeap(1)) return nullptr;
  try {
    return plat::HeapAllocate(gHeap.load(), heapFlags, size);
  } catch (...) {
    return nullptr;
  }
}

void* FilterAlloc(size_t size, uint32_t heapFlags) {
  void* p = FilterTryAlloc(size, heapFlags);
  if (p == nullptr) throw FilterBadAlloc();
  return p;
}

void FilterFree(void* pointer) {
  plat::HeapHandle heap = gHeap.load();
  if (pointer != nullptr && heap != nullptr) plat::HeapRelease(heap, pointer);
}
