#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (or $BUILD_DIR), passing any
# arguments on to CMake's configure step, and runs the reader's tests, the
# in-process window tests and the desktop tests under them. An invalid
# memory access, undefined behaviour or a leak fails the run; leaks inside
# the system's own libraries are waived by tests/lsan.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-asan}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DENROLMENT_SANITIZE=ON -DENROLMENT_TESTS=ON "$@" >/dev/null
cmake --build "$build"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L 'unit|ui|e2e'
