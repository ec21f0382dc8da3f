# The windows (ui/) reach the devices only through the core: none of their
# files includes, directly, a backend (device/backends/), a listener for
# devices plugged in or out (device/watch/), or the D2XX calls and types
# (D2xxApi.h, ftd2xx.h).  The build keeps the windows' target from linking
# the backends; this keeps their headers out too.  Run in CMake's script
# mode:
#
#   cmake -DROOT=<source folder> -P tests/scripts/LayerIncludes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P LayerIncludes.cmake")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/ui/*.h" "${ROOT}/ui/*.cpp")
set(found "")
foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        if(line MATCHES "[\"<](device/backends/|device/watch/)" OR
           line MATCHES "[\"</](D2xxApi|ftd2xx)\\.h[\">]")
            string(STRIP "${line}" line)
            list(APPEND found "${source}: ${line}")
        endif()
    endforeach()
endforeach()

if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "the windows include what only the core may:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of ui/ include nothing below the core")
