# The Debian package of the whole program: cpack -G DEB in a release build.
include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${ORVANTA_MAKER_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${ORVANTA_MAKER_COMPANY} <${ORVANTA_MAKER_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compute and check file digests, in a window and on the command line")
set(CPACK_PACKAGE_DESCRIPTION "Orvanta shows the message digest of a file with one of nine algorithms:
MD4, MD5, SHA-1, SHA-256, SHA-384, SHA-512, RIPEMD-128, RIPEMD-160 and Tiger.
It compares the digest with one copied from a web page or checksum file and
gives one verdict, and copies it as a checksum line.

orvanta-sum prints and checks digests in the forms of the coreutils tools.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANTA_MAKER_WEB}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# orvanta-sum -c checks a list's OpenPGP signature by running gpgv; dpkg-shlibdeps adds
# the libraries to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gpgv")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_ORVANTA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)
include(CPack)
