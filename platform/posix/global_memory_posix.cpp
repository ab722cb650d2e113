// Global memory blocks on POSIX. Handles are opaque numbers looked up in a registry of live
// blocks, so a stale or made-up handle answers "invalid" instead of touching memory.
// As on Windows, a movable block of no bytes is "discarded": it holds no memory, cannot be
// locked and answers kGmemDiscarded in its flags until a reallocation gives it bytes again.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/fault_injection.h"
#include "platform/global_memory.h"

namespace plat {
namespace {

constexpr uint32_t kGmemDiscarded = 0x4000;

struct Block {
  unsigned char* data;  // null while discarded
  uint64_t size;
  uint32_t lockCount;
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

unsigned char* AllocBytes(uint64_t size, bool zero) {
  if (size > (uint64_t(1) << 40) || !AllocationAllowed(size)) return nullptr;
  size_t n = size == 0 ? 1 : static_cast<size_t>(size);
  return static_cast<unsigned char*>(zero ? std::calloc(1, n) : std::malloc(n));
}

}  // namespace

GlobalHandle GlobAlloc(uint32_t flags, uint64_t size) {
  unsigned char* data = nullptr;
  if (size != 0 || !(flags & kGmemMoveable)) {
    data = AllocBytes(size, (flags & kGmemZeroInit) != 0);
    if (data == nullptr) return nullptr;
  }
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  uintptr_t id = r.nextId;
  r.nextId += 0x10;
  r.blocks.emplace(id, Block{data, size, 0});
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
    std::free(b->data);
    b->data = nullptr;
    b->size = 0;
    return handle;
  }
  if (size > (uint64_t(1) << 40) || !AllocationAllowed(size)) return nullptr;
  // realloc keeps the bytes and grows the block in place where it can, so that a block grown step by
  // step (the export's memory output) is not copied whole at every step; on failure the old block stays.
  unsigned char* data = static_cast<unsigned char*>(std::realloc(b->data, static_cast<size_t>(size)));
  if (data == nullptr) return nullptr;
  uint64_t keep = size < b->size ? size : b->size;
  if (size > keep && (flags & kGmemZeroInit)) std::memset(data + keep, 0, static_cast<size_t>(size - keep));
  b->data = data;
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
  std::free(it->second.data);
  r.blocks.erase(it);
  return nullptr;
}

size_t GlobLiveBlocks() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.blocks.size();
}

}  // namespace plat
