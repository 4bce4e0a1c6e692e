#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh, lintian included), then
# installs it on this machine, walks the installed program at a private
# desktop and removes it again (tests/package/install_test.sh). Needs root,
# as installing any package does. Runs of it on one machine take turns.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-package}
BUILD_DIR=$build "$root/scripts/package.sh" "$@"
exec 9>/tmp/enrolment-package-test.lock
flock -w 1200 9
"$root/tests/package/install_test.sh" "$build"/enrolment_*.deb
