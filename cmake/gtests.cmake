# Every GoogleTest binary of the suite is registered here, so that each of its tests is a ctest entry
# and the check of test names (scripts/check_test_names.sh) reads every binary's list.
#
#   add_gtests(<target> [<gtest_discover_tests option>...])
function(add_gtests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 ${ARGN})
  set_property(GLOBAL APPEND PROPERTY gtest_binaries ${target})
endfunction()
