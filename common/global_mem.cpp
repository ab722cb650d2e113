/*
 * Keeps a block's handle, its locked address and its ownership flag in step. Attach and Alloc
 * release the held block through Free before taking a new one. Lock remembers the address, so
 * repeated calls take one platform lock and a single Unlock ends it.
 */
#include "common/global_mem.h"

#include "common/heap.h"
#include "platform/global_memory.h"

void CFGlobalMem::Attach(plat::GlobalHandle handle, bool owned) {
  Free();
  handle_ = handle;
  flags_ = owned ? 0 : kNotOwned;
}

uint64_t CFGlobalMem::Size() const { return handle_ == nullptr ? 0 : plat::GlobSize(handle_); }

uint8_t* CFGlobalMem::Lock() {
  if (handle_ != nullptr && locked_ == nullptr) {
    locked_ = static_cast<uint8_t*>(plat::GlobLock(handle_));
    if (locked_ == nullptr) throw FilterBadAlloc();
  }
  return locked_;
}

void CFGlobalMem::Unlock() {
  if (locked_ != nullptr && handle_ != nullptr) {
    plat::GlobUnlock(handle_);
    locked_ = nullptr;
  }
}

void CFGlobalMem::Free() {
  if (handle_ != nullptr) {
    Unlock();
    if (!(flags_ & kNotOwned)) plat::GlobFree(handle_);
  }
  handle_ = nullptr;
  locked_ = nullptr;
  flags_ = 0;
}

plat::GlobalHandle CFGlobalMem::Detach() {
  Unlock();
  plat::GlobalHandle h = handle_;
  handle_ = nullptr;
  flags_ = 0;
  return h;
}

void CFGlobalMem::Alloc(uint64_t size, uint32_t globalFlags) {
  Free();
  if (size == 0) return;
  handle_ = plat::GlobAlloc(globalFlags, size);
  if (handle_ == nullptr) throw FilterBadAlloc();
}

void CFGlobalMem::ReAlloc(uint64_t size, uint32_t globalFlags) {
  if (handle_ == nullptr) {
    Alloc(size, globalFlags);
    return;
  }
  // Resizing may change both handle and address, so the lock is dropped first and taken again on
  // the new handle. Pointers from an earlier Lock must not be used afterwards.
  bool wasLocked = locked_ != nullptr;
  Unlock();
  plat::GlobalHandle fresh = plat::GlobReAlloc(handle_, size, globalFlags);
  if (fresh == nullptr) throw FilterBadAlloc();
  handle_ = fresh;
  if (wasLocked) Lock();
}
