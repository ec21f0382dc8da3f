# Every relative link in README.md and docs/*.md leads somewhere: the file
# or folder exists, and an #anchor names a heading of the page it points
# to (as the page's renderer makes anchors of headings: lower case, spaces
# to hyphens, punctuation dropped).  Links to web addresses are not
# followed.  Run in CMake's script mode, so that it needs nothing the build
# does not:
#
#   cmake -DROOT=<source folder> -P tests/scripts/DocLinks.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P DocLinks.cmake")
endif()

# The anchors of a page's headings, in `out`.
function(page_anchors page out)
    file(STRINGS "${page}" headings REGEX "^#+ ")
    set(anchors "")
    foreach(heading IN LISTS headings)
        string(REGEX REPLACE "^#+ +" "" text "${heading}")
        string(STRIP "${text}" text)
        string(TOLOWER "${text}" text)
        string(REGEX REPLACE "[^a-z0-9 _-]" "" text "${text}")
        string(REPLACE " " "-" text "${text}")
        list(APPEND anchors "${text}")
    endforeach()
    set(${out} "${anchors}" PARENT_SCOPE)
endfunction()

file(GLOB pages "${ROOT}/docs/*.md")
list(PREPEND pages "${ROOT}/README.md")

set(broken 0)
set(checked 0)
foreach(page IN LISTS pages)
    get_filename_component(folder "${page}" DIRECTORY)
    file(READ "${page}" content)
    # A bracket in a list's item keeps CMake from splitting the list there.
    string(REPLACE "](" "@link@(" content "${content}")
    string(REGEX MATCHALL "@link@\\([^) ]+\\)" links "${content}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^@link@\\((.*)\\)$" "\\1" target "${link}")
        if(target MATCHES "^[a-z]+:")
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        set(anchor "")
        set(path "${target}")
        if(target MATCHES "^([^#]*)#(.*)$")
            set(path "${CMAKE_MATCH_1}")
            set(anchor "${CMAKE_MATCH_2}")
        endif()
        if(path STREQUAL "")
            set(file "${page}")
        else()
            get_filename_component(file "${folder}/${path}" ABSOLUTE)
        endif()
        if(NOT EXISTS "${file}")
            message(SEND_ERROR "${page}: link to ${target}: no such file")
            math(EXPR broken "${broken} + 1")
            continue()
        endif()
        if(NOT anchor STREQUAL "")
            page_anchors("${file}" anchors)
            if(NOT anchor IN_LIST anchors)
                message(SEND_ERROR "${page}: link to ${target}: no such heading")
                math(EXPR broken "${broken} + 1")
            endif()
        endif()
    endforeach()
endforeach()

if(broken GREATER 0)
    message(FATAL_ERROR "${broken} of ${checked} links lead nowhere")
endif()
message(STATUS "${checked} links checked")
