// What the filter learns once when it loads: the module handle and whether the system is NT.
#pragma once
#include "platform/types.h"

// Load and unload of the library. Attach answers false when the private heap cannot be made.
bool FilterProcessAttach(plat::ModuleHandle module);
void FilterProcessDetach();

plat::ModuleHandle FilterModuleHandle();
// Whether text is upper-cased with the wide-character call.
bool FilterIsNt();
