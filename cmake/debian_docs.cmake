# SPDX-License-Identifier: GPL-3.0-or-later
# Runs in CPack's staging folder before the package is made: adds the copyright file and the
# changelog Debian wants in the package's documentation folder, and compresses the changelog
# and the manual pages with gzip -9n, as Debian policy asks.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc_dir "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY ${CPACK_TORVIKS_DEBIAN_DOCS} DESTINATION ${doc_dir})
file(GLOB pages "${root}/share/man/man[1-9]/*.[1-9]")
foreach(file ${doc_dir}/changelog ${pages})
  execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
