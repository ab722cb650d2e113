# Cross-build for 64-bit Windows with the MinGW-w64 compilers of the posix thread model.
# The C++ runtime (libstdc++, libgcc, winpthread) is linked statically, so the DLL and the
# programs depend on system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RTFFILTER_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RTFFILTER_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RTFFILTER_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RTFFILTER_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RTFFILTER_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine on this machine (ctest, test discovery). A preset may
# give a fuller command (environment, prefix); this is the fallback.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RTFFILTER_WINE NAMES wine wine64)
  if(RTFFILTER_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RTFFILTER_WINE})
  endif()
endif()
