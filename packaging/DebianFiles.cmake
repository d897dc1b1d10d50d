# Run by CPack after installing into its staging folder, before the .deb is made: what
# Debian's policy wants of a package that a plain install does not do. Manual pages and
# the changelog are compressed at the highest level without a time stamp, so that the
# same sources give the same package.
file(GLOB_RECURSE Staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*.[0-9]")
list(LENGTH Staged Count)
if(Count EQUAL 0)
    message(FATAL_ERROR "no manual pages under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
file(GLOB Docs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/orvanta")
if(NOT Docs)
    message(FATAL_ERROR "no share/doc/orvanta under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
configure_file("${CPACK_ORVANTA_PACKAGING_DIR}/changelog" "${Docs}/changelog" COPYONLY)
list(APPEND Staged "${Docs}/changelog")
foreach(File IN LISTS Staged)
    execute_process(COMMAND gzip -9nf "${File}" RESULT_VARIABLE Result)
    if(NOT Result EQUAL 0)
        message(FATAL_ERROR "gzip ${File} failed")
    endif()
endforeach()
