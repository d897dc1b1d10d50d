cmake_minimum_required(VERSION 3.25)

# Installs the build into a scratch prefix and checks that the program, its desktop
# entry and its icons land where a Linux desktop looks for them.
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
    RESULT_VARIABLE Result OUTPUT_QUIET)
if(NOT Result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${Result}")
endif()

# BINDIR and DATADIR: the build's GNUInstallDirs values, relative to the prefix.
set(CMAKE_INSTALL_BINDIR "${BINDIR}")
set(CMAKE_INSTALL_DATADIR "${DATADIR}")
set(Expected
    "${CMAKE_INSTALL_BINDIR}/orvanta"
    "${CMAKE_INSTALL_DATADIR}/applications/orvanta.desktop"
    "${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps/orvanta.png"
    "${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps/orvanta.png"
    "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps/orvanta.png")
foreach(Path IN LISTS Expected)
    if(NOT EXISTS "${STAGE}/${Path}")
        message(FATAL_ERROR "not installed: ${Path}")
    endif()
endforeach()
execute_process(COMMAND test -x "${STAGE}/${CMAKE_INSTALL_BINDIR}/orvanta" RESULT_VARIABLE NotExecutable)
if(NOT NotExecutable EQUAL 0)
    message(FATAL_ERROR "the installed program is not executable")
endif()

# The entry starts the installed program by name and names the installed icon.
file(STRINGS "${STAGE}/${CMAKE_INSTALL_DATADIR}/applications/orvanta.desktop" Entry)
foreach(Line "[Desktop Entry]" "Type=Application" "Name=Orvanta" "Exec=orvanta" "Icon=orvanta")
    if(NOT Line IN_LIST Entry)
        message(FATAL_ERROR "orvanta.desktop lacks the line ${Line}")
    endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
