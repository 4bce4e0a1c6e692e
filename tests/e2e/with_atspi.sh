#!/usr/bin/env bash
# Runs one command on a private, throw-away D-Bus session with the
# accessibility bus (AT-SPI) up, as a desktop session brings it up for
# screen readers. Parallel runs never see each other's buses, and both buses
# go away with the command.
#
# Usage: with_atspi.sh COMMAND [ARGS...]
#
# The command runs with DBUS_SESSION_BUS_ADDRESS exported; its exit status
# becomes ours. If the buses cannot be brought up we exit with 125, for a
# usage error with 2, and when interrupted with 128 + the signal number.
#
# ATSPI_TIMEOUT (seconds, default 30) bounds each start-up wait.
#
# This does what dbus-run-session does, and the accessibility bus on top,
# but also stops the session bus and everything on it when it is itself
# told to stop: dbus-run-session dies at once on SIGTERM and leaves its bus
# and its command running, which a test timing out must not.

set -euo pipefail

readonly prog=${0##*/}
readonly setup_failure=125
readonly launcher=/usr/libexec/at-spi-bus-launcher
timeout_s=${ATSPI_TIMEOUT:-30}

die() {
    echo "$prog: $*" >&2
    exit "$setup_failure"
}

(($#)) || {
    echo "usage: $prog COMMAND [ARGS...]" >&2
    exit 2
}
[[ $timeout_s =~ ^[1-9][0-9]*$ ]] || die "ATSPI_TIMEOUT must be a positive whole number of seconds"
[[ -x $launcher ]] || die "$launcher is missing (Debian package at-spi2-core)"
for tool in dbus-daemon dbus-send; do
    command -v "$tool" >/dev/null || die "required program '$tool' is not installed"
done

# As in xsession.sh: should this script be killed outright, its helpers are
# signalled by the kernel instead of outliving it.
orphan_guard=()
if command -v setpriv >/dev/null && setpriv --pdeathsig TERM true 2>/dev/null; then
    orphan_guard=(setpriv --pdeathsig TERM)
fi

workdir=$(mktemp -d -t atspi.XXXXXXXX)
bus_pid=
launcher_pid=
cmd_pid=

# shellcheck disable=SC2317  # only reached through the traps below
cleanup() {
    local rc=$? pid
    trap - EXIT INT TERM HUP
    # In reverse order of start: each is a client of the one after it.
    for pid in $cmd_pid $launcher_pid $bus_pid; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf -- "$workdir"
    exit "$rc"
}

# shellcheck disable=SC2317
on_signal() {
    echo "$prog: interrupted by SIG$1, shutting the buses down" >&2
    exit $((128 + $(kill -l "$1")))
}

trap cleanup EXIT
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP

show_log() {
    if [[ -s $1 ]]; then
        echo "--- last lines of $2 output ---" >&2
        tail -n 20 -- "$1" >&2
    fi
}

# Waits until the probe succeeds, while the process it waits for still runs.
wait_for() {
    local probe=$1 pid=$2 log=$3 what=$4 started=$SECONDS
    until $probe; do
        if ! kill -0 "$pid" 2>/dev/null; then
            show_log "$log" "$what"
            die "$what exited before it was ready"
        fi
        if ((SECONDS - started > timeout_s)); then
            show_log "$log" "$what"
            die "$what was not ready within ${timeout_s}s"
        fi
        sleep 0.05
    done
}

# The session bus prints its address once it accepts connections.
address_file=$workdir/address
bus_log=$workdir/session-bus.log
: >"$address_file"
"${orphan_guard[@]}" dbus-daemon --session --nofork --nosyslog --print-address=3 \
    3>"$address_file" </dev/null >"$bus_log" 2>&1 &
bus_pid=$!

# read only succeeds on a complete line, so a half-written address is never used.
# shellcheck disable=SC2317  # called through wait_for
has_address() {
    read -r DBUS_SESSION_BUS_ADDRESS <"$address_file" && [[ -n $DBUS_SESSION_BUS_ADDRESS ]]
}
wait_for has_address "$bus_pid" "$bus_log" "the session bus"
export DBUS_SESSION_BUS_ADDRESS

launcher_log=$workdir/launcher.log
"${orphan_guard[@]}" "$launcher" --launch-immediately </dev/null >"$launcher_log" 2>&1 &
launcher_pid=$!

# The launcher takes the name org.a11y.Bus once its bus is up. Asking the
# session bus whether the name has an owner, rather than calling the name
# itself, keeps D-Bus from activating a second launcher meanwhile.
# shellcheck disable=SC2317  # called through wait_for
launcher_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_for launcher_ready "$launcher_pid" "$launcher_log" "the accessibility bus launcher"

# In the background, so that a signal reaches our trap at once; the explicit
# <&0 keeps the caller's standard input, which background jobs would lose.
rc=0
"$@" <&0 &
cmd_pid=$!
wait "$cmd_pid" || rc=$?
cmd_pid=
exit "$rc"
