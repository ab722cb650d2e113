// Load and unload of the DLL: process attach records the module and makes the private heap
// (a failure there fails the load); process detach destroys the heap.
#include <windows.h>

#include "common/process.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return FilterProcessAttach(module) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      FilterProcessDetach();
      return TRUE;
    default:
      return TRUE;
  }
}
