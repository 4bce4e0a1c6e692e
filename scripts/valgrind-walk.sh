#!/usr/bin/env bash
# Runs one walk through both tasks, the in-process window tests of the
# typical use and of the group heads' notice, under valgrind's memcheck in
# the ordinary build in build/ (or $BUILD_DIR). Any invalid read or write,
# use of uninitialised memory or bad free fails the run; leaks are left to
# the sanitized run (scripts/test-sanitized.sh), which can tell ours from
# the system libraries'.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/scripts/build.sh"

walks=(
    ProgramTest.TheRoadOfOneTypicalUse
    Tasks/TaskTest.TheNoticeIsTheSameWhateverTheFieldsHold/Heads
)
for walk in "${walks[@]}"; do
    echo "valgrind: $walk"
    valgrind --quiet --error-exitcode=1 --errors-for-leak-kinds=none --track-origins=yes \
        "$build/tests/program/ui_program_tests" --gtest_filter="$walk"
done
