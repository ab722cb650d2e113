// The private heap and the allocator through which every container of the system allocates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

constexpr uint32_t kHeapZeroMemory = 0x8;

// The out-of-memory exception of the system.
class FilterBadAlloc : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

bool CreateFilterHeap(size_t initialSize);
void DestroyFilterHeap();
bool FilterHeapExists();
// Null when the memory cannot be had; never throws.
void* FilterTryAlloc(size_t size, uint32_t heapFlags);
// Throws FilterBadAlloc when the memory cannot be had.
void* FilterAlloc(size_t size, uint32_t heapFlags);
void FilterFree(void* pointer);

template <class T>
struct FilterAllocator {
  using value_type = T;
  FilterAllocator() noexcept = default;
  template <class U>
  FilterAllocator(const FilterAllocator<U>&) noexcept {}
  // The containers construct (value-initialise) every element they hand out, so their storage
  // needs no zero-fill of its own: zeroing a reserved 64K-character block text or a grown run list
  // on every allocation cost the import more than a tenth of its time.
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw FilterBadAlloc();
    return static_cast<T*>(FilterAlloc(n * sizeof(T), 0));
  }
  void deallocate(T* p, size_t) noexcept { FilterFree(p); }
  template <class U>
  bool operator==(const FilterAllocator<U>&) const noexcept { return true; }
};

template <class T>
using FVector = std::vector<T, FilterAllocator<T>>;
using FString = std::basic_string<char, std::char_traits<char>, FilterAllocator<char>>;
using FWString = std::basic_string<char16_t, std::char_traits<char16_t>, FilterAllocator<char16_t>>;

// Objects with behaviour that live on the private heap, zero-filled before construction.
template <class T, class... Args>
T* FilterNew(Args&&... args) {
  void* memory = FilterAlloc(sizeof(T), kHeapZeroMemory);
  try {
    return new (memory) T(static_cast<Args&&>(args)...);
  } catch (...) {
    FilterFree(memory);
    throw;
  }
}

template <class T>
void FilterDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  FilterFree(object);
}
