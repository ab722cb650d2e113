// What every fuzz target does with a broken promise: say which, and stop as a crash does, so that
// libFuzzer keeps the input.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

inline void RequireContract(const char* call, int result, const std::string& violation) {
  if (violation.empty()) return;
  std::fprintf(stderr, "==CONTRACT== %s answered %d: %s\n", call, result, violation.c_str());
  std::abort();
}
