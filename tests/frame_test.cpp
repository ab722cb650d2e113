// The call frame and GetFilterInfo: result mapping, zero-filled contexts, the capabilities record.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "common/call_frame.h"
#include "common/error.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/guarded_memory.h"

namespace {

// What the probe's Run throws, one value for each way a call can end.
enum class Throw { Nothing, Error10, OutOfMemory, Other, Int };

// The frame builds and destroys the probe itself, so the test never holds the object; what it
// observes is kept in static members that outlive it.
struct FrameProbe {
  explicit FrameProbe(Throw what) : what(what) {}
  ~FrameProbe() { ++destroyed; }
  void Run() {
    sawZeroedMember = untouched == 0;
    switch (what) {
      case Throw::Nothing: return;
      case Throw::Error10: throw CFError(FilterErrorCode::VersionMismatch);
      case Throw::OutOfMemory: throw FilterBadAlloc();
      case Throw::Other: throw std::runtime_error("unexpected");
      case Throw::Int: throw 7;
    }
  }
  Throw what;
  int untouched;  // not set by the constructor: the frame hands out zero-filled memory
  static inline int destroyed = 0;
  static inline bool sawZeroedMember = false;
};

// A CFError keeps its own code, running out of memory is 3, and anything else thrown, even an int,
// becomes 9. The count of 1 shows that the context is destroyed exactly once on each path.
TEST(CallFrame, MapsEveryOutcomeToItsCodeAndDestroysTheContext) {
  struct Case {
    Throw what;
    int16_t result;
  } cases[] = {{Throw::Nothing, 0}, {Throw::Error10, 10}, {Throw::OutOfMemory, 3}, {Throw::Other, 9}, {Throw::Int, 9}};
  for (const Case& c : cases) {
    FrameProbe::destroyed = 0;
    FrameProbe::sawZeroedMember = false;
    EXPECT_EQ(RunCallFrame<FrameProbe>(false, &FrameProbe::Run, c.what), c.result);
    EXPECT_EQ(FrameProbe::destroyed, 1);
    EXPECT_TRUE(FrameProbe::sawZeroedMember);
  }
}

// The two out-of-memory results give 3 and 0x80030050 gives 1, whatever default was passed.
// 0x80004005 has no code of its own and takes the default, WriteFailure, which is 5.
TEST(CallFrame, HresultErrorsMapToTheirCodes) {
  auto code = [](uint32_t hr, FilterErrorCode dflt) {
    try {
      ThrowHResultError(static_cast<int32_t>(hr), dflt);
    } catch (const CFError& e) {
      return e.Code();
    }
    // Reached only if nothing was thrown; -1 matches none of the expected codes.
    return -1;
  };
  EXPECT_EQ(code(0x80030008u, FilterErrorCode::ReadFailure), 3);
  EXPECT_EQ(code(0x8007000Eu, FilterErrorCode::ReadFailure), 3);
  EXPECT_EQ(code(0x80030050u, FilterErrorCode::WriteFailure), 1);
  EXPECT_EQ(code(0x80004005u, FilterErrorCode::WriteFailure), 5);
}

// The caller's first four bytes declare the size. The call fills the smaller of that and 56 bytes
// and stores the filled count there: 100 becomes 56, while 3 is too small even for the count.
TEST(FilterInfo, FillsAsManyBytesAsTheCallerDeclares) {
  struct Case {
    uint32_t declared;
    uint32_t filled;  // bytes written; 0 = nothing
  } cases[] = {{3, 0}, {4, 4}, {20, 20}, {56, 56}, {100, 56}};
  for (const Case& c : cases) {
    uint8_t record[128];
    std::memset(record, 0xAB, sizeof record);
    std::memcpy(record, &c.declared, 4);
    GetFilterInfo(reinterpret_cast<FilterInfoRec*>(record));
    uint8_t expected[56] = {};
    uint32_t words[4] = {c.filled, 1800, 1800, 1};
    std::memcpy(expected, words, 16);
    uint16_t halves[5] = {4, 0, 31, 32, 300};
    std::memcpy(expected + 16, halves, 10);
    if (c.filled == 0) {
      EXPECT_EQ(std::memcmp(record, &c.declared, 4), 0) << c.declared;
      EXPECT_EQ(record[4], 0xAB) << c.declared;
      continue;
    }
    EXPECT_EQ(std::memcmp(record, expected, c.filled), 0) << c.declared;
    // The byte just behind the filled part must keep its 0xAB pattern.
    EXPECT_EQ(record[c.filled], 0xAB) << "wrote past the declared size " << c.declared;
  }
}

TEST(FilterInfo, LeavesAReadOnlyRecordAlone) {
  GuardedMemory page(4096);
  uint32_t size = 56;
  std::memcpy(page.Data(), &size, 4);
  page.MakeReadOnly();
  GetFilterInfo(reinterpret_cast<FilterInfoRec*>(page.Data()));
  // A filled record would have 0x08 here, the low byte of 1800 (0x708). The null call after it
  // only has to return.
  EXPECT_EQ(page.Data()[4], 0);
  GetFilterInfo(nullptr);
}

}  // namespace
