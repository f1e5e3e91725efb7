# Cross-builds the Windows door and its tests on Debian with MinGW-w64:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix thread model is needed: the tests use std::thread. Where Wine
# is installed, ctest runs the tests under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(CORVANTO_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix REQUIRED)
find_program(CORVANTO_MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix REQUIRED)
set(CMAKE_CXX_COMPILER ${CORVANTO_MINGW_CXX})
set(CMAKE_C_COMPILER ${CORVANTO_MINGW_CC})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static, so each program runs without the MinGW runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine sees this machine's root as drive Z:, so a path that the build
# knows as /x/y is Z:/x/y to a test that runs under it.
set(CORVANTO_HOST_PATH_PREFIX "Z:")
find_program(CORVANTO_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(CORVANTO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
endif()
