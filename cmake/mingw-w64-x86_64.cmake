# Cross build of quillbeat.exe with Debian's MinGW-w64 (posix threads), its
# tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLBEAT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLBEAT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLBEAT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLBEAT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLBEAT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable that runs on its own: the C and C++ runtimes and the thread
# library are linked in, so no DLL has to travel beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and GoogleTest's test discovery run the Windows programs under Wine.
find_program(QUILLBEAT_WINE NAMES wine wine64)
if(QUILLBEAT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLBEAT_WINE})
endif()
