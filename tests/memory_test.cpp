// The private heap's holders: CFBuffer's resize modes and sharing, CFGlobalMem's ownership.
#include <gtest/gtest.h>

#include <cstring>

#include "common/buffer.h"
#include "common/global_mem.h"
#include "platform/global_memory.h"

namespace {

// Checks that run the two holders through resizing, sharing and locking, then read back content,
// capacity, reference counts and lock counts. Fill gives a buffer a known byte pattern through the
// pointer Resize returns, and AllEqual later tells whether those bytes were kept, zeroed or
// replaced.
void Fill(CFBuffer& b, uint32_t n, uint8_t value) { std::memset(b.Resize(n), value, n); }

bool AllEqual(const uint8_t* p, uint32_t n, uint8_t value) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] != value) return false;
  return true;
}

TEST(Buffer, GrowsKeepingContentWithAZeroTail) {
  CFBuffer b;
  Fill(b, 10, 7);
  uint8_t* p = b.Resize(100);
  EXPECT_EQ(b.Length(), 100u);
  EXPECT_TRUE(AllEqual(p, 10, 7));
  EXPECT_TRUE(AllEqual(p + 10, 90, 0));
  // Size 0 lets go of the block itself: afterwards there is no data pointer and nothing left to
  // count references on.
  b.Resize(0);
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(b.Length(), 0u);
  EXPECT_EQ(b.GetRefCount(), 0u);
}

TEST(Buffer, ShrinkModes) {
  struct Case {
    uint32_t from, to, mode;
    uint32_t capacityAfter;
    bool keptContent;  // the first bytes still hold the old value
    uint32_t modeAfter;
  } cases[] = {
      {100, 40, CFBuffer::kZeroFill, 100, true, 1},               // in place, tail zeroed
      {100, 40, CFBuffer::kZeroFill | CFBuffer::kShrink, 40, true, 5},
      {100, 40, 12, 40, false, 12},                               // shrink and discard: fresh zero block
      {100, 40, 9, 100, false, 11},                               // zero-fill + discard behaves as clear
      {100, 150, 12, 150, false, 12},                             // past the capacity: fresh zero block
  };
  for (const Case& c : cases) {
    CFBuffer b;
    Fill(b, c.from, 0x5A);
    // SetSize takes the mode by reference and may change it, as when 9 comes back as 11, so it
    // gets a copy and the table keeps the requested value for the messages.
    uint32_t mode = c.mode;
    uint8_t* p = b.SetSize(c.to, mode);
    EXPECT_EQ(b.Length(), c.to);
    EXPECT_EQ(b.Capacity(), c.capacityAfter) << c.mode;
    EXPECT_EQ(mode, c.modeAfter) << c.mode;
    EXPECT_EQ(AllEqual(p, c.to, 0x5A), c.keptContent) << c.mode;
    if (!c.keptContent) {
      EXPECT_TRUE(AllEqual(p, c.to, 0)) << c.mode;
    }
  }
}

TEST(Buffer, LengthBetweenLengthAndCapacityLeavesContent) {
  CFBuffer b;
  Fill(b, 100, 3);
  b.Resize(50);  // in place: capacity stays 100
  b.Data()[0] = 9;
  // Mode 12 gives a fresh zero block when the length shrinks or passes the capacity. Going from 50
  // to 80 within 100 does neither, so the 9 written above must survive.
  uint32_t mode = 12;
  uint8_t* p = b.SetSize(80, mode);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(b.Capacity(), 100u);
}

TEST(Buffer, ResizingASharedBlockCopiesOnWrite) {
  CFBuffer a;
  Fill(a, 8, 1);
  CFBuffer b(a);
  EXPECT_EQ(a.GetRefCount(), 2u);
  // The resize moves b to a block of its own before the write, so a keeps its eight bytes of 1 and
  // drops to one reference.
  std::memset(b.Resize(16), 2, 16);
  EXPECT_EQ(a.GetRefCount(), 1u);
  EXPECT_EQ(a.Length(), 8u);
  EXPECT_TRUE(AllEqual(a.Data(), 8, 1));
  CFBuffer c;
  c = a;
  // Assigning a buffer to itself is the case under test.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wself-assign-overloaded"
#endif
  c = c;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  // The two holders are a and c; b left earlier, and the self-assignment must neither add nor lose
  // a reference.
  EXPECT_EQ(a.GetRefCount(), 2u);
}

TEST(Buffer, SizesThatWouldWrapAreOutOfMemory) {
  CFBuffer b;
  b.SetGrowth(0x100);
  // Rounded up to a multiple of 0x100, this size would be 0x100000000, one more than 32 bits can
  // hold.
  EXPECT_THROW(b.Resize(0xFFFFFFF0u), std::bad_alloc);
  EXPECT_EQ(b.Length(), 0u);
}

TEST(GlobalMem, NotOwnedBlocksSurviveTheHolder) {
  plat::GlobalHandle host = plat::GlobAlloc(plat::kGmemMoveable, 16);
  {
    CFGlobalMem holder;
    holder.Attach(host, false);
    uint8_t* p = holder.Lock();
    EXPECT_EQ(holder.Lock(), p);  // locked once
    // The low byte of the flags is the lock count, still 1 after two Lock calls.
    EXPECT_EQ(plat::GlobFlags(host) & 0xFF, 1u);
  }
  EXPECT_NE(plat::GlobFlags(host), plat::kGmemInvalidHandle);
  // The holder's destructor gave back its lock but left the block to the host.
  EXPECT_EQ(plat::GlobFlags(host) & 0xFF, 0u);
  EXPECT_EQ(plat::GlobFree(host), nullptr);
}

TEST(GlobalMem, ReAllocKeepsTheLockAndZeroFillsGrowth) {
  CFGlobalMem m;
  m.Alloc(4, plat::kGmemMoveable | plat::kGmemZeroInit);
  std::memset(m.Lock(), 0xEE, 4);
  m.ReAlloc(64, plat::kGmemMoveable | plat::kGmemZeroInit);
  // The block may move as it grows, so the pointer is asked for again instead of reusing the one
  // from Lock.
  ASSERT_NE(m.Locked(), nullptr);
  EXPECT_TRUE(AllEqual(m.Locked(), 4, 0xEE));
  EXPECT_TRUE(AllEqual(m.Locked() + 4, 60, 0));
  EXPECT_EQ(m.Size(), 64u);
  // Taken before Free, so that the handle can still be queried once the holder has released it.
  plat::GlobalHandle h = m.Handle();
  m.Free();
  EXPECT_EQ(plat::GlobFlags(h), plat::kGmemInvalidHandle);
}

}  // namespace
