# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of
# it: the programs and their manual pages (each program installs itself with
# velprep_install_program, which names its page), the user guide with its examples, the
# copyright file and the changelog. Manual pages and the changelog are compressed with
# gzip where it is found, as Debian keeps them.

include(GNUInstallDirs)

set(VELPREP_MAINTAINER "velprep developers <velprep@example.org>")

set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
set(changelog ${packaging_dir}/changelog)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${changelog}
          -DPACKAGE=${PROJECT_NAME} "-DMAINTAINER=${VELPREP_MAINTAINER}"
          -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Writing the Debian changelog from CHANGELOG.md" VERBATIM)

get_property(manual_pages GLOBAL PROPERTY VELPREP_MANUAL_PAGES)
find_program(VELPREP_GZIP gzip)
if(VELPREP_GZIP)
  # -n leaves the name and time out of the header, so that two builds give the same bytes.
  set(installed_pages "")
  foreach(page ${manual_pages})
    get_filename_component(name ${page} NAME)
    add_custom_command(OUTPUT ${packaging_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${packaging_dir}/${name}
      COMMAND ${VELPREP_GZIP} -9 -n -f ${packaging_dir}/${name}
      DEPENDS ${page} VERBATIM)
    list(APPEND installed_pages ${packaging_dir}/${name}.gz)
  endforeach()
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${VELPREP_GZIP} -9 -n -k -f ${changelog}
    DEPENDS ${changelog} VERBATIM)
  set(installed_changelog ${changelog}.gz)
else()
  set(installed_pages ${manual_pages})
  set(installed_changelog ${changelog})
endif()
add_custom_target(velprep_packaging_files ALL DEPENDS ${installed_pages} ${installed_changelog})

install(FILES ${installed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md debian/copyright ${installed_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# `cpack -G DEB` in the build folder writes velprep_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "velprep developers")
set(CPACK_PACKAGE_CONTACT "${VELPREP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 characters, as the package's control file wants them.
set(CPACK_PACKAGE_DESCRIPTION [[
velprep turns a BASIC program whose statements carry symbolic labels into a
line-numbered program for an interpreter that needs line numbers. It binds
labels, drops REM statements, compacts white space, numbers the statements,
replaces the labels after GOTO, GOSUB and the XX marker, reports diagnostics
with input line numbers, and can write a scrambled file that a reader on the
target undoes (velprep-unscramble is the reader for the host).]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE ${VELPREP_LICENSE})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELPREP_MAINTAINER}")
# Depends is worked out from the libraries that the programs load; without
# dpkg-shlibdeps (not a Debian system), it names the C and C++ runtime.
find_program(VELPREP_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELPREP_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
