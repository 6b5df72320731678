# Korvo as an installed program: `cmake --install` puts the two programs, their manual pages
# and the documents under the prefix, and CPack makes the Debian package from the same rules.
# Nothing of the tests is installed.
include(GNUInstallDirs)
# What is installed is built by the build itself: an install or a package made from a build
# folder does not build the DOS programs and the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The version has one home, the build settings header; read it from there.
set(KORVO_SETTINGS_TEMPLATE ${CMAKE_SOURCE_DIR}/base/build_settings.h.in)
file(READ ${KORVO_SETTINGS_TEMPLATE} korvo_settings)
if(NOT korvo_settings MATCHES "kVersionMajor = ([0-9]+);")
  message(FATAL_ERROR "no kVersionMajor in ${KORVO_SETTINGS_TEMPLATE}")
endif()
set(KORVO_VERSION_MAJOR ${CMAKE_MATCH_1})
if(NOT korvo_settings MATCHES "kVersionMinor = ([0-9]+);")
  message(FATAL_ERROR "no kVersionMinor in ${KORVO_SETTINGS_TEMPLATE}")
endif()
# Two digits, as the programs write it: 0.39, 1.05.
set(KORVO_VERSION_MINOR ${CMAKE_MATCH_1})
if(KORVO_VERSION_MINOR LESS 10)
  set(KORVO_VERSION_MINOR 0${KORVO_VERSION_MINOR})
endif()
set(KORVO_VERSION ${KORVO_VERSION_MAJOR}.${KORVO_VERSION_MINOR})

# --- The manual pages: docs/man/*.1 with the version put in, compressed as Debian keeps them.
set(KORVO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(KORVO_MAN_PAGES)
foreach(page korvo korvo-drive)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1 ${KORVO_MAN_DIR}/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${KORVO_MAN_DIR}/${page}.1.gz
    # -n: no name or time stamp inside, so the same page compresses to the same bytes.
    COMMAND gzip -9 -n -f -k ${KORVO_MAN_DIR}/${page}.1
    DEPENDS ${KORVO_MAN_DIR}/${page}.1
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND KORVO_MAN_PAGES ${KORVO_MAN_DIR}/${page}.1.gz)
endforeach()
add_custom_target(korvo_man ALL DEPENDS ${KORVO_MAN_PAGES})

# --- The copyright file and the changelog that Debian wants of a package; `cmake --install`
# puts them beside the documents too. The copyright file is LICENSE in Debian's
# machine-readable form. The changelog's entries are written by hand, each under its own
# version, so a new version needs a new entry: the package test holds the newest entry
# against the version.
set(KORVO_PACKAGE_MAINTAINER "${KORVO_DISTRIBUTOR_NAME} <packages@${KORVO_DISTRIBUTOR_WEB_ADDRESS}>"
  CACHE STRING "The Debian package's maintainer, a name and a mail address")
