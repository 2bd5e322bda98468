# Lintian on the package that check_package.cmake built: an error or a warning fails, info tags are
# shown too.
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (make test-deps installs it)")
endif()
file(GLOB packages "${OUTPUT_DIR}/*.deb")
if(NOT packages)
  message(FATAL_ERROR "no package in ${OUTPUT_DIR}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info ${packages}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian reports errors or warnings")
endif()
