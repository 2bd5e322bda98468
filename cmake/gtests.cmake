# Every GoogleTest binary of the suite is registered here, so that each of its tests is a ctest entry
# and the check of test names (scripts/check_test_names.sh) reads every binary's list.
#
#   add_gtests(<target> [<gtest_discover_tests option>...])
#
# A ctest entry is named as the test itself (Suite.test/case): every parameterised suite names its
# cases, and CMake's default would add the printed case after that name a second time.
function(add_gtests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES ${ARGN})
  set_property(GLOBAL APPEND PROPERTY gtest_binaries ${target})
endfunction()
