# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which Qt needs
# for std::thread and std::mutex). KVILON_WINDOWS_PREFIX names the folder that holds the Windows
# builds of Qt and libpsl; scripts/windows/build passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Passed on to the compiler checks CMake runs in try_compile projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVILON_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
if(KVILON_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KVILON_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
