// Checks of host pointers: they must see where readable and writable memory really ends.
#include <gtest/gtest.h>

#include <cstring>

#include "common/pointer_checks.h"
#include "tests/support/guarded_memory.h"

namespace {

TEST(PointerChecks, RangesStopAtAnInaccessiblePage) {
  GuardedMemory m(64);
  EXPECT_FALSE(IsBadReadRange(m.Data(), 64));
  EXPECT_TRUE(IsBadReadRange(m.Data(), 65));
  EXPECT_FALSE(IsBadWriteRange(m.Data() + 63, 1));
  EXPECT_TRUE(IsBadWriteRange(m.Data() + 63, 2));
  // The size counts from the pointer, not from the block's start: 64 - 10 leaves 54 bytes, and at
  // offset 64 none are left.
  EXPECT_EQ(GetReadableSize(m.Data() + 10), 54u);
  EXPECT_EQ(GetReadableSize(m.Data() + 64), 0u);
  // An empty range touches no byte, so even null passes; one byte at null does not.
  EXPECT_FALSE(IsBadReadRange(nullptr, 0));
  EXPECT_TRUE(IsBadReadRange(nullptr, 1));
  m.MakeReadOnly();
  EXPECT_FALSE(IsBadReadRange(m.Data(), 64));
  EXPECT_TRUE(IsBadWriteRange(m.Data(), 1));
}

TEST(PointerChecks, SafeLengthsNeverCrossTheEdge) {
  EXPECT_EQ(SafeWcsLen(nullptr), -1);
  EXPECT_EQ(SafeStrLen(nullptr), -1);
  EXPECT_EQ(SafeWcsLen(u""), 0);
  EXPECT_EQ(SafeStrLen("abc"), 3);

  GuardedMemory m(8);
  std::memset(m.Data(), 'x', 8);
  // No terminator lies before the edge, so the answer is -1, as for null.
  EXPECT_EQ(SafeStrLen(reinterpret_cast<const char*>(m.Data())), -1);
  // A terminator in the very last readable byte must still be found.
  m.Data()[7] = 0;
  EXPECT_EQ(SafeStrLen(reinterpret_cast<const char*>(m.Data())), 7);
  std::memset(m.Data(), 'y', 8);
  // The 8 bytes make four char16_t units of 0x7979, none of them zero.
  EXPECT_EQ(SafeWcsLen(reinterpret_cast<const char16_t*>(m.Data())), -1);
}

}  // namespace
