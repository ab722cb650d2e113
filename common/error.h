// The one exception of the system, and the codes that the entry points return.
#pragma once
#include <cstdint>

enum class FilterErrorCode : int32_t {
  Success = 0,
  BadInput = 1,
  BadStructure = 2,
  OutOfMemory = 3,
  ReadFailure = 4,
  WriteFailure = 5,
  Internal = 9,
  VersionMismatch = 10,
};

// Thrown by value for every failure the filter detects; carries its code and nothing else.
class CFError {
 public:
  explicit CFError(FilterErrorCode code) : code_(static_cast<int32_t>(code)) {}
  explicit CFError(int32_t code) : code_(code) {}
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

[[noreturn]] void ThrowFilterError(FilterErrorCode code);
// Maps an HRESULT of an OLE call to a code: memory failures 3, "already exists" 1, else defaultCode.
[[noreturn]] void ThrowHResultError(int32_t hresult, FilterErrorCode defaultCode);

// The meaning of a result code in a few words (the command-line program prints it).
const char* FilterErrorMeaning(int32_t code);
