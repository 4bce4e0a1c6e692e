#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that a desktop finds
# everything there: the program, its desktop entry and its icon.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
check() {
    if [ -e "$prefix/$1" ]; then echo "PASS: $1"; else echo "FAIL: $1 is missing"; failed=$((failed + 1)); fi
}
check bin/enrolment
check share/applications/enrolment.desktop
check share/icons/hicolor/32x32/apps/enrolment.xpm

entry=$prefix/share/applications/enrolment.desktop
if desktop-file-validate "$entry"; then echo "PASS: the desktop entry validates"; else echo "FAIL: desktop-file-validate"; failed=$((failed + 1)); fi
grep -qx 'StartupWMClass=enrolment' "$entry" && grep -qx 'Icon=enrolment' "$entry" \
    && echo "PASS: the entry names the windows' class and the icon" \
    || { echo "FAIL: StartupWMClass or Icon"; failed=$((failed + 1)); }
echo "install: $((5 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
