// The holder of one global memory block: owned (freed with the holder) or not (the host's).
#pragma once
#include <cstdint>

#include "platform/types.h"

class CFGlobalMem {
 public:
  static constexpr uint32_t kNotOwned = 1;

  CFGlobalMem() = default;
  CFGlobalMem(const CFGlobalMem&) = delete;
  CFGlobalMem& operator=(const CFGlobalMem&) = delete;
  ~CFGlobalMem() { Free(); }

  // Holds a block that belongs to someone else; it is never freed by this holder.
  void Attach(plat::GlobalHandle handle, bool owned);
  void Alloc(uint64_t size, uint32_t globalFlags);
  void ReAlloc(uint64_t size, uint32_t globalFlags);
  uint8_t* Lock();
  void Unlock();
  void Free();
  // Gives the block up without freeing it (it now belongs to whoever takes the handle).
  plat::GlobalHandle Detach();

  plat::GlobalHandle Handle() const { return handle_; }
  uint8_t* Locked() const { return locked_; }
  uint64_t Size() const;

 private:
  plat::GlobalHandle handle_ = nullptr;
  uint8_t* locked_ = nullptr;
  uint32_t flags_ = 0;
};
