// The field-name lookup over the constant field tables.
#include "common/field_names.h"

#include "common/sorted_search.h"

// The stack of open positions pairs each closing brace with the nearest one still open. For
// "a{b}c}" entry 1 holds 3 and entry 3 holds 1; the last brace finds the stack empty and keeps
// npos.
FVector<size_t> FieldInstructionBraces(const FWString& instruction) {
  const size_t n = instruction.size();
  FVector<size_t> partner(n, FWString::npos);
  FVector<size_t> open;
  for (size_t i = 0; i < n; ++i) {
    if (instruction[i] == u'{') {
      open.push_back(i);
    } else if (instruction[i] == u'}' && !open.empty()) {
      partner[open.back()] = i;
      partner[i] = open.back();
      open.pop_back();
    }
  }
  return partner;
}

int32_t GetFieldCode(const char16_t* name) {
  const int32_t code = FindWStringIndexed(name, FieldNameTable, FieldNameIndex, kNamedFieldCount);
  // Code 0 has no name, so it can stand for "not found" without ambiguity.
  return code < 0 ? 0 : code;
}
