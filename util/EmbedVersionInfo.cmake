# Turns VersionValues.cmake into the program's version resource: the .rc file
# on Windows, elsewhere the same VS_VERSIONINFO block in an ELF section of the
# executable (written by korvel_make_version_block).

include(${CMAKE_CURRENT_LIST_DIR}/VersionValues.cmake)

# Four upper-case hex digits, as the string table's key spells them.
function(korvel_hex4 out value)
    math(EXPR v "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${v}" 2 -1 v)
    string(TOUPPER "${v}" v)
    string(LENGTH "${v}" n)
    while(n LESS 4)
        string(PREPEND v "0")
        math(EXPR n "${n} + 1")
    endwhile()
    set(${out} "${v}" PARENT_SCOPE)
endfunction()

korvel_hex4(_lang ${KORVEL_VI_LANGUAGE})
korvel_hex4(_cp ${KORVEL_VI_CODE_PAGE})
set(KORVEL_VI_TABLE_KEY "${_lang}${_cp}")
string(REPLACE ";" "," KORVEL_VI_FILE_VERSION_COMMAS "${KORVEL_VI_FILE_VERSION}")
string(REPLACE ";" "," KORVEL_VI_PRODUCT_VERSION_COMMAS "${KORVEL_VI_PRODUCT_VERSION}")

# The string table as C++ initialisers and as .rc VALUE lines.
set(KORVEL_VI_CPP_STRINGS "")
set(KORVEL_VI_RC_STRINGS "")
list(LENGTH KORVEL_VI_STRINGS _count)
math(EXPR _last "${_count} - 1")
foreach(i RANGE 0 ${_last} 2)
    math(EXPR j "${i} + 1")
    list(GET KORVEL_VI_STRINGS ${i} _name)
    list(GET KORVEL_VI_STRINGS ${j} _value)
    foreach(part _name _value)
        string(REPLACE "\\" "\\\\" _cpp "${${part}}")
        string(REPLACE "\"" "\\\"" _cpp "${_cpp}")
        set(${part}_cpp "${_cpp}")
        string(REPLACE "\"" "\"\"" ${part}_rc "${${part}}")
    endforeach()
    string(APPEND KORVEL_VI_CPP_STRINGS "    {\"${_name_cpp}\", \"${_value_cpp}\"},\n")
    string(APPEND KORVEL_VI_RC_STRINGS "            VALUE \"${_name_rc}\", \"${_value_rc}\\0\"\n")
endforeach()

set(KORVEL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionValues.h.in
               ${KORVEL_GENERATED_DIR}/util/VersionValues.h @ONLY)
if(WIN32)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/korvel_version.rc.in
                   ${KORVEL_GENERATED_DIR}/korvel_version.rc @ONLY)
endif()

# Gives target (an executable) the program's version resource.
function(korvel_embed_version_info target)
    if(WIN32)
        target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/korvel_version.rc)
    else()
        set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
        add_custom_command(
            OUTPUT ${out}
            COMMAND korvel_make_version_block ${out}
            DEPENDS korvel_make_version_block
            COMMENT "Writing the version block of ${target}"
            VERBATIM)
        target_sources(${target} PRIVATE ${out})
    endif()
endfunction()
