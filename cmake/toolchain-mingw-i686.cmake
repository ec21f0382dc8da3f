# 32-bit Windows with Debian's mingw-w64, where the vendor's library uses
# stdcall.  Wine's 32-bit loader runs the tests.
set(KORVEL_MINGW_ARCH i686)
set(KORVEL_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
