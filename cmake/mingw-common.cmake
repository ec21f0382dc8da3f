# Shared by the two mingw-w64 toolchain files, which set KORVEL_MINGW_ARCH
# (x86_64 or i686) and KORVEL_WINE_LOADER first.  Debian's compilers with the
# posix thread model, so that std::thread and friends are there.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KORVEL_MINGW_ARCH})

set(_triple ${KORVEL_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(KORVEL_OBJDUMP ${_triple}-objdump)

# KORVEL_QT_PREFIX: a Qt built for this target (scripts/build-windows-qt),
# searched like the compiler's own root.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${KORVEL_QT_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_QT_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread go into every executable and DLL, so
# that a test runs from its own folder with nothing else on the DLL path.
# Builds with Qt turn this off: Qt's DLLs use the shared runtime DLLs, and
# the program shares them with Qt rather than carrying a second copy.
option(KORVEL_MINGW_STATIC_RUNTIME "Link the mingw-w64 runtimes statically" ON)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_MINGW_STATIC_RUNTIME)
if(KORVEL_MINGW_STATIC_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
    set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
    set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
endif()

# ctest runs the tests under Wine, in a prefix of the build's own
# (KORVEL_WINEPREFIX, which scripts/windows-test creates), through the
# script that cmake/WineRunner.cmake writes.
if(NOT KORVEL_WINEPREFIX)
    set(KORVEL_WINEPREFIX "$ENV{WINEPREFIX}")
endif()
