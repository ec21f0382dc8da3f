# ctest runs each Windows test program under Wine through a small script:
# in the build's own prefix, quietly, with the .NET and HTML engines off so
# that no installer dialog can ask for them.  A build whose programs use the
# shared mingw-w64 runtime (and Qt's DLLs) has those DLLs' folders put on
# Wine's search path, so that its programs run where they were built; a
# static build gets nothing there, so that a test shows a program needs no
# DLL of ours.

set(KORVEL_WINE_DLL_PATH "")
if(NOT KORVEL_MINGW_STATIC_RUNTIME)
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
        OUTPUT_VARIABLE korvel_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(korvel_runtime_dir ${korvel_libstdcxx} DIRECTORY)
    set(korvel_dll_dirs ${korvel_runtime_dir} /usr/${KORVEL_MINGW_ARCH}-w64-mingw32/lib)
    if(QT6_INSTALL_PREFIX)
        list(PREPEND korvel_dll_dirs ${QT6_INSTALL_PREFIX}/bin)
    endif()
    list(TRANSFORM korvel_dll_dirs PREPEND "Z:")
    list(JOIN korvel_dll_dirs ";" KORVEL_WINE_DLL_PATH)
endif()

set(KORVEL_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
file(CONFIGURE OUTPUT ${KORVEL_WINE_RUN} CONTENT [[
#!/bin/sh
# Written by the build (cmake/WineRunner.cmake): runs a Windows program of
# this build under Wine, in the build's own prefix, quietly.
# Wine hands a Windows program no QT_ variable of the host's but the ones
# named WINEQT_: those set for a test are its own, so they go through.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$name=\"\$$name\""
done
WINEPREFIX='@KORVEL_WINEPREFIX@' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' \
WINEPATH='@KORVEL_WINE_DLL_PATH@' exec '@KORVEL_WINE_LOADER@' "$@"
]] @ONLY)
file(CHMOD ${KORVEL_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEL_WINE_RUN})
