#!/bin/sh
# Reads the test list of every GoogleTest binary named and fails on a name that does not read well:
# a parameterised test without a name generator (its case shown as /0, /1, ...), a case printed as
# a byte dump ("32-byte object <42-60 ...>", which also differs between builds), a name or printed
# case longer than a line of the suite's output can hold, or a test name that begins in lower case
# (every layer names its tests the same way: FixtureOrSuite.WhatHappens).
#
# Usage: scripts/check_test_names.sh BINARY...
set -u
longest=120
status=0
for binary in "$@"; do
    if ! list=$("$binary" --gtest_list_tests); then
        echo "$binary: --gtest_list_tests failed" >&2
        status=1
        continue
    fi
    printf '%s\n' "$list" | awk -v binary="$(basename "$binary")" -v longest="$longest" '
        function refuse(name, why) { printf "%s: %s: %s\n", binary, name, why; bad = 1 }
        # A suite line: "Suite." or, for a typed suite, "Prefix/Suite/Type.  # TypeParam = ..."
        /^[^ ].*\.( +#.*)?$/ {
            suite = $0
            printed = ""
            if (suite ~ / +# TypeParam = /) {
                printed = suite
                sub(/^[^#]*# TypeParam = /, "", printed)
            }
            sub(/ +#.*$/, "", suite)
            if (printed != "" && suite ~ /\/[0-9]+\.$/) refuse(suite, "typed suite without a name generator")
            if (printed ~ /-byte object </) refuse(suite, "type printed as a byte dump")
            if (length(printed) > longest) refuse(suite, "type printed in more than " longest " characters")
            next
        }
        /^  / {
            test = $0
            sub(/^ +/, "", test)
            printed = ""
            if (test ~ / +# GetParam\(\) = /) {
                printed = test
                sub(/^[^#]*# GetParam\(\) = /, "", printed)
            }
            sub(/ +#.*$/, "", test)
            name = suite test
            if (printed != "" && test ~ /\/[0-9]+$/) refuse(name, "parameterised without a name generator")
            if (printed ~ /-byte object </) refuse(name, "case printed as a byte dump")
            if (length(name) > longest) refuse(name, "name longer than " longest " characters")
            own = test
            sub(/\/.*$/, "", own)
            if (own ~ /^[a-z]/) refuse(name, "begins in lower case, where every test name begins with a capital")
            if (length(printed) > longest) refuse(name, "case printed in more than " longest " characters")
        }
        END { exit bad }
    ' || status=1
done
if [ $status -eq 0 ]; then
    names=""
    for binary in "$@"; do names="$names $(basename "$binary")"; done
    echo "test names: every name reads well in$names"
fi
exit $status