set(KORVO_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE korvo_licence)
string(FIND "${korvo_licence}" "${KORVO_COPYRIGHT}" korvo_at)
string(LENGTH "${KORVO_COPYRIGHT}" korvo_length)
math(EXPR korvo_at "${korvo_at} + ${korvo_length}")
string(SUBSTRING "${korvo_licence}" ${korvo_at} -1 korvo_licence)
string(STRIP "${korvo_licence}" korvo_licence)
# Continuation lines begin with a blank, and an empty one is " .".
string(REPLACE "\n\n" "\n.\n" korvo_licence "${korvo_licence}")
string(REPLACE "\n" "\n " KORVO_LICENCE_TEXT " ${korvo_licence}")
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" KORVO_COPYRIGHT_HOLDERS "${KORVO_COPYRIGHT}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${KORVO_DEBIAN_DIR}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${KORVO_DEBIAN_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${KORVO_DEBIAN_DIR}/changelog.gz
  COMMAND gzip -9 -n -f -k ${KORVO_DEBIAN_DIR}/changelog
  DEPENDS ${KORVO_DEBIAN_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(korvo_changelog ALL DEPENDS ${KORVO_DEBIAN_DIR}/changelog.gz)

# --- What is installed, and where.
install(TARGETS korvo korvo-drive RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KORVO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The guides, the document's schema and the picture the README shows.
file(GLOB KORVO_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.schema.json
  ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${KORVO_DOCS} ${KORVO_DEBIAN_DIR}/copyright
  ${KORVO_DEBIAN_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The Debian package: korvo_VERSION_ARCH.deb, its library dependencies found by
# dpkg-shlibdeps (libsgutils2 among them).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvo)
set(CPACK_PACKAGE_VERSION ${KORVO_VERSION})
set(CPACK_PACKAGE_VENDOR "${KORVO_DISTRIBUTOR_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CD-ROM drive diagnostic: a survey run with a log, and a drive test")
set(CPACK_PACKAGE_DESCRIPTION
  "Two console programs. korvo finds the CD-ROM drives, classifies them, walks
each medium, times four read benchmarks on its largest file and leaves a
numbered log in the current directory. korvo-drive reads the drive itself,
past every cache, and reports its identity, its speed across the disc, access
times and unreadable sectors, as text and JSON. Both only read: no command
that writes, spins or ejects is sent.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where `make package` leaves the .deb; the package test makes its own elsewhere.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# --- Their tests: the manual pages against the programs' help, the installed tree, the
# package installed on this machine and removed again, and the package as lintian sees it.
if(KORVO_TESTS AND NOT KORVO_FUZZ)
  add_executable(korvo_man_page_tests testing/install/man_page_test.cpp)
  target_include_directories(korvo_man_page_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(korvo_man_page_tests PRIVATE GTest::gtest_main)
  target_compile_definitions(korvo_man_page_tests PRIVATE
    KORVO_BINARY="$<TARGET_FILE:korvo>" KORVO_DRIVE_BINARY="$<TARGET_FILE:korvo-drive>" KORVO_MAN_DIR="${KORVO_MAN_DIR}")
  add_dependencies(korvo_man_page_tests korvo korvo-drive korvo_man)
  if(TARGET korvo_quick_tests)
    # The install and package tests install what the build made.
    add_dependencies(korvo_quick_tests korvo_man_page_tests korvo_changelog)
  endif()
  gtest_discover_tests(korvo_man_page_tests DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" LABELS host)

  set(KORVO_INSTALLED_DOCS README.md)
  foreach(doc ${KORVO_DOCS})
    get_filename_component(korvo_doc_name ${doc} NAME)
    list(APPEND KORVO_INSTALLED_DOCS ${korvo_doc_name})
  endforeach()
  list(APPEND KORVO_INSTALLED_DOCS copyright changelog.gz)
  string(REPLACE ";" " " KORVO_INSTALLED_DOCS "${KORVO_INSTALLED_DOCS}")
  add_test(NAME korvo_install_tree
    COMMAND ${CMAKE_SOURCE_DIR}/testing/install/install_test.sh tree ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/install-test ${KORVO_VERSION} "${KORVO_INSTALLED_DOCS}")
  set_tests_properties(korvo_install_tree PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 120 RESOURCE_LOCK korvo_install LABELS host)
  # The package as a user gets it: on this machine, as root, in the plain build only.
  if(NOT KORVO_SANITIZE)
    add_test(NAME korvo_deb_package
      COMMAND ${CMAKE_SOURCE_DIR}/testing/install/install_test.sh deb ${CMAKE_BINARY_DIR}
              ${CMAKE_BINARY_DIR}/deb-test ${KORVO_VERSION} "${KORVO_INSTALLED_DOCS}")
    set_tests_properties(korvo_deb_package PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK korvo_install LABELS host)
    # The same package as lintian sees it, and the hardening of its programs; no root needed.
    add_test(NAME korvo_deb_lintian
      COMMAND ${CMAKE_SOURCE_DIR}/testing/install/install_test.sh lint ${CMAKE_BINARY_DIR}
              ${CMAKE_BINARY_DIR}/deb-lintian ${KORVO_VERSION} "${KORVO_INSTALLED_DOCS}")
    set_tests_properties(korvo_deb_lintian PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK korvo_install LABELS host)
  endif()
endif()
