// Memory whose end touches an inaccessible page, so that a read or write past it is caught:
// the pointer checks must see the edge, and nothing may cross it.
#pragma once
#include <cstddef>
#include <cstdint>

class GuardedMemory {
 public:
  // size bytes that end exactly where an inaccessible page begins.
  explicit GuardedMemory(size_t size);
  ~GuardedMemory();
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  void MakeReadOnly();

 private:
  uint8_t* base_ = nullptr;
  size_t mapped_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
