#!/usr/bin/env bash
# Sets everything up, builds the program and starts it on the current desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No desktop to show the program on: DISPLAY and WAYLAND_DISPLAY are unset." >&2
    exit 1
fi
exec "${BUILD_DIR:-$root/build}/app/enrolment" "$@"
