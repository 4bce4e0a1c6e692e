#!/usr/bin/env bash
# Checks that xsession.sh really provides what the end-to-end tests rely on:
# a reachable server with a window manager (or none), the optional DPI and
# two-monitor set-ups, the command's exit status, a window manager that can
# be started again, and a complete tear-down afterwards.
# Each case runs a small shell script inside a session; that script prints
# what went wrong and exits non-zero, and the case fails on any surprise.

# The case scripts are in single quotes on purpose: the shell inside the
# session expands them, not this one.
# shellcheck disable=SC2016

set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
harness=$here/xsession.sh
scratch=$(mktemp -d -t xsession-selftest.XXXXXXXX)
trap 'rm -rf -- "$scratch"' EXIT

passed=0
failed=0

# run_case NAME EXPECTED_STATUS HARNESS_OPTIONS... -- SCRIPT
# The script gets the scratch directory as $1.
run_case() {
    local name=$1 expected=$2 rc=0
    shift 2
    local opts=()
    while [[ $1 != -- ]]; do
        opts+=("$1")
        shift
    done
    local script=$2
    "$harness" "${opts[@]}" -- sh -c "$script" sh "$scratch" >"$scratch/out" 2>&1 || rc=$?
    if ((rc == expected)); then
        passed=$((passed + 1))
        echo "PASS: $name"
    else
        failed=$((failed + 1))
        echo "FAIL: $name (exit status $rc, expected $expected)"
        sed 's/^/    /' "$scratch/out"
    fi
}

fail_case() {
    failed=$((failed + 1))
    echo "FAIL: $1"
}

# The Xft.dpi line must be absent by default, or the --dpi case would prove
# nothing.
run_case "desktop is up: DISPLAY, server, window manager" 0 -- '
    [ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set"; exit 1; }
    [ -n "${XAUTHORITY:-}" ] || { echo "XAUTHORITY is not set"; exit 1; }
    xdpyinfo >/dev/null || { echo "xdpyinfo cannot reach $DISPLAY"; exit 1; }
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" ||
        { echo "no _NET_SUPPORTING_WM_CHECK on the root window"; exit 1; }
    if xrdb -query | grep -q "^Xft\.dpi:"; then
        echo "Xft.dpi is set although --dpi was not given"; exit 1
    fi
    xdpyinfo | grep -q "dimensions: *1280x1024 pixels" ||
        { echo "screen is not 1280x1024"; exit 1; }
'

run_case "--dpi 144 publishes Xft.dpi in RESOURCE_MANAGER" 0 --dpi 144 -- '
    expected=$(printf "Xft.dpi:\t144")
    xrdb -query | grep -qxF "$expected" ||
        { echo "RESOURCE_MANAGER lacks Xft.dpi 144:"; xrdb -query; exit 1; }
'

run_case "--xinerama gives two heads side by side" 0 --xinerama -- '
    heads=$(xdpyinfo -ext XINERAMA | grep "head #")
    printf "%s\n" "$heads" | grep -q "head #0: 1280x1024 @ 0,0" &&
        printf "%s\n" "$heads" | grep -q "head #1: 1280x1024 @ 1280,0" &&
        [ "$(printf "%s\n" "$heads" | wc -l)" -eq 2 ] ||
        { echo "unexpected Xinerama heads:"; printf "%s\n" "$heads"; exit 1; }
'

run_case "--second-screen runs the window manager on the second of two screens" 0 --second-screen -- '
    case $DISPLAY in *.1) ;; *) echo "DISPLAY is $DISPLAY"; exit 1 ;; esac
    [ "$(xdpyinfo | grep -c "^screen #")" -eq 2 ] || { echo "the server has not two screens"; exit 1; }
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" ||
        { echo "no window manager on the second screen"; exit 1; }
    if xprop -display "${DISPLAY%.1}.0" -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; then
        echo "a window manager announced itself on the first screen"; exit 1
    fi
'

run_case "--second-screen and --xinerama together are a usage error" 2 --second-screen --xinerama -- 'exit 0'

run_case "the command's exit status is passed on" 7 -- 'exit 7'

run_case "an unknown window manager is a usage error" 2 --wm no-such-wm -- 'exit 0'

run_case "--wm none leaves the screen unmanaged" 0 --wm none -- '
    [ "$XSESSION_WM" = none ] || { echo "XSESSION_WM is \"$XSESSION_WM\""; exit 1; }
    if xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; then
        echo "a window manager announced itself"; exit 1
    fi
'

# A test that kills the window manager must be able to bring the same one
# back. The server may hand the new one the same window ids, so what shows
# the change is the check window vanishing and then existing again.
run_case "the window manager can be killed and started again" 0 --wm openbox -- '
    wm_name() {
        id=$(xprop -root _NET_SUPPORTING_WM_CHECK | grep -o "0x[0-9a-f]*") &&
            xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q "\"Openbox\""
    }
    wm_name || { echo "openbox is not the one running"; exit 1; }
    kill "$XSESSION_WM_PID" || { echo "no window manager process $XSESSION_WM_PID"; exit 1; }
    for _ in $(seq 100); do wm_name || break; sleep 0.05; done
    wm_name && { echo "the killed openbox still announces itself"; exit 1; }
    "$XSESSION_WM_START" >/dev/null 2>&1 &
    for _ in $(seq 100); do
        wm_name && { kill $!; exit 0; }
        sleep 0.05
    done
    echo "no new openbox announced itself within 5 s"; kill $!; exit 1
'

run_case "session details can be recorded" 0 -- '
    out=$1
    echo "${DISPLAY#:}" >"$out/display"
    dirname "$XAUTHORITY" >"$out/tmpdir"
    xauth -f "$XAUTHORITY" extract "$out/cookie" "$DISPLAY" &&
        XAUTHORITY=$out/cookie xdpyinfo >/dev/null ||
        { echo "a copied cookie does not open the server"; exit 1; }
'
if [[ -s $scratch/display && -s $scratch/cookie ]]; then
    display=$(<"$scratch/display")
    if XAUTHORITY=$scratch/cookie xdpyinfo -display ":$display" >/dev/null 2>&1; then
        fail_case "server :$display still answers after xsession.sh returned"
    else
        passed=$((passed + 1))
        echo "PASS: server :$display is gone afterwards"
    fi
    tmpdir=$(<"$scratch/tmpdir")
    if [[ -e $tmpdir ]]; then
        fail_case "temporary directory $tmpdir was left behind"
    else
        passed=$((passed + 1))
        echo "PASS: temporary directory is removed"
    fi
else
    fail_case "tear-down could not be checked: no session details were recorded"
fi

echo "xsession selftest: $passed passed, $failed failed"
((failed == 0))
