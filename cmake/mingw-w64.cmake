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

# With the Qt for Windows that scripts/build-qt-windows builds (-DCORVANTH_QT_WINDOWS=<its
# prefix>), find_package finds it there and its build runs the host's moc, rcc and uic. The
# programs then share the C++ runtime DLLs with Qt's, so one runtime owns exceptions and memory;
# without Qt they link the runtimes in and run on a bare Windows.
if(CORVANTH_QT_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${CORVANTH_QT_WINDOWS})
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
else()
    set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
endif()

# The built programs run under Wine when one is installed (tests, GoogleTest's discovery).
find_program(CORVANTH_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(CORVANTH_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANTH_WINE})
endif()
