# Fails on any mandoc warning or error in the man pages.
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is not installed (make deps installs it)")
endif()
execute_process(COMMAND ${MANDOC} -Tlint -Wwarning ${PAGES}
                RESULT_VARIABLE lint_result OUTPUT_VARIABLE lint_output ERROR_VARIABLE lint_output)
if(NOT lint_result EQUAL 0 OR lint_output)
  message(FATAL_ERROR "mandoc -Tlint -Wwarning:\n${lint_output}")
endif()
