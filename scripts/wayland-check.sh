#!/usr/bin/env bash
# Checks by hand that the program runs on Wayland itself, with no X server
# to fall back to. Two parts, each with its own private weston and runtime
# directory, so nothing of the user's desktop is touched:
#
#  1. Under a headless weston: the program starts on Qt's wayland platform
#     (no X server answers, so it chooses Wayland), stays up, and ends with
#     status 0 on SIGTERM. A picture of the screen is taken for a person to
#     look at.
#  2. Under a weston nested in a private X server: the group lists task is
#     walked through as a screen reader would (the end-to-end tests' AT-SPI
#     walk): both windows, the hand-over between them and the notice. The
#     headless weston cannot be used for this: it has no keyboard, so no
#     window could ever become active there.
#
# Usage: scripts/wayland-check.sh [BINARY]
#
# BINARY defaults to the build's app/enrolment. The picture goes to
# $WAYLAND_CHECK_OUT (default: wayland-check/ in the build directory).
# Installs weston and qt6-wayland first when they are missing, through
# sudo unless run as root. Exits 0 when every check passed.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
readonly root
readonly prog=${0##*/}
readonly timeout_s=10
readonly e2e=$root/tests/e2e

# --- shared helpers --------------------------------------------------------

passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "PASS: $name"
    else
        failed=$((failed + 1))
        echo "FAIL: $name"
    fi
}

# A child that has exited but not been reaped yet counts as stopped.
is_running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ $state != Z* ]]
}

# Polls a command until it succeeds or the time is up.
wait_until() {
    local started=$SECONDS
    until "$@"; do
        ((SECONDS - started <= timeout_s)) || return 1
        sleep 0.05
    done
}

runtime=
weston_pid=
program_pid=

# shellcheck disable=SC2317  # only reached through the trap
cleanup() {
    local rc=$? pid
    trap - EXIT
    for pid in $program_pid $weston_pid; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [[ -z $runtime ]] || rm -rf -- "$runtime"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts weston with the given backend and options on a socket in a fresh
# runtime directory of its own, as a session would have, and waits for it.
start_weston() {
    runtime=$(mktemp -d -t wayland-check.XXXXXXXX)
    chmod 700 "$runtime"
    socket=wayland-check-$$
    # --debug lets weston-screenshooter take pictures; without it weston
    # refuses every client the screenshot protocol.
    env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" \
        weston --socket="$socket" --no-config --idle-time=0 --debug --use-pixman \
        --width=1280 --height=1024 --log="$runtime/weston.log" "$@" \
        </dev/null >"$runtime/weston.out" 2>&1 &
    weston_pid=$!
    if ! wait_until test -S "$runtime/$socket"; then
        tail -n 20 "$runtime/weston.log" "$runtime/weston.out" >&2 || true
        echo "$prog: weston did not open its socket within ${timeout_s}s" >&2
        exit 1
    fi
}

# --- part 2, run inside a private X server ---------------------------------

if [[ ${1:-} == --nested ]]; then
    binary=$2
    start_weston --backend=x11-backend.so
    # The walk gives the program a runtime directory of its own, so the
    # socket is named by its full path; with DISPLAY gone the program cannot
    # reach the X server that weston itself draws into.
    launcher=$runtime/enrolment-on-wayland
    printf '#!/bin/sh\nexec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=%q %q "$@"\n' \
        "$runtime/$socket" "$binary" >"$launcher"
    chmod +x "$launcher"
    walk='
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])
import desktop
import test_accessibility

def walk(report):
    test_accessibility.screen_reader_walk(report, sys.argv[2])

walk.__doc__ = "on Wayland: " + test_accessibility.screen_reader_walk.__doc__
sys.exit(desktop.Report("wayland walk").run([walk]))
'
    "$e2e/with_atspi.sh" /usr/bin/python3 -c "$walk" "$e2e" "$launcher"
    exit
fi

# --- part 1, headless ------------------------------------------------------

binary=$(realpath -m -- "${1:-${BUILD_DIR:-$root/build}/app/enrolment}")
out=${WAYLAND_CHECK_OUT:-$(dirname "$(dirname "$binary")")/wayland-check}
[[ -x $binary ]] || {
    echo "$prog: no program at $binary; build it first (scripts/build.sh)" >&2
    exit 2
}

missing=()
for package in weston qt6-wayland; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    as_root=()
    (($(id -u) == 0)) || as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

echo "--- headless weston"
start_weston --backend=headless-backend.so

# No QT_QPA_PLATFORM: the program chooses its platform itself.
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" \
    "$binary" </dev/null >"$runtime/program.out" 2>&1 &
program_pid=$!

# The platform plugin Qt chose is the one its process has loaded and kept.
on_wayland() { grep -q 'libqwayland' "/proc/$program_pid/maps" 2>/dev/null; }
check "the program starts on Qt's wayland platform" wait_until on_wayland
sleep 3
check "it is still running 3 s later" is_running "$program_pid"

mkdir -p "$out"
picture=$out/main-menu.png
rm -f -- "$out"/wayland-screenshot-*.png
if (cd "$out" && WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$runtime weston-screenshooter) \
    >"$runtime/screenshooter.out" 2>&1; then
    shot=$(find "$out" -maxdepth 1 -name 'wayland-screenshot-*.png' | head -n 1)
    mv -- "$shot" "$picture"
    echo "picture of the screen: $picture"
else
    echo "no picture: $(tail -n 1 "$runtime/screenshooter.out")"
fi

kill -TERM "$program_pid"
stopped() { ! is_running "$program_pid"; }
if wait_until stopped; then
    status=0
    wait "$program_pid" || status=$?
    program_pid=
    check "SIGTERM ends it with status 0 (got $status)" test "$status" -eq 0
else
    check "SIGTERM ends it within ${timeout_s}s" false
fi
if [[ -s $runtime/program.out ]]; then
    echo "--- what the program wrote"
    cat -- "$runtime/program.out"
fi

kill -TERM "$weston_pid"
wait "$weston_pid" 2>/dev/null || true
weston_pid=
rm -rf -- "$runtime"
runtime=

echo "--- weston nested in a private X server"
if [[ ! -x /usr/bin/python3 ]] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    check "the walk can run (scripts/setup.sh installs what it needs)" false
elif "$e2e/xsession.sh" -- "$0" --nested "$binary"; then
    check "the walk on Wayland passed" true
else
    check "the walk on Wayland passed" false
fi

echo "wayland check: $passed passed, $failed failed"
((failed == 0))
