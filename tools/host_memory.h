// The program's side of global memory and file handles, as a host holds them.
#pragma once
#include <cstddef>
#include <cstring>

#include "rtffilter/rtffilter.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// The handle still belongs to the descriptor: close the descriptor, never the handle as well.
inline RtfFileHandle HostFileHandle(int fd) { return reinterpret_cast<RtfFileHandle>(_get_osfhandle(fd)); }
// Both platforms define the same names, so code using blocks needs no platform test of its own.
#define HOST_GLOBAL_ALLOC(flags, size) GlobalAlloc(flags, size)
#define HOST_GLOBAL_LOCK GlobalLock
#define HOST_GLOBAL_UNLOCK GlobalUnlock
#define HOST_GLOBAL_SIZE GlobalSize
#define HOST_GLOBAL_FREE GlobalFree
#else
inline RtfFileHandle HostFileHandle(int fd) { return RtfFileFromDescriptor(fd); }
#define HOST_GLOBAL_ALLOC(flags, size) RtfGlobalAlloc(flags, size)
#define HOST_GLOBAL_LOCK RtfGlobalLock
#define HOST_GLOBAL_UNLOCK RtfGlobalUnlock
#define HOST_GLOBAL_SIZE RtfGlobalSize
#define HOST_GLOBAL_FREE RtfGlobalFree
#endif

// One global block that the host owns, locked while held.
class HostBlock {
 public:
  HostBlock() = default;
  HostBlock(const void* bytes, size_t size) {
    handle_ = HOST_GLOBAL_ALLOC(0x0002, size);
    // A failed allocation leaves the object empty, and a size of zero has nothing to copy. The
    // lock lasts only for the copy, so data_ stays null.
    if (handle_ != nullptr && size != 0) {
      void* p = HOST_GLOBAL_LOCK(handle_);
      std::memcpy(p, bytes, size);
      HOST_GLOBAL_UNLOCK(handle_);
    }
  }
  // A block of size bytes whose contents the caller fills.
  explicit HostBlock(size_t size) { handle_ = HOST_GLOBAL_ALLOC(0x0002, size); }
  // Takes over the handle, which the caller must not free afterwards. A null handle gives an empty
  // block.
  static HostBlock Adopt(RtfGlobalHandle handle) {
    HostBlock b;
    b.handle_ = handle;
    return b;
  }
  // A lock taken by Data() moves along with the handle; clearing the source keeps its destructor
  // from unlocking and freeing the same block.
  HostBlock(HostBlock&& other) noexcept : handle_(other.handle_), data_(other.data_) {
    other.handle_ = nullptr;
    other.data_ = nullptr;
  }
  HostBlock& operator=(HostBlock&& other) noexcept {
    // Without this test a self-move would free the block and then keep nothing.
    if (this != &other) {
      Free();
      handle_ = other.handle_;
      data_ = other.data_;
      other.handle_ = nullptr;
      other.data_ = nullptr;
    }
    return *this;
  }
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  ~HostBlock() { Free(); }
  RtfGlobalHandle Handle() const { return handle_; }
  const unsigned char* Data() {
    // Locks on first use and keeps that one lock until Free(), so repeated calls return the same
    // pointer. It is valid only as long as this object holds the block.
    if (data_ == nullptr && handle_ != nullptr) data_ = static_cast<unsigned char*>(HOST_GLOBAL_LOCK(handle_));
    return data_;
  }
  size_t Size() const { return handle_ == nullptr ? 0 : static_cast<size_t>(HOST_GLOBAL_SIZE(handle_)); }

 private:
  void Free() {
    if (handle_ == nullptr) return;
    // Matches the single lock taken in Data(); a block that was never read through it has none to
    // undo.
    if (data_ != nullptr) HOST_GLOBAL_UNLOCK(handle_);
    HOST_GLOBAL_FREE(handle_);
    handle_ = nullptr;
    data_ = nullptr;
  }

  RtfGlobalHandle handle_ = nullptr;
  // Non-null exactly while a lock from Data() is outstanding.
  unsigned char* data_ = nullptr;
};
