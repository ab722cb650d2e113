// A yes or no about a code page that only the platform can give and that stays the same for the
// process (how the code page reads or writes plain ASCII): asked once for each code page and
// remembered, for up to 16 code pages, safely across threads.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class CFCodePageAnswers {
 public:
  // The answer for the code page; ask() gives it the first time.
  template <class Ask>
  bool Get(uint32_t codePage, Ask ask) {
    const uint64_t recent = last_.load(std::memory_order_relaxed);
    if (recent != 0 && static_cast<uint32_t>(recent) == codePage + 1) return (recent >> 32) != 0;
    for (const std::atomic<uint64_t>& entry : remembered_) {
      const uint64_t e = entry.load(std::memory_order_acquire);
      if (e == 0) break;
      if (static_cast<uint32_t>(e) == codePage + 1) {
        last_.store(e, std::memory_order_relaxed);
        return (e >> 32) != 0;
      }
    }
    const bool answer = ask();
    const uint64_t entry = (uint64_t(answer) << 32) | (uint64_t(codePage) + 1);
    for (std::atomic<uint64_t>& slot : remembered_) {
      uint64_t expected = 0;
      if (slot.compare_exchange_strong(expected, entry, std::memory_order_acq_rel) ||
          static_cast<uint32_t>(expected) == codePage + 1)
        break;
    }
    return answer;
  }

 private:
  static constexpr size_t kRemembered = 16;
  std::atomic<uint64_t> remembered_[kRemembered] = {};  // code page + 1 in the low half, answer bit 32
  std::atomic<uint64_t> last_{0};                       // the entry found last, asked first
};
