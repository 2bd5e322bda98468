# Installs the project into a scratch DESTDIR under a prefix of its own, as `make install` does
# (stripped), checks every file lands where GNUInstallDirs puts it, then uninstalls by the manifest
# and checks nothing of it is left: no file, and no folder the install made. /opt is there before,
# so it stays. The install runs twice, as a second `make install` over the first would.
set(root "${SCRATCH}/destdir")
set(prefix "/opt/vorlanx-check")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${root}/opt")
foreach(round 1 2)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
                          ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component vorlanx --prefix "${prefix}" --strip
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed:\n${output}")
  endif()
endforeach()

set(expected
    bin/vorlanx bin/ties
    share/man/man1/vorlanx.1 share/man/man1/ties.1
    share/doc/vorlanx/README.md share/doc/vorlanx/copyright share/doc/vorlanx/changelog
    share/doc/vorlanx/examples/RESULT.TXT share/doc/vorlanx/examples/RULES.TIE
    share/doc/vorlanx/docs/trajectory-chart.svg share/doc/vorlanx/docs/tie-dialog.svg)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${root}${prefix}/${file}")
    message(FATAL_ERROR "missing after install: ${prefix}/${file}")
  endif()
endforeach()
find_program(FILE_COMMAND file)
foreach(program vorlanx ties)
  execute_process(COMMAND test -x "${root}${prefix}/bin/${program}" RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${prefix}/bin/${program} is not executable")
  endif()
  if(FILE_COMMAND)
    execute_process(COMMAND ${FILE_COMMAND} -b "${root}${prefix}/bin/${program}" OUTPUT_VARIABLE kind)
    if(NOT kind MATCHES "ELF" OR kind MATCHES "not stripped")
      message(FATAL_ERROR "${prefix}/bin/${program} is not a stripped program: ${kind}")
    endif()
  endif()
endforeach()
# Whatever the prefix, nothing goes outside it.
file(GLOB_RECURSE everything RELATIVE "${root}" "${root}/*")
foreach(file IN LISTS everything)
  if(NOT "/${file}" MATCHES "^${prefix}/")
    message(FATAL_ERROR "installed outside the prefix: ${file}")
  endif()
endforeach()
# The man pages are the sources filled in for this prefix, byte for byte (the package alone
# compresses them): the release on .Os, the examples' folder under the prefix.
foreach(page vorlanx.1 ties.1)
  file(READ "${SOURCE_DIR}/man/${page}" wanted)
  string(REPLACE "@PROJECT_VERSION@" "${VERSION}" wanted "${wanted}")
  string(REPLACE "@INSTALLED_DOCDIR@" "${prefix}/share/doc/vorlanx" wanted "${wanted}")
  file(READ "${root}${prefix}/share/man/man1/${page}" installed)
  if(NOT installed STREQUAL wanted)
    message(FATAL_ERROR "installed ${page} is not man/${page} filled in for ${prefix}")
  endif()
  string(REGEX MATCH "\n\\.Os [^\n]*" os "${installed}")
  if(NOT os MATCHES "^\n\\.Os (vorlanx|ties) [0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "${page}: .Os does not name the program and its version: '${os}'")
  endif()
endforeach()
file(READ "${root}${prefix}/share/man/man1/ties.1" ties_page)
string(FIND "${ties_page}" "$ cp ${prefix}/share/doc/vorlanx/examples/RESULT.TXT ." at)
if(at EQUAL -1)
  message(FATAL_ERROR "ties.1 does not name the examples under ${prefix}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
                        ${CMAKE_COMMAND} -DMANIFEST=${BUILD_DIR}/install_manifest_vorlanx.txt -DPACKAGE=vorlanx
                        -P "${SOURCE_DIR}/cmake/uninstall.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "uninstall failed:\n${output}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
if(NOT left STREQUAL "opt")
  message(FATAL_ERROR "left after uninstall, besides opt: ${left}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
