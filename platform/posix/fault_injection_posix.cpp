// The allocation-failure switches on POSIX. Unset, the question costs one relaxed atomic load.
#include <atomic>

#include "platform/fault_injection.h"

namespace plat {
namespace {

// True while a failure ordinal or a size limit is set. It is the one value read when no fault is
// wanted, and nothing is counted while it is false.
std::atomic<bool> gArmed{false};
std::atomic<uint64_t> gFailAt{0};  // 1-based ordinal of the allocation that fails; 0: none
std::atomic<bool> gSticky{false};
std::atomic<uint64_t> gSizeLimit{0};
std::atomic<uint64_t> gCounted{0};
std::atomic<uint64_t> gInjected{0};
std::atomic<uint64_t> gRefused{0};
std::atomic<uint64_t> gLargest{0};

void ClearCounters() {
  gCounted = 0;
  gInjected = 0;
  gRefused = 0;
  gLargest = 0;
}

void UpdateArmed() { gArmed = gFailAt.load() != 0 || gSizeLimit.load() != 0; }

}  // namespace

// Disarms first, so that the settings change while AllocationAllowed takes its early return, and
// arms last. A size limit set before stays in force, and k of 0 turns the ordinal off.
void FailAllocationAt(uint64_t k, bool sticky) {
  gArmed = false;
  ClearCounters();
  gSticky = sticky;
  gFailAt = k;
  UpdateArmed();
}

// A request of exactly this many bytes still passes; 0 lifts the limit.
void FailAllocationsOver(uint64_t bytes) {
  gArmed = false;
  ClearCounters();
  gSizeLimit = bytes;
  UpdateArmed();
}

void ResetAllocationFaults() {
  gArmed = false;
  gFailAt = 0;
  gSticky = false;
  gSizeLimit = 0;
  ClearCounters();
}

AllocationFaultCounters AllocationFaults() {
  AllocationFaultCounters c;
  c.counted = gCounted.load();
  c.injected = gInjected.load();
  c.refusedForSize = gRefused.load();
  c.largest = gLargest.load();
  return c;
}

bool AllocationAllowed(uint64_t size) {
  if (!gArmed.load(std::memory_order_relaxed)) return true;
  uint64_t ordinal = gCounted.fetch_add(1) + 1;
  uint64_t largest = gLargest.load();
  // A failed exchange reloads largest, so the loop ends once this size is stored or another thread
  // has stored one at least as big.
  while (size > largest && !gLargest.compare_exchange_weak(largest, size)) {
  }
  uint64_t limit = gSizeLimit.load();
  if (limit != 0 && size > limit) {
    ++gRefused;
    return false;
  }
  uint64_t at = gFailAt.load();
  // With 3 set, the third request fails; sticky makes the fourth and later ones fail too. Requests
  // refused for size also use up an ordinal.
  if (at != 0 && (ordinal == at || (gSticky.load() && ordinal > at))) {
    ++gInjected;
    return false;
  }
  return true;
}

}  // namespace plat
