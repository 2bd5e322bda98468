# Puts the Windows release together (run by cmake/windows_zip.cmake with SOURCE_DIR, STAGE, ZIP,
# VERSION, MANDOC, STRIP and PROGRAMS set): the folder STAGE, then ZIP of it.

# Windows' editors want CR LF; a text that has it already keeps it.
function(write_crlf path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()

# A section of README.md: from its "## " heading to the next one, without the heading's hashes.
function(readme_section readme heading out)
  string(FIND "${readme}" "\n## ${heading}\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "README.md has no section \"${heading}\"")
  endif()
  math(EXPR start "${start} + 4")
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(FIND "${rest}" "\n## " end)
  string(SUBSTRING "${rest}" 0 ${end} section)
  set(${out} "${section}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/examples")

foreach(program IN LISTS PROGRAMS)
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND "${STRIP}" -o "${STAGE}/${name}" "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(READ "${SOURCE_DIR}/README.md" readme)
readme_section("${readme}" "On Windows" windows)
readme_section("${readme}" "Walk-through: a chart and a load card" walkthrough)
# The walk-through's table, without the paragraph after it on the Unix desk's printer.
string(FIND "${walkthrough}" "\nThe card reads" tableEnd)
if(tableEnd GREATER 0)
  string(SUBSTRING "${walkthrough}" 0 ${tableEnd} walkthrough)
endif()
write_crlf("${STAGE}/README.txt" "vorlanx ${VERSION} for Windows\n\n${windows}\n${walkthrough}\n")

file(READ "${SOURCE_DIR}/LICENSE" licence)
write_crlf("${STAGE}/LICENSE.txt" "${licence}")

set(windows_note "<p><b>On Windows</b> (see README.txt): where this page speaks of CUPS destinations, \
lpstat and LPDEST, read the printers Windows lists (Settings, Printers &amp; scanners; the default \
printer when none is named; -P \"Office Printer\" or VORLANX_PRINTER for another, \\\\server\\name \
for a shared one), each card one RAW job; paths may be written C:\\..., .\\card.txt, ..\\card.txt or \
~\\card.txt (under USERPROFILE) as well as with slashes.</p>")
foreach(page vorlanx ties)
  set(PROJECT_VERSION "${VERSION}")
  # The examples travel in the zip's own folder.
  set(INSTALLED_DOCDIR ".")
  configure_file("${SOURCE_DIR}/man/${page}.1" "${STAGE}/${page}.1" @ONLY)
  execute_process(COMMAND "${MANDOC}" -Thtml "${STAGE}/${page}.1" OUTPUT_VARIABLE html COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${STAGE}/${page}.1")
  # The pages speak of a Unix desk; on Windows the printers and paths are Windows' own.
  string(REPLACE "<body>" "<body>\n${windows_note}" html "${html}")
  file(WRITE "${STAGE}/${page}.html" "${html}")
endforeach()

file(COPY "${SOURCE_DIR}/examples/RESULT.TXT" "${SOURCE_DIR}/examples/RULES.TIE" DESTINATION "${STAGE}/examples")

get_filename_component(parent "${STAGE}" DIRECTORY)
get_filename_component(folder "${STAGE}" NAME)
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip "${folder}" WORKING_DIRECTORY "${parent}"
                COMMAND_ERROR_IS_FATAL ANY)
