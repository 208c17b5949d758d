# Cross-builds 64-bit Windows programs with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CALLSIFT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CALLSIFT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CALLSIFT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CALLSIFT_MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW-w64 tree only; programs that run
# during the build are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${CALLSIFT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
