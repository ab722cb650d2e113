/*
 * Every failure raised here becomes a CFError that carries just a code, and the codes can be put
 * into words for display.
 */
#include "common/error.h"

void ThrowFilterError(FilterErrorCode code) { throw CFError(code); }

void ThrowHResultError(int32_t hresult, FilterErrorCode defaultCode) {
  // Failure HRESULTs are negative as signed numbers (0x8007000E is -2147024882), so the value is
  // compared unsigned. A success value is not let through: it throws defaultCode.
  switch (static_cast<uint32_t>(hresult)) {
    case 0x80030008u:  // STG_E_INSUFFICIENTMEMORY
    case 0x8007000Eu:  // E_OUTOFMEMORY
      throw CFError(FilterErrorCode::OutOfMemory);
    case 0x80030050u:  // STG_E_FILEALREADYEXISTS
      throw CFError(FilterErrorCode::BadInput);
    default:
      throw CFError(defaultCode);
  }
}

const char* FilterErrorMeaning(int32_t code) {
  switch (code) {
    case 0: return "success";
    case 1: return "bad or unusable input";
    case 2: return "malformed structure";
    case 3: return "out of memory";
    case 4: return "read failure";
    case 5: return "output failure";
    case 9: return "internal error";
    case 10: return "version not supported";
    default: return "unknown result";
  }
}
