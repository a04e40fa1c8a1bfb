# Cross-compiling for Windows with Debian's mingw-w64 (the POSIX-threads variant, for
# std::thread). Included by the per-architecture files, which set CORVANTH_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${CORVANTH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVANTH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVANTH_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANTH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and the threads library linked in, so the programs run on a bare Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The built programs run under Wine when one is installed (tests, GoogleTest's discovery).
find_program(CORVANTH_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(CORVANTH_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANTH_WINE})
endif()
