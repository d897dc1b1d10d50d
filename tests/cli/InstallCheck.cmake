# Installs the build into a scratch prefix and checks that orvanta-sum and its man page
# land where users look for them. Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE Result OUTPUT_QUIET)
if(NOT Result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${Result}")
endif()
include(GNUInstallDirs)
foreach(Installed "${CMAKE_INSTALL_BINDIR}/orvanta-sum" "${CMAKE_INSTALL_MANDIR}/man1/orvanta-sum.1")
    if(NOT EXISTS "${PREFIX}/${Installed}")
        message(FATAL_ERROR "not installed: ${Installed}")
    endif()
endforeach()
execute_process(COMMAND "${PREFIX}/${CMAKE_INSTALL_BINDIR}/orvanta-sum" --version
    RESULT_VARIABLE Result OUTPUT_VARIABLE Version)
if(NOT Result EQUAL 0 OR NOT Version MATCHES "^orvanta-sum \\(Orvanta\\) ")
    message(FATAL_ERROR "installed orvanta-sum does not run: ${Result} ${Version}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
