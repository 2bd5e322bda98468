#!/bin/sh
# Configures the tree as a user or packager who wants only the two programs does (BUILD_TESTING=OFF),
# in a scratch folder, and fails when that build would look for or link the test libraries: GoogleTest
# (refused outright here, so that even a look fails the configure) or libvterm, in the cache or in a
# program's link line. It also fails when the programs, their man pages or the package are missing
# from that build. Configuring only: compiling the programs again would cost the suite more than the
# check is worth, and the suite's own build compiles every source of theirs.
#
# Usage: scripts/check_build_without_tests.sh CMAKE SOURCE_FOLDER CXX_COMPILER
set -u
cmake=$1
source=$2
compiler=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/without_tests_XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "without tests: $*" >&2; status=1; }

if ! "$cmake" -S "$source" -B "$scratch" -G "Unix Makefiles" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_CXX_COMPILER="$compiler" >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    fail "the configure failed"
    exit 1
fi
if grep -v '^CMAKE_DISABLE_FIND_PACKAGE_GTest:' "$scratch/CMakeCache.txt" | grep -i 'gtest\|vterm' >&2; then
    fail "the cache names a test library"
fi
for program in vorlanx ties; do
    link="$scratch/src/$program/CMakeFiles/$program.dir/link.txt"
    if [ ! -f "$link" ]; then fail "no program $program"; continue; fi
    if grep -i 'gtest\|vterm' "$link" >&2; then fail "$program links a test library"; fi
    [ -f "$scratch/man/$program.1" ] || fail "no man page $program.1"
done
[ -f "$scratch/CPackConfig.cmake" ] || fail "no package"
exit $status
