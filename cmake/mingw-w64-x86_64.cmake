# Cross-builds the Windows programs with Debian's mingw-w64 for 64-bit Windows:
#   cmake --preset windows   (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZOVRA_MINGW_PREFIX x86_64-w64-mingw32)
# Debian ships two thread models; GCC 12's win32 model has no std::mutex, which GoogleTest needs.
set(CMAKE_C_COMPILER ${ZOVRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOVRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOVRA_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZOVRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
