# Builds the Debian package into OUTPUT_DIR with the build tree's CPack settings, then checks what
# is in it: the programs stripped, the man pages and changelog gzipped, the copyright file, and
# dependencies computed from the binaries, and the licence of LICENSE in the copyright file.
file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(COMMAND ${CPACK} -G DEB -B "${OUTPUT_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake"
                WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages "${OUTPUT_DIR}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${OUTPUT_DIR}, found: ${packages}")
endif()

execute_process(COMMAND dpkg-deb -c "${packages}" OUTPUT_VARIABLE contents RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed on ${packages}")
endif()
foreach(file
    ./usr/bin/vorlanx ./usr/bin/ties
    ./usr/share/man/man1/vorlanx.1.gz ./usr/share/man/man1/ties.1.gz
    ./usr/share/doc/vorlanx/copyright ./usr/share/doc/vorlanx/changelog.gz
    ./usr/share/doc/vorlanx/README.md ./usr/share/doc/vorlanx/examples/RESULT.TXT)
  string(FIND "${contents}" " ${file}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} is not in the package:\n${contents}")
  endif()
endforeach()
if(contents MATCHES "man1/[a-z]+\\.1\n")
  message(FATAL_ERROR "an uncompressed man page is in the package:\n${contents}")
endif()

execute_process(COMMAND dpkg-deb -f "${packages}" Package Version Depends Description
                OUTPUT_VARIABLE control)
foreach(field "Package: vorlanx" "Version: ${VERSION}" "Depends: .*libc6" "Description: .+\n .+")
  if(NOT control MATCHES "${field}")
    message(FATAL_ERROR "control field ${field} not found in:\n${control}")
  endif()
endforeach()

set(unpacked "${OUTPUT_DIR}/unpacked")
execute_process(COMMAND dpkg-deb -x "${packages}" "${unpacked}" RESULT_VARIABLE result)
foreach(program vorlanx ties)
  execute_process(COMMAND file -b "${unpacked}/usr/bin/${program}" OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES "ELF" OR kind MATCHES "not stripped")
    message(FATAL_ERROR "usr/bin/${program} in the package is not a stripped program: ${kind}")
  endif()
endforeach()
foreach(page vorlanx ties)
  execute_process(COMMAND gzip -dc "${unpacked}/usr/share/man/man1/${page}.1.gz" OUTPUT_VARIABLE text)
  file(READ "${SOURCE_DIR}/man/${page}.1" source)
  if(NOT text STREQUAL source)
    message(FATAL_ERROR "${page}.1.gz in the package is not man/${page}.1")
  endif()
endforeach()
# The copyright file grants the licence of LICENSE, word for word: its holder line and, in the
# License paragraph, its text with each line indented and each blank line a lone ".".
file(READ "${SOURCE_DIR}/LICENSE" licence)
file(READ "${unpacked}/usr/share/doc/vorlanx/copyright" copyright)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by the licence text")
endif()
set(holder "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" licence_paragraph "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n$" "" licence_paragraph "${licence_paragraph}")
string(REPLACE "\n" "\n " licence_paragraph "License: Expat\n${licence_paragraph}")
string(APPEND licence_paragraph "\n")
foreach(part "\nCopyright: ${holder}\nLicense: Expat\n" "\n\n${licence_paragraph}")
  string(FIND "${copyright}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's copyright file does not carry LICENSE; expected:\n${part}")
  endif()
endforeach()
file(REMOVE_RECURSE "${unpacked}")
