# Fails on any mandoc warning or error in the man pages. mandoc is looked up here, when the test
# runs, since make test may have installed it after the build was configured.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is not installed (make test installs it)")
endif()
execute_process(COMMAND ${MANDOC} -Tlint -Wwarning ${PAGES}
                RESULT_VARIABLE lint_result OUTPUT_VARIABLE lint_output ERROR_VARIABLE lint_output)
if(NOT lint_result EQUAL 0 OR lint_output)
  message(FATAL_ERROR "mandoc -Tlint -Wwarning:\n${lint_output}")
endif()
# Every page filled in: no placeholder of the templates is left.
foreach(page IN LISTS PAGES)
  file(READ "${page}" text)
  if(text MATCHES "@[A-Z_]+@")
    message(FATAL_ERROR "${page} keeps the placeholder ${CMAKE_MATCH_0}")
  endif()
endforeach()
