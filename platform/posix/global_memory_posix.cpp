// Global memory blocks on POSIX. Handles are opaque numbers looked up in a registry of live
// blocks, so a stale or made-up handle answers "invalid" instead of touching memory.
// As on Windows, a movable block of no bytes is "discarded": it holds no memory, cannot be
// locked and answers kGmemDiscarded in its flags until a reallocation gives it bytes again.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/fault_injection.h"
#include "platform/global_memory.h"

namespace plat {
namespace {

constexpr uint32_t kGmemDiscarded = 0x4000;

struct Block {
  unsigned char* data;  // null while discarded
  uint64_t size;
  uint32_t lockCount;
  uint64_t mapped;  // the bytes of the block's own mapping (see MapsOwnPages); 0 for the C heap
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<uintptr_t, Block> blocks;
  uintptr_t nextId = 0x10000;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: blocks may outlive static destruction
  return *registry;
}

Block* Find(Registry& r, GlobalHandle handle) {
  auto it = r.blocks.find(reinterpret_cast<uintptr_t>(handle));
  return it == r.blocks.end() ? nullptr : &it->second;
}

// Large blocks (a long document's import output, an export's RTF) are mappings of their own, in
// whole huge pages that the kernel is asked to back as such: the block is written front to back
// once, and a first touch of every 4 KB page costs a fault, which on a virtual machine is a
// good part of the import's time. Lengths are whole huge pages, which also lets the kernel place
// the mapping on a huge-page boundary and lets the block grow within its last page without a call.
// Sanitizer builds keep every block in the C heap, where the sanitizer watches its bounds.
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kMapsOwnPages = true;
#else
constexpr bool kMapsOwnPages = false;
#endif
constexpr uint64_t kHugePage = uint64_t(2) << 20;
constexpr uint64_t kMappedBlockMin = uint64_t(8) << 20;

bool MapsOwnPages(uint64_t size) { return kMapsOwnPages && size >= kMappedBlockMin; }
uint64_t MappedLength(uint64_t size) { return (size + kHugePage - 1) & ~(kHugePage - 1); }

// A fresh mapping of MappedLength(size) zero bytes, or null.
unsigned char* MapPages(uint64_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const size_t length = static_cast<size_t>(MappedLength(size));
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  madvise(p, length, MADV_HUGEPAGE);  // only advice: a kernel without huge pages gives small ones
  return static_cast<unsigned char*>(p);
#else
  (void)size;
  return nullptr;
#endif
}

void UnmapPages(unsigned char* data, uint64_t mapped) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (data != nullptr) munmap(data, static_cast<size_t>(mapped));
#else
  (void)data;
  (void)mapped;
#endif
}

// The mapping of mapped bytes at data resized to hold size bytes, its bytes kept (moved by the
// kernel's page tables, not copied); null, with the old mapping as it was, when it cannot be.
unsigned char* RemapPages(unsigned char* data, uint64_t mapped, uint64_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  void* p = mremap(data, static_cast<size_t>(mapped), static_cast<size_t>(MappedLength(size)), MREMAP_MAYMOVE);
  return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
#else
  (void)data;
  (void)mapped;
  (void)size;
  return nullptr;
#endif
}

void FreeBytes(const Block& b) {
  if (b.mapped != 0) {
    UnmapPages(b.data, b.mapped);
  } else {
    std::free(b.data);
  }
}

unsigned char* AllocBytes(uint64_t size, bool zero, uint64_t& mapped) {
  mapped = 0;
  if (size > (uint64_t(1) << 40) || !AllocationAllowed(size)) return nullptr;
  if (MapsOwnPages(size)) {
    unsigned char* data = MapPages(size);
    if (data != nullptr) mapped = MappedLength(size);
    return data;
  }
  size_t n = size == 0 ? 1 : static_cast<size_t>(size);
  return static_cast<unsigned char*>(zero ? std::calloc(1, n) : std::malloc(n));
}

// Resizes b's bytes to size (not 0), keeping what fits; false, with b as it was, when there is no
// memory. Bytes beyond the old size are left as they come.
bool ResizeBytes(Block& b, uint64_t size) {
  if (b.mapped != 0 && !MapsOwnPages(size)) {
    // Shrunk below the size of mapped blocks: back into the C heap, so that a small block does not
    // hold a huge page. Should the heap have no room, the mapping shrinks instead.
    if (unsigned char* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)))) {
      std::memcpy(data, b.data, static_cast<size_t>(size));
      UnmapPages(b.data, b.mapped);
      b.data = data;
      b.mapped = 0;
      return true;
    }
  }
  if (b.mapped != 0) {
    if (MappedLength(size) == b.mapped) return true;
    unsigned char* data = RemapPages(b.data, b.mapped, size);
    if (data == nullptr) return false;
    b.data = data;
    b.mapped = MappedLength(size);
    return true;
  }
  if (MapsOwnPages(size)) {
    // Grown past the size of the C heap's blocks: copied once into a mapping of its own.
    unsigned char* data = MapPages(size);
    if (data != nullptr) {
      if (b.data != nullptr) std::memcpy(data, b.data, static_cast<size_t>(b.size < size ? b.size : size));
      std::free(b.data);
      b.data = data;
      b.mapped = MappedLength(size);
      return true;
    }
  }
  // realloc keeps the bytes and grows the block in place where it can, so that a block grown step
  // by step is not copied whole at every step; on failure the old block stays.
  unsigned char* data = static_cast<unsigned char*>(std::realloc(b.data, static_cast<size_t>(size)));
  if (data == nullptr) return false;
  b.data = data;
  return true;
}

}  // namespace

