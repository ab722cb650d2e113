// Test-only switches that make allocations of the private heap and of global memory blocks fail
// on purpose, so that tests can walk every failure path of a call and prove it cleans up. Only the
// POSIX back end has them; nothing in the system itself calls them, except the back ends' question
// AllocationAllowed before each allocation.
#pragma once
#include <cstdint>

namespace plat {

struct AllocationFaultCounters {
  uint64_t counted = 0;         // allocations asked for since the switches were set
  uint64_t injected = 0;        // of them, failed by FailAllocationAt
  uint64_t refusedForSize = 0;  // of them, failed by FailAllocationsOver
  uint64_t largest = 0;         // the largest size asked for, in bytes
};

// From now on, the k-th allocation (1: the next one) fails; with sticky, every later one fails too.
// The counters start again from zero. k = 0 turns this switch off.
void FailAllocationAt(uint64_t k, bool sticky);
// From now on, every allocation of more than bytes fails (0: no limit). The counters start again.
void FailAllocationsOver(uint64_t bytes);
// Both switches off, counters cleared.
void ResetAllocationFaults();
AllocationFaultCounters AllocationFaults();

// Asked by the back ends before each allocation of size bytes: false when it is to fail.
bool AllocationAllowed(uint64_t size);

}  // namespace plat
