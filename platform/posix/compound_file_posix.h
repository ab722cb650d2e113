// Our own compound files (OLE 2 structured storage) for the POSIX back end: a tree of storages and
// streams read from the bytes of a compound file, and written back as one.
#pragma once
#include <cstdint>

#include "common/heap.h"

namespace plat::cfb {

struct Entry {
  static constexpr uint8_t kStorage = 1;
  static constexpr uint8_t kStream = 2;
  static constexpr uint8_t kRoot = 5;

  FWString name;
  uint8_t type = kStream;
  uint8_t classId[16] = {};
  FVector<uint8_t> data;           // a stream's bytes
  FVector<uint32_t> children;      // indexes into the file's entries, for storages and the root
};

// Entry 0 is the root storage.
class CompoundFile {
 public:
  CompoundFile();
  // Reads a compound file; false when the bytes are not one (nothing is read past size).
  bool Read(const uint8_t* bytes, uint64_t size);
  // The whole file as bytes: version 3, 512-byte sectors, small streams in the mini stream.
  FVector<uint8_t> Write() const;

  Entry& Root() { return entries_[0]; }
  const Entry& At(uint32_t index) const { return entries_[index]; }
  // A new child of the storage at parent; any child of that name is replaced.
  Entry& AddStream(uint32_t parent, const char16_t* name, const uint8_t* bytes, uint64_t size);
  // The index of parent's child of that name, or -1.
  int64_t Find(uint32_t parent, const char16_t* name) const;
  size_t Count() const { return entries_.size(); }

 private:
  FVector<Entry> entries_;
};

// Compound files begin with these eight bytes.
bool HasSignature(const uint8_t* bytes, uint64_t size);

}  // namespace plat::cfb
