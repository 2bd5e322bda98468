# Installs the project into a scratch DESTDIR under a prefix of its own, checks every file lands
# where GNUInstallDirs puts it, then uninstalls by the manifest and checks nothing of it is left.
set(root "${SCRATCH}/destdir")
set(prefix "/opt/vorlanx-check")
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
                        ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component vorlanx --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed:\n${output}")
endif()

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
foreach(program vorlanx ties)
  execute_process(COMMAND test -x "${root}${prefix}/bin/${program}" RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${prefix}/bin/${program} is not executable")
  endif()
endforeach()
# Whatever the prefix, nothing goes outside it.
file(GLOB_RECURSE everything RELATIVE "${root}" "${root}/*")
foreach(file IN LISTS everything)
  if(NOT "/${file}" MATCHES "^${prefix}/")
    message(FATAL_ERROR "installed outside the prefix: ${file}")
  endif()
endforeach()
# The man pages are the sources, byte for byte (the package alone compresses them).
foreach(page vorlanx.1 ties.1)
  file(SHA256 "${SOURCE_DIR}/man/${page}" source_hash)
  file(SHA256 "${root}${prefix}/share/man/man1/${page}" installed_hash)
  if(NOT source_hash STREQUAL installed_hash)
    message(FATAL_ERROR "installed ${page} differs from man/${page}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
                        ${CMAKE_COMMAND} -DMANIFEST=${BUILD_DIR}/install_manifest_vorlanx.txt -DPACKAGE=vorlanx
                        -P "${SOURCE_DIR}/cmake/uninstall.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "uninstall failed:\n${output}")
endif()
file(GLOB_RECURSE left RELATIVE "${root}" "${root}/*")
if(left)
  message(FATAL_ERROR "left after uninstall: ${left}")
endif()
if(IS_DIRECTORY "${root}${prefix}/share/doc/vorlanx")
  message(FATAL_ERROR "the package's doc folder is left after uninstall")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
