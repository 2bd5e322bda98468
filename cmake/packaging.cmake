# What `make install` puts where, and the Debian package CPack builds from the same rules.
# Paths follow GNUInstallDirs, so PREFIX and DESTDIR work as users expect from any program.
include(GNUInstallDirs)

# Directories the install creates are 0755 whatever the umask of the one who installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Everything is one component, so CPack and the install test can install it alone: an install of
# a component keeps its own manifest, and install_manifest.txt stays the record of `make install`
# that `make uninstall` goes by.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME vorlanx)

# A folder given relative to the prefix follows the prefix of the install.
function(folder_at_install out folder)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "\${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()
folder_at_install(bin_destination ${CMAKE_INSTALL_BINDIR})
folder_at_install(man_destination ${CMAKE_INSTALL_MANDIR}/man1)
folder_at_install(docdir_at_install ${CMAKE_INSTALL_DOCDIR})

# First of all, the folders this install is going to make, for `make uninstall`.
install(CODE "
  set(INSTALL_FOLDERS \"${bin_destination};${man_destination};${docdir_at_install}/docs;${docdir_at_install}/examples\")
  set(RECORD_DIR \"${CMAKE_BINARY_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/record_install_folders.cmake\")")

install(TARGETS vorlanx ties RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man pages name the release (@PROJECT_VERSION@) and the folder of the installed examples
# (@INSTALLED_DOCDIR@). They are filled in when they are installed, for the prefix of that install;
# the build folder holds them filled in for the configured prefix, for the lint and for
# `man ./build/man/vorlanx.1`. Installed plain; the package gzips them.
set(MAN_PAGES ${PROJECT_SOURCE_DIR}/man/vorlanx.1 ${PROJECT_SOURCE_DIR}/man/ties.1)
set(INSTALLED_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
foreach(page IN LISTS MAN_PAGES)
  get_filename_component(name "${page}" NAME)
  configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
endforeach()
install(CODE "
  set(MAN_SOURCES \"${MAN_PAGES}\")
  set(MAN_STAGING \"${CMAKE_BINARY_DIR}/man-installed\")
  set(MAN_DESTINATION \"${man_destination}\")
  set(INSTALLED_DOCDIR \"${docdir_at_install}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_man_pages.cmake\")")

# The README points at its pictures under docs/, so they keep that place beside it.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/tie-dialog.svg docs/trajectory-chart.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES examples/RESULT.TXT examples/RULES.TIE DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The licence travels as copyright, where Debian looks for it: LICENSE's text in the machine-readable
# form (a second copy of it beside that is what Debian asks packages not to ship).
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The maintainer signs the changelog's trailer, so it is set before the changelog is written and
# must have the form a changelog parser accepts.
set(PACKAGE_MAINTAINER "vorlanx developers <vorlanx@example.org>" CACHE STRING
    "Maintainer field of the Debian package: a name and a mail address")
if(NOT PACKAGE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<> ]+>$")
  message(FATAL_ERROR "PACKAGE_MAINTAINER must read \"Name <mail@address>\", not \"${PACKAGE_MAINTAINER}\"")
endif()
configure_file(packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlanx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The vorlanx developers")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rifle trajectory calculator and result-list tie breaker")
set(CPACK_PACKAGE_DESCRIPTION "Two programs for an 80x25 PC text screen that run in any terminal.
vorlanx is a trajectory calculator for hand-loaders: from the bullet's weight,
diameter and type (or its ballistic coefficient), the muzzle velocity, the
height of the sight and the zero and target ranges it shows the maximum path
height, the rise or drop at the target and the remaining velocities as a boxed
colour chart, and prints a load card for the ammo box on the line printer.
ties settles ties in a ranked result list: it reads RESULT.TXT, lets the match
official score the tied entries under up to nine criteria kept in RULES.TIE,
and writes the re-ranked list to RESULT.FIN.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2") # loaded only to print on CUPS, so shlibdeps cannot see it
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};vorlanx;/")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/compress_docs.cmake)
# What that script compresses, under the package's prefix.
set(CPACK_COMPRESSED_DOCS ${CMAKE_INSTALL_MANDIR}/man1/vorlanx.1 ${CMAKE_INSTALL_MANDIR}/man1/ties.1
                          ${CMAKE_INSTALL_DOCDIR}/changelog)
include(CPack)
