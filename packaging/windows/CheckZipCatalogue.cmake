# Checks that the portable zip carries Qt's Russian catalogue beside the
# program, in translations\, byte for byte the one the build was given.
#
#   cmake -DZIP=<zip> -DNAME=<its top folder> -DCATALOGUE=<qtbase_ru.qm> -P CheckZipCatalogue.cmake
foreach(variable ZIP NAME CATALOGUE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "usage: cmake -DZIP=<zip> -DNAME=<folder> -DCATALOGUE=<qm> -P ${CMAKE_SCRIPT_MODE_FILE}")
    endif()
endforeach()
get_filename_component(catalogue_name ${CATALOGUE} NAME)
set(work ${CMAKE_CURRENT_BINARY_DIR}/zip-catalogue-check)
file(REMOVE_RECURSE ${work})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${work})
set(shipped ${work}/${NAME}/translations/${catalogue_name})
if(NOT EXISTS ${shipped})
    message(FATAL_ERROR "${ZIP} has no ${NAME}/translations/${catalogue_name}: "
                        "Qt's dialogs would be in English")
endif()
file(SHA256 ${shipped} shipped_hash)
file(SHA256 ${CATALOGUE} catalogue_hash)
file(REMOVE_RECURSE ${work})
if(NOT shipped_hash STREQUAL catalogue_hash)
    message(FATAL_ERROR "${ZIP}'s ${catalogue_name} differs from ${CATALOGUE}")
endif()
message(STATUS "${ZIP}: ${NAME}/translations/${catalogue_name} shipped")