GlobalHandle GlobAlloc(uint32_t flags, uint64_t size) {
  unsigned char* data = nullptr;
  uint64_t mapped = 0;
  if (size != 0 || !(flags & kGmemMoveable)) {
    data = AllocBytes(size, (flags & kGmemZeroInit) != 0, mapped);
    if (data == nullptr) return nullptr;
  }
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  uintptr_t id = r.nextId;
  r.nextId += 0x10;
  r.blocks.emplace(id, Block{data, size, 0, mapped});
  return reinterpret_cast<GlobalHandle>(id);
}

GlobalHandle GlobReAlloc(GlobalHandle handle, uint64_t size, uint32_t flags) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* b = Find(r, handle);
  if (b == nullptr) return nullptr;
  if (size == 0) {
    // Only an unlocked movable reallocation may discard a block.
    if (!(flags & kGmemMoveable) || b->lockCount != 0) return nullptr;
    FreeBytes(*b);
    b->data = nullptr;
    b->size = 0;
    b->mapped = 0;
    return handle;
  }
  if (size > (uint64_t(1) << 40) || !AllocationAllowed(size)) return nullptr;
  const uint64_t keep = size < b->size ? size : b->size;
  if (!ResizeBytes(*b, size)) return nullptr;
  if (size > keep && (flags & kGmemZeroInit)) std::memset(b->data + keep, 0, static_cast<size_t>(size - keep));
  b->size = size;
  return handle;
}

void* GlobLock(GlobalHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* b = Find(r, handle);
  if (b == nullptr || b->data == nullptr) return nullptr;
  if (b->lockCount < 0xFF) ++b->lockCount;
  return b->data;
}

bool GlobUnlock(GlobalHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* b = Find(r, handle);
  if (b == nullptr || b->lockCount == 0) return false;
  --b->lockCount;
  return b->lockCount != 0;
}

uint64_t GlobSize(GlobalHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* b = Find(r, handle);
  return b == nullptr ? 0 : b->size;
}

uint32_t GlobFlags(GlobalHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* b = Find(r, handle);
  if (b == nullptr) return kGmemInvalidHandle;
  return b->lockCount | (b->data == nullptr ? kGmemDiscarded : 0);
}

GlobalHandle GlobFree(GlobalHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.blocks.find(reinterpret_cast<uintptr_t>(handle));
  if (it == r.blocks.end()) return handle;
  FreeBytes(it->second);
  r.blocks.erase(it);
  return nullptr;
}

size_t GlobLiveBlocks() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.blocks.size();
}

}  // namespace plat
