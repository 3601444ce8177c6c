# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix, and the Debian package `cpack -G DEB` makes of
# it. A program is installed with its manual page: add both to TORVIKS_PROGRAMS and
# TORVIKS_MAN_PAGES (a page is man/NAME.SECTION.in, where @PROJECT_VERSION@ is filled in).
include(GNUInstallDirs)

string(TIMESTAMP TORVIKS_MAN_DATE "%Y-%m-%d" UTC)
install(TARGETS ${TORVIKS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(page ${TORVIKS_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  string(REGEX REPLACE "^.*\\." "" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torviks)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Whoever builds the package for others names themselves here (-DTORVIKS_MAINTAINER=...).
set(TORVIKS_MAINTAINER "TORVIKS developers <torviks@torviks.invalid>"
    CACHE STRING "The Debian package's maintainer: name <address>")
set(CPACK_PACKAGE_CONTACT "${TORVIKS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven disk cataloguer for the text terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "TORVIKS walks the directory tree of a disk or a folder, filters and\n"
    "sorts the entries, and writes a catalogue in one of seven layouts\n"
    "(directory listings, a disk index, a disk label, a tree, disk tags) to\n"
    "the screen, a text file or an Epson or HP printer. It is driven from a\n"
    "full-screen menu in a text terminal of at least 80 x 25.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF pages are drawn in Nimbus Mono PS; the PC font draws the few characters it lacks.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-pc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian's own documentation files, and manual pages compressed as Debian has them.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
set(CPACK_TORVIKS_DEBIAN_DOCS ${CMAKE_SOURCE_DIR}/packaging/copyright
    ${CMAKE_BINARY_DIR}/packaging/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_docs.cmake)
include(CPack)
