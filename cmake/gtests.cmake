# Every GoogleTest binary of the suite is registered here, so that each of its tests is a ctest entry
# and the check of test names (scripts/check_test_names.sh) reads every binary's list.
#
#   add_gtests(<target> [<gtest_discover_tests option>...])
#
# A ctest entry is named as the test itself (Suite.test/case): every parameterised suite names its
# cases, and CMake's default would add the printed case after that name a second time.
#
# Each binary also runs whole as one process, its tests in an order shuffled anew each time (the seed
# is in its output), so that no test leans on another having run before it or in another process.
function(add_gtests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES ${ARGN})
  add_test(NAME ${target}_whole_shuffled COMMAND ${target} --gtest_shuffle --gtest_random_seed=0)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  if(arg_PROPERTIES)
    set_tests_properties(${target}_whole_shuffled PROPERTIES ${arg_PROPERTIES})
  endif()
  # Every test of the binary one after another: more time than any one of them.
  set_tests_properties(${target}_whole_shuffled PROPERTIES TIMEOUT 1200)
  set_property(GLOBAL APPEND PROPERTY gtest_binaries ${target})
endfunction()
