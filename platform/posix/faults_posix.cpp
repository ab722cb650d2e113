/*
 * Calls the body directly and hands back its result unchanged.
 */
#include "platform/faults.h"

namespace plat {

int32_t RunWithFaultTranslation(int32_t (*body)(void*), void* argument) { return body(argument); }

}  // namespace plat
