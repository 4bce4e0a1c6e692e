#!/usr/bin/env bash
# Sets everything up, builds the program with warnings as errors and runs
# every test: the reader's, the windows' in-process ones on Qt's offscreen
# platform, and the desktop ones under a private X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DENROLMENT_WERROR=ON -DENROLMENT_TESTS=ON "$@"
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
