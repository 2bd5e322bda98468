#!/bin/sh
# Builds the libFuzzer targets with clang in a build folder of their own and runs them all at once,
# each for SECONDS from its seeds in fuzz/corpus/<target>/ (new inputs go to BUILD/fuzz/corpus/, so
# the kept seeds stay small). An input that breaks a check is kept in BUILD/fuzz/found/<target>/; copy it to
# fuzz/found/<target>/ and replay_test.cpp keeps it as a regression test.
#
# Usage: fuzz/run.sh [--if-available] BUILD SECONDS
# With --if-available a machine without clang++ and its libFuzzer runtime builds nothing, says so and
# exits 77, which the suite counts as skipped.
set -eu
optional=no
if [ "${1:-}" = "--if-available" ]; then
    optional=yes
    shift
fi
[ $# -eq 2 ] || { echo "usage: $0 [--if-available] BUILD SECONDS" >&2; exit 2; }
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${FUZZ_CXX:-clang++}
targets="entry keys numbers rules blocks"

probe=$(mktemp -d /tmp/fuzz_probe_XXXXXX)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
if ! command -v "$cxx" >/dev/null 2>&1 ||
    ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
    message="fuzz: no $cxx with the libFuzzer runtime (Debian: clang, libclang-rt-14-dev); nothing built"
    if [ $optional = yes ]; then
        echo "$message"
        exit 77
    fi
    echo "$message" >&2
    exit 1
fi

mkdir -p "$build"
# Absolute, since the file-reading targets work in a folder of their own.
build=$(cd "$build" && pwd)
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DFUZZ=ON -DBUILD_TESTING=OFF \
        -DSANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzzers >"$build/fuzz-build.log" 2>&1 ||
    { cat "$build/fuzz-build.log" >&2; exit 1; }

# The targets run side by side, each on a core of its own where there are enough, and their results
# are told in order once all have ended.
pids=""
for target in $targets; do
    corpus="$build/fuzz/corpus/$target"
    found="$build/fuzz/found/$target"
    mkdir -p "$corpus" "$found"
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$found/" \
        "$corpus" "$root/fuzz/corpus/$target" >"$build/fuzz/$target.log" 2>&1 &
    pids="$pids $!"
done

status=0
set -- $pids
for target in $targets; do
    pid=$1
    shift
    found="$build/fuzz/found/$target"
    log="$build/fuzz/$target.log"
    if wait "$pid"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$target: ${runs:-?} inputs in ${seconds} s, every check held"
    else
        echo "fuzz_$target: an input broke a check; it is in $found/ (log: $log)"
        grep -E 'broken promise|ERROR|SUMMARY|runtime error' "$log" | head -5
        status=1
    fi
done
exit $status
