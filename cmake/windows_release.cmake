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

# Where the block of a heading ends in text (which starts just after the heading's line): at the
# next line that begins with one of the headings given, or at the end.
function(block_end text headings out)
  string(LENGTH "${text}" end)
  foreach(heading IN LISTS headings)
    string(FIND "${text}" "\n${heading} " at)
    if(at GREATER -1 AND at LESS end)
      math(EXPR end "${at} + 1")
    endif()
  endforeach()
  set(${out} ${end} PARENT_SCOPE)
endfunction()

# A page's Windows form: each heading's block of the fragment (man/PAGE.windows.mdoc, its comment
# lines dropped) takes the place of the page's block of that heading, a .Sh's to the next .Sh, a
# .Ss's to the next .Ss or .Sh. A heading the page lacks is an error, so that a renamed Unix section
# is never left in its Unix words.
function(windows_page page fragment out)
  string(REGEX REPLACE "(^|\n)\\.\\\\\"[^\n]*" "" fragment "${fragment}")
  string(REGEX REPLACE "^\n+" "" fragment "${fragment}")
  while(NOT fragment STREQUAL "")
    string(FIND "${fragment}" "\n" lineEnd)
    string(SUBSTRING "${fragment}" 0 ${lineEnd} heading)
    if(NOT heading MATCHES "^\\.S[hs] ")
      message(FATAL_ERROR "a Windows page fragment holds text outside a heading: ${heading}")
    endif()
    math(EXPR bodyStart "${lineEnd} + 1")
    string(SUBSTRING "${fragment}" ${bodyStart} -1 rest)
    block_end("${rest}" ".Sh;.Ss" blockLength)
    string(SUBSTRING "${rest}" 0 ${blockLength} body)
    string(SUBSTRING "${rest}" ${blockLength} -1 fragment)

    string(FIND "${page}" "\n${heading}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "the page has no \"${heading}\" for its Windows form")
    endif()
    string(LENGTH "\n${heading}\n" headingLength)
    math(EXPR pageBodyStart "${at} + ${headingLength}")
    string(SUBSTRING "${page}" 0 ${pageBodyStart} before)
    string(SUBSTRING "${page}" ${pageBodyStart} -1 after)
    if(heading MATCHES "^\\.Sh ")
      block_end("${after}" ".Sh" oldLength)
    else()
      block_end("${after}" ".Sh;.Ss" oldLength)
    endif()
    string(SUBSTRING "${after}" ${oldLength} -1 after)
    set(page "${before}${body}${after}")
  endwhile()
  set(${out} "${page}" PARENT_SCOPE)
endfunction()

# The pages speak of a Unix desk; the release's pages have Windows' printers, paths and console in
# their place, checked as the Unix pages are (packaging/lint_man_pages.cmake).
foreach(page vorlanx ties)
  set(PROJECT_VERSION "${VERSION}")
  # The examples travel in the zip's own folder.
  set(INSTALLED_DOCDIR ".")
  file(READ "${SOURCE_DIR}/man/${page}.1" unix)
  file(READ "${SOURCE_DIR}/man/${page}.windows.mdoc" fragment)
  windows_page("${unix}" "${fragment}" windows)
  file(WRITE "${STAGE}/${page}.windows.1" "${windows}")
  configure_file("${STAGE}/${page}.windows.1" "${STAGE}/${page}.1" @ONLY)
  file(REMOVE "${STAGE}/${page}.windows.1")
  execute_process(COMMAND "${MANDOC}" -Tlint -Wwarning "${STAGE}/${page}.1" RESULT_VARIABLE lint_result
                  OUTPUT_VARIABLE lint_output ERROR_VARIABLE lint_output)
  if(NOT lint_result EQUAL 0 OR lint_output)
    message(FATAL_ERROR "mandoc -Tlint -Wwarning on the Windows ${page}.1:\n${lint_output}")
  endif()
  execute_process(COMMAND "${MANDOC}" -Thtml "${STAGE}/${page}.1" OUTPUT_VARIABLE html COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${STAGE}/${page}.1")
  file(WRITE "${STAGE}/${page}.html" "${html}")
endforeach()

file(COPY "${SOURCE_DIR}/examples/RESULT.TXT" "${SOURCE_DIR}/examples/RULES.TIE" DESTINATION "${STAGE}/examples")

get_filename_component(parent "${STAGE}" DIRECTORY)
get_filename_component(folder "${STAGE}" NAME)
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip "${folder}" WORKING_DIRECTORY "${parent}"
                COMMAND_ERROR_IS_FATAL ANY)
