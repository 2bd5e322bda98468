# Runs at install time (an install(CODE) rule of cmake/packaging.cmake sets MAN_SOURCES, MAN_STAGING,
# MAN_DESTINATION, INSTALLED_DOCDIR and PROJECT_VERSION): fills the man pages in for the prefix of
# this install, which `make install PREFIX=...` and the package's /usr choose only now, and installs
# them as any file, so they are in the install's manifest.
string(MD5 install_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(source IN LISTS MAN_SOURCES)
  get_filename_component(page "${source}" NAME)
  set(filled "${MAN_STAGING}/${install_key}/${page}")
  configure_file("${source}" "${filled}" @ONLY)
  file(INSTALL DESTINATION "${MAN_DESTINATION}" TYPE FILE FILES "${filled}")
endforeach()
