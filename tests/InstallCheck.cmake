cmake_minimum_required(VERSION 3.25)

# Installs the build once into a scratch prefix and checks that everything lands where
# users and desktops look: the program with its man page, desktop entry, software-centre
# description and icons, and orvanta-sum with its man page. Run with -DBUILD_DIR=
# -DSTAGE= and the build's GNUInstallDirs values -DBINDIR= -DDATADIR= -DMANDIR= (relative
# to the prefix); with -DGUI=ON also -DAPPSTREAM_ID=.
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
    RESULT_VARIABLE Result OUTPUT_QUIET)
if(NOT Result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${Result}")
endif()

set(Expected
    "${BINDIR}/orvanta-sum"
    "${MANDIR}/man1/orvanta-sum.1")
if(GUI)
    list(APPEND Expected
        "${BINDIR}/orvanta"
        "${MANDIR}/man1/orvanta.1"
        "${DATADIR}/applications/orvanta.desktop"
        "${DATADIR}/metainfo/${APPSTREAM_ID}.metainfo.xml"
        "${DATADIR}/icons/hicolor/16x16/apps/orvanta.png"
        "${DATADIR}/icons/hicolor/32x32/apps/orvanta.png"
        "${DATADIR}/icons/hicolor/128x128/apps/orvanta.png")
endif()
foreach(Path IN LISTS Expected)
    if(NOT EXISTS "${STAGE}/${Path}")
        message(FATAL_ERROR "not installed: ${Path}")
    endif()
endforeach()
if(GUI)
    execute_process(COMMAND test -x "${STAGE}/${BINDIR}/orvanta" RESULT_VARIABLE NotExecutable)
    if(NOT NotExecutable EQUAL 0)
        message(FATAL_ERROR "the installed program is not executable")
    endif()

    # The entry starts the installed program by name with the file it is given ("Open
    # With"), offers it for every file, and names the installed icon.
    file(STRINGS "${STAGE}/${DATADIR}/applications/orvanta.desktop" Entry)
    foreach(Line "[Desktop Entry]" "Type=Application" "Name=Orvanta" "Exec=orvanta %f" "Icon=orvanta"
            "MimeType=application/octet-stream;")
        if(NOT Line IN_LIST Entry)
            message(FATAL_ERROR "orvanta.desktop lacks the line ${Line}")
        endif()
    endforeach()
    # The description names the entry it describes.
    file(READ "${STAGE}/${DATADIR}/metainfo/${APPSTREAM_ID}.metainfo.xml" Metainfo)
    foreach(Element "<id>${APPSTREAM_ID}</id>" "<launchable type=\"desktop-id\">orvanta.desktop</launchable>")
        string(FIND "${Metainfo}" "${Element}" At)
        if(At EQUAL -1)
            message(FATAL_ERROR "the metainfo file lacks ${Element}")
        endif()
    endforeach()
endif()

# The installed orvanta-sum runs (in a cross build, under EMULATOR).
execute_process(COMMAND ${EMULATOR} "${STAGE}/${BINDIR}/orvanta-sum" --version
    RESULT_VARIABLE Result OUTPUT_VARIABLE Version)
if(NOT Result EQUAL 0 OR NOT Version MATCHES "^orvanta-sum \\(Orvanta\\) ")
    message(FATAL_ERROR "installed orvanta-sum does not run: ${Result} ${Version}")
endif()
file(REMOVE_RECURSE "${STAGE}")
