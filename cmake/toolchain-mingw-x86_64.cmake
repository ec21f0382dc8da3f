# 64-bit Windows with Debian's mingw-w64.  Wine's 64-bit loader runs the
# tests; Debian keeps it out of PATH.
set(KORVEL_MINGW_ARCH x86_64)
set(KORVEL_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
