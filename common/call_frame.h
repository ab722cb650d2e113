// The frame that both conversion entry points run inside: COM bracketed around the call, the
// context built on the private heap and held by a shared pointer, every exception mapped to a code.
#pragma once
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "common/error.h"
#include "common/heap.h"
#include "platform/faults.h"

// Answers whether UninitCom is due at the end of the call.
bool InitCom();
void UninitCom();

// Maps an exception in flight to its result code (CFError its code, out of memory 3, else 9).
int32_t ResultOfCurrentException() noexcept;

// Builds Context from args, runs (context.*driver)() and returns the 16-bit result.
template <class Context, class... Args>
int16_t RunCallFrame(bool requireHeap, void (Context::*driver)(), Args... args) {
  struct Call {
    bool requireHeap;
    void (Context::*driver)();
    std::tuple<Args...> args;
  } call{requireHeap, driver, std::tuple<Args...>(args...)};

  auto body = [](void* argument) -> int32_t {
    Call& c = *static_cast<Call*>(argument);
    try {
      if (c.requireHeap && !FilterHeapExists()) ThrowFilterError(FilterErrorCode::Internal);
      Context* context = std::apply([](Args... a) { return FilterNew<Context>(a...); }, c.args);
      std::shared_ptr<Context> holder(context, [](Context* p) { FilterDelete(p); }, FilterAllocator<Context>());
      ((*holder).*(c.driver))();
      return 0;
    } catch (...) {
      return ResultOfCurrentException();
    }
  };

  bool com = InitCom();
  int32_t result = plat::RunWithFaultTranslation(body, &call);
  if (com) UninitCom();
  return static_cast<int16_t>(result);
}
