# The shape both programs share: every module but main.cpp in <name>_core, which links against either
# backend; the program itself (main.cpp on the real backend) in the build folder's top, where the
# tests, the benchmarks and `make run` look for it; and, with tests on, <name>_tests, its unit and
# whole-program tests on the scripted backend.
#
#   add_program(<name> CORE <module>.cpp... TESTS <module>_test.cpp...)
#
# The C++ library is linked in through platform_real, as for every program on the real backend.
function(add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "CORE;TESTS")
  add_library(${name}_core STATIC ${arg_CORE})
  target_link_libraries(${name}_core PUBLIC platform_core)

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core platform_real)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  if(BUILD_TESTING)
    add_executable(${name}_tests ${arg_TESTS})
    target_link_libraries(${name}_tests PRIVATE ${name}_core platform_script testsupport GTest::gtest_main)
    add_gtests(${name}_tests)
  endif()
endfunction()
