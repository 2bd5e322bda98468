# The Windows release, beside the programs: build-windows/vorlanx-VERSION-windows-x64.zip, holding one
# folder of that name with both programs (stripped), README.txt (the README's Windows section and the
# calculator's walk-through, in CR LF), LICENSE.txt, both man pages as HTML in their Windows form
# (man/*.windows.mdoc) and the example list and rules. cmake/windows_release.cmake puts it together.
find_program(MANDOC_PROGRAM mandoc REQUIRED)
set(release_name vorlanx-${PROJECT_VERSION}-windows-x64)
set(release_zip ${CMAKE_BINARY_DIR}/${release_name}.zip)
set(release_programs vorlanx)
if(TARGET ties)
  list(APPEND release_programs ties)
endif()
list(TRANSFORM release_programs REPLACE "^(.+)$" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE release_files)
add_custom_command(
  OUTPUT ${release_zip}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTAGE=${CMAKE_BINARY_DIR}/${release_name}
          -DZIP=${release_zip} -DVERSION=${PROJECT_VERSION} -DMANDOC=${MANDOC_PROGRAM} -DSTRIP=${CMAKE_STRIP}
          "-DPROGRAMS=${release_files}" -P ${PROJECT_SOURCE_DIR}/cmake/windows_release.cmake
  DEPENDS ${release_programs} ${PROJECT_SOURCE_DIR}/cmake/windows_release.cmake ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/man/vorlanx.1 ${PROJECT_SOURCE_DIR}/man/ties.1
          ${PROJECT_SOURCE_DIR}/man/vorlanx.windows.mdoc ${PROJECT_SOURCE_DIR}/man/ties.windows.mdoc
          ${PROJECT_SOURCE_DIR}/examples/RESULT.TXT ${PROJECT_SOURCE_DIR}/examples/RULES.TIE
  COMMENT "The Windows release ${release_name}.zip"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${release_zip})
