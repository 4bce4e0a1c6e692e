#!/usr/bin/env bash
# Runs one command inside a private, throw-away X desktop: its own Xvfb
# server on a free display, protected by a fresh cookie, with a window
# manager of the caller's choice (openbox unless told otherwise). Everything
# is torn down again when the command ends, so several copies can run side
# by side (ctest -j) without seeing each other.
#
# Usage: xsession.sh [--wm NAME] [--dpi N] [--xinerama | --second-screen] -- COMMAND [ARGS...]
#
#   --wm NAME    the window manager: openbox (the default), xfwm4, metacity,
#                icewm, fluxbox, kwin_x11, mutter (on X11), twm (no EWMH),
#                or none; or mutter-wayland, a GNOME-like Wayland session
#                with no Xvfb: mutter as a headless Wayland compositor, its
#                XWayland as the X server
#   --dpi N      publish Xft.dpi: N in the root window's RESOURCE_MANAGER
#                (what toolkits such as Qt read as the logical DPI) and make
#                the server report the same physical resolution
#   --xinerama   two 1280x1024 monitors side by side (one 2560x1024 screen,
#                reported through RandR and Xinerama as two heads) instead of
#                a single 1280x1024 monitor
#   --second-screen  an X server of two screens of 1280x1024 each, two
#                root windows rather than two monitors of one; the window
#                manager and the command run on the second one (DISPLAY=:N.1),
#                and nothing manages the first
#
# The command runs with DISPLAY and XAUTHORITY exported and WAYLAND_DISPLAY
# removed, so it can only talk to this server; under mutter-wayland,
# WAYLAND_DISPLAY names mutter's socket by its full path, as a program in a
# Wayland session would have it. XSESSION_WM names the window manager;
# for the X11 ones XSESSION_WM_PID is its process and XSESSION_WM_START a
# command that starts it once more (for tests that kill it and bring it
# back). The command's exit status becomes ours.
# If the desktop itself cannot be brought up we exit with 125, for a usage
# error with 2, and when interrupted with 128 + the signal number.
#
# XSESSION_TIMEOUT (seconds, default 30) bounds each start-up wait.

set -euo pipefail

readonly prog=${0##*/}
readonly setup_failure=125
timeout_s=${XSESSION_TIMEOUT:-30}

usage() {
    echo "usage: $prog [--wm NAME] [--dpi N] [--xinerama | --second-screen] -- COMMAND [ARGS...]" >&2
    exit 2
}

die() {
    echo "$prog: $*" >&2
    exit "$setup_failure"
}

readonly window_managers=(openbox xfwm4 metacity icewm fluxbox kwin_x11 mutter twm none
    mutter-wayland)
wm=openbox
dpi=
xinerama=0
second_screen=0
while (($#)); do
    case $1 in
        --wm)
            (($# >= 2)) || usage
            wm=$2
            shift 2
            ;;
        --wm=*)
            wm=${1#--wm=}
            shift
            ;;
        --dpi)
            (($# >= 2)) || usage
            dpi=$2
            shift 2
            ;;
        --dpi=*)
            dpi=${1#--dpi=}
            shift
            ;;
        --xinerama)
            xinerama=1
            shift
            ;;
        --second-screen)
            second_screen=1
            shift
            ;;
        --)
            shift
            break
            ;;
        -h | --help)
            usage
            ;;
        *)
            echo "$prog: unknown option '$1' (put the command after --)" >&2
            usage
            ;;
    esac
done
(($#)) || usage
if [[ -n $dpi && ! $dpi =~ ^[1-9][0-9]*$ ]]; then
    echo "$prog: --dpi needs a positive whole number, got '$dpi'" >&2
    usage
fi
if [[ " ${window_managers[*]} " != *" $wm "* ]]; then
    echo "$prog: unknown window manager '$wm' (one of: ${window_managers[*]})" >&2
    usage
fi
if [[ $wm == mutter-wayland ]] && ((xinerama)); then
    echo "$prog: --xinerama works with X servers of our own only, not with mutter-wayland" >&2
    usage
fi
if ((second_screen)) && { [[ $wm == mutter-wayland ]] || ((xinerama)); }; then
    echo "$prog: --second-screen works with X servers of our own only, and not with --xinerama" >&2
    usage
fi
[[ $timeout_s =~ ^[1-9][0-9]*$ ]] || die "XSESSION_TIMEOUT must be a positive whole number of seconds"

tools=(xprop xwininfo od ps)
[[ $wm == mutter-wayland ]] || tools+=(Xvfb xauth)
((xinerama)) && tools+=(xrandr)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || die "required program '$tool' is not installed"
done

# If this script is killed outright (SIGKILL) its traps never run; asking the
# kernel to signal our helpers when their parent dies keeps them from
# outliving us. setpriv is optional: without it only that corner case is lost.
orphan_guard=()
if command -v setpriv >/dev/null && setpriv --pdeathsig TERM true 2>/dev/null; then
    orphan_guard=(setpriv --pdeathsig TERM)
fi

workdir=$(mktemp -d -t xsession.XXXXXXXX)
xvfb_pid=
wm_pid=
bus_pid=
cmd_pid=

# "kill -0" alone would keep seeing a child that has exited but not been
# reaped yet, so zombies count as stopped.
is_running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ $state != Z* ]]
}

# shellcheck disable=SC2317  # only reached through the traps below
# Asks a process to stop, gives it a few seconds, then insists.
stop_process() {
    local pid=$1 i
    [[ -n $pid ]] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        is_running "$pid" || break
        sleep 0.05
    done
    if is_running "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# shellcheck disable=SC2317
cleanup() {
    local rc=$?
    trap - EXIT INT TERM HUP
    # Stop in reverse order of start: the command and the window manager are
    # clients of the server, so they go first.
    stop_process "$cmd_pid"
    stop_process "$wm_pid"
    stop_process "$bus_pid"
    stop_process "$xvfb_pid"
    rm -rf -- "$workdir"
    exit "$rc"
}

# shellcheck disable=SC2317
on_signal() {
    echo "$prog: interrupted by SIG$1, shutting the X session down" >&2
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

# Every window manager runs with a home, configuration and runtime folder of
# its own, so the user's settings never reach the tests and nothing the
# window manager saves outlives the session. Where it can be set, focus is
# made deterministic: new windows get it, the pointer never moves it.
wm_home=$workdir/wm
mkdir -p "$wm_home/config" "$wm_home/cache" "$wm_home/data" "$wm_home/runtime"
chmod 700 "$wm_home/runtime"
wm_env=(HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/config" XDG_CACHE_HOME="$wm_home/cache"
    XDG_DATA_HOME="$wm_home/data" XDG_RUNTIME_DIR="$wm_home/runtime"
    GSETTINGS_BACKEND=memory)
wm_command=()
write_wm_config() {
    case $wm in
        openbox)
            mkdir -p "$wm_home/config/openbox"
            cat >"$wm_home/config/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
  </focus>
  <placement>
    <policy>Smart</policy>
  </placement>
  <desktops>
    <number>1</number>
  </desktops>
</openbox_config>
EOF
            wm_command=(openbox --sm-disable --config-file "$wm_home/config/openbox/rc.xml")
            ;;
        xfwm4)
            # Without its settings daemon xfwm4 runs on its built-in
            # defaults, which already give new windows the focus.
            wm_command=(xfwm4 --compositor=off --sm-client-disable)
            ;;
        metacity)
            wm_command=(metacity --sm-disable --no-composite)
            ;;
        icewm)
            mkdir -p "$wm_home/icewm"
            cat >"$wm_home/icewm/preferences" <<'EOF'
ClickToFocus=1
FocusOnAppRaise=1
RequestFocusOnAppRaise=1
FocusChangesWorkspace=0
WorkspaceNames=" 1 "
ShowTaskBar=1
EOF
            wm_env+=(ICEWM_PRIVCFG="$wm_home/icewm")
            wm_command=(icewm --config="$wm_home/icewm/preferences")
            ;;
        fluxbox)
            mkdir -p "$wm_home/fluxbox" "$wm_home/.fluxbox"
            # Its style's wallpaper is set by a helper that needs an image
            # tool; without one the helper puts up a message window of its
            # own a moment after start, which takes the focus from whatever
            # window is new then. The overlay, where fluxbox looks for it
            # in its home, keeps the helper from running.
            echo "background: unset" >"$wm_home/.fluxbox/overlay"
            cat >"$wm_home/fluxbox/init" <<'EOF'
session.screen0.focusModel: ClickFocus
session.screen0.focusNewWindows: true
session.screen0.workspaces: 1
session.screen0.toolbar.visible: true
EOF
            wm_command=(fluxbox -rc "$wm_home/fluxbox/init")
            ;;
        kwin_x11)
            cat >"$wm_home/config/kwinrc" <<'EOF'
[Compositing]
Enabled=false

[Windows]
FocusPolicy=ClickToFocus
FocusStealingPreventionLevel=0

[Desktops]
Number=1
EOF
            wm_command=(kwin_x11 --replace)
            ;;
        mutter)
            wm_command=(mutter --x11 --replace --sm-disable)
            ;;
        twm)
            # twm has no EWMH check window; the icon manager it opens once it
            # has taken over the screen is what tells us it is ready.
            cat >"$wm_home/twmrc" <<'EOF'
ShowIconManager
RandomPlacement
NoGrabServer
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
EOF
            wm_command=(twm -f "$wm_home/twmrc")
            ;;
    esac
}

# GNOME's, KDE's and Xfce's window managers want a session bus (xfwm4 for
# its settings daemon); a private one keeps them off the user's.
if [[ $wm == kwin_x11 || $wm == mutter* || $wm == xfwm4 ]]; then
    bus_socket=$wm_home/runtime/bus
    "${orphan_guard[@]}" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$bus_socket" </dev/null >"$workdir/dbus.log" 2>&1 &
    bus_pid=$!
    started=$SECONDS
    until [[ -S $bus_socket ]]; do
        is_running "$bus_pid" || { show_log "$workdir/dbus.log" dbus-daemon; die "dbus-daemon exited"; }
        ((SECONDS - started <= timeout_s)) || die "dbus-daemon did not open its socket within ${timeout_s}s"
        sleep 0.05
    done
    wm_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_socket")
fi

# An EWMH window manager announces itself with _NET_SUPPORTING_WM_CHECK on
# the root window once it has taken over the screen.
wm_ready() {
    if [[ $wm == twm ]]; then
        xwininfo -root -tree 2>/dev/null | grep -q '"TWM Icon Manager"'
    else
        [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]]
    fi
}

wait_for_wm() {
    local started=$SECONDS
    until wm_ready; do
        if ! is_running "$wm_pid"; then
            show_log "$wm_log" "$wm"
            die "$wm exited before it managed the screen"
        fi
        if ((SECONDS - started > timeout_s)); then
            show_log "$wm_log" "$wm"
            die "$wm did not take over the screen within ${timeout_s}s"
        fi
        sleep 0.05
    done
}

wm_log=$workdir/wm.log

# A private X server of our own, on a display it picks itself.
start_xvfb() {
    # The server learns the cookie from its own authority file. Its display
    # number is not known yet, and the server does not care which display an
    # entry names, so a placeholder is used there; the client file gets the
    # real one below.
    local cookie server_auth client_auth screen_size display_file xvfb_log display started
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    [[ ${#cookie} -eq 32 ]] || die "could not generate an X authorization cookie"
    server_auth=$workdir/server.xauth
    client_auth=$workdir/client.xauth
    # xauth complains about files that do not exist yet; empty ones are valid.
    : >"$server_auth"
    : >"$client_auth"
    xauth -q -f "$server_auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" ||
        die "could not write the server authority file"

    # Two monitors are made by cutting one wide screen into two RandR
    # monitors (see below). The obvious "+xinerama -screen 0 ... -screen 1
    # ..." does not work with Xvfb: it cannot place its screens, so both
    # heads sit at 0,0, and Qt, which prefers RandR monitors, would see one
    # screen anyway.
    if ((xinerama)); then
        screen_size=2560x1024x24
    else
        screen_size=1280x1024x24
    fi
    # The physical size the server reports follows the requested DPI, and
    # the conventional 96 otherwise, so millimetre sizes can be derived below.
    server_dpi=${dpi:-96}

    # -displayfd lets the server pick a free display itself and tell us its
    # number once it accepts connections, so parallel runs never race for a
    # number. -noreset keeps root window properties such as RESOURCE_MANAGER
    # alive even if every client disconnects for a moment.
    display_file=$workdir/display
    xvfb_log=$workdir/xvfb.log
    : >"$display_file"
    local screens=(-screen 0 "$screen_size")
    ((second_screen)) && screens+=(-screen 1 "$screen_size")
    "${orphan_guard[@]}" Xvfb -displayfd 3 "${screens[@]}" -dpi "$server_dpi" \
        -nolisten tcp -noreset -auth "$server_auth" \
        3>"$display_file" </dev/null >"$xvfb_log" 2>&1 &
    xvfb_pid=$!

    started=$SECONDS
    while :; do
        # The number is followed by a newline; read only succeeds on a
        # complete line, so a half-written number is never used.
        if read -r display <"$display_file" && [[ $display =~ ^[0-9]+$ ]]; then
            break
        fi
        if ! is_running "$xvfb_pid"; then
            show_log "$xvfb_log" Xvfb
            die "Xvfb exited before it was ready"
        fi
        if ((SECONDS - started > timeout_s)); then
            show_log "$xvfb_log" Xvfb
            die "Xvfb did not report a display within ${timeout_s}s"
        fi
        sleep 0.05
    done
    xauth -q -f "$client_auth" add ":$display" MIT-MAGIC-COOKIE-1 "$cookie" ||
        die "could not write the client authority file"
    # Clients on the second screen connect to the same display; only the
    # screen they take as their default differs.
    if ((second_screen)); then
        export DISPLAY=:$display.1
    else
        export DISPLAY=:$display
    fi
    export XAUTHORITY=$client_auth
    unset WAYLAND_DISPLAY SESSION_MANAGER

    # Left and right halves become monitors. The server answers Xinerama
    # queries from RandR monitors, so the window manager and Qt both see two
    # 1280x1024 heads side by side. This has to happen before the window
    # manager starts, because most read the head layout only once.
    if ((xinerama)); then
        local mm_w=$(((1280 * 254 + server_dpi * 5) / (server_dpi * 10)))
        local mm_h=$(((1024 * 254 + server_dpi * 5) / (server_dpi * 10)))
        if ! xrandr --setmonitor xsession-left "1280/${mm_w}x1024/${mm_h}+0+0" screen >/dev/null ||
            ! xrandr --setmonitor xsession-right "1280/${mm_w}x1024/${mm_h}+1280+0" none >/dev/null; then
            die "could not split the screen into two monitors with xrandr"
        fi
    fi
}

start_x11_wm() {
    [[ $wm != none ]] || return 0
    write_wm_config
    command -v "${wm_command[0]}" >/dev/null || die "window manager '${wm_command[0]}' is not installed"
    # The same command, as a script, lets a test bring the window manager
    # back after it has killed it.
    local wm_start=$workdir/start-wm
    {
        echo '#!/bin/sh'
        printf 'exec env'
        printf ' %q' "${wm_env[@]}" "${wm_command[@]}"
        printf ' "$@"\n'
    } >"$wm_start"
    chmod +x "$wm_start"
    "${orphan_guard[@]}" "$wm_start" </dev/null >"$wm_log" 2>&1 &
    wm_pid=$!
    wait_for_wm
    export XSESSION_WM_PID=$wm_pid XSESSION_WM_START=$wm_start
}

# The GNOME session's way: mutter is the Wayland compositor, on a virtual
# monitor of its own, and starts XWayland for X programs. It hands the
# children it starts the X display, its authority file and the Wayland
# socket; our child reports exactly that environment and waits, and the
# command then runs with it, so that it keeps our standard input and
# output, which mutter would not pass on. The Wayland socket is given by
# its full path, so that it stays reachable for a command that picks a
# runtime folder of its own.
start_wayland_session() {
    local tool
    for tool in mutter Xwayland dbus-daemon; do
        command -v "$tool" >/dev/null || die "required program '$tool' is not installed"
    done
    local session_env=$workdir/session.env reporter=$workdir/report-session
    cat >"$reporter" <<'EOF'
#!/bin/sh
printf '%s\n' "$DISPLAY" "$XAUTHORITY" "$WAYLAND_DISPLAY" >"$1.part" && mv "$1.part" "$1"
while kill -0 "$PPID" 2>/dev/null; do sleep 0.5; done
EOF
    chmod +x "$reporter"
    env -u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY "${wm_env[@]}" \
        "${orphan_guard[@]}" mutter --wayland --headless --virtual-monitor 1280x1024 \
        --sm-disable -- "$reporter" "$session_env" </dev/null >"$wm_log" 2>&1 &
    wm_pid=$!
    local started=$SECONDS
    until [[ -s $session_env ]]; do
        if ! is_running "$wm_pid"; then
            show_log "$wm_log" mutter
            die "mutter exited before it started its session"
        fi
        if ((SECONDS - started > timeout_s)); then
            show_log "$wm_log" mutter
            die "mutter did not start its session within ${timeout_s}s"
        fi
        sleep 0.05
    done
    local lines
    mapfile -t lines <"$session_env"
    if ((${#lines[@]} != 3)) || [[ -z ${lines[0]} || -z ${lines[2]} ]]; then
        die "mutter gave its session no X display or no Wayland socket"
    fi
    export DISPLAY=${lines[0]} XAUTHORITY=${lines[1]}
    if [[ ${lines[2]} == /* ]]; then
        export WAYLAND_DISPLAY=${lines[2]}
    else
        export WAYLAND_DISPLAY=$wm_home/runtime/${lines[2]}
    fi
    unset SESSION_MANAGER
    wait_for_wm
}

if [[ $wm == mutter-wayland ]]; then
    start_wayland_session
else
    start_xvfb
    start_x11_wm
fi
export XSESSION_WM=$wm

if [[ -n $dpi ]]; then
    # Resource lines end in a newline, as xrdb writes them; command
    # substitution would strip it, so it is added back outside.
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s' "$dpi")"$'\n' ||
        die "could not set Xft.dpi in RESOURCE_MANAGER"
fi

# The command runs in the background so that a signal reaches our trap at
# once instead of after the command finishes; an explicit <&0 keeps the
# caller's standard input, which background jobs would otherwise lose.
rc=0
"$@" <&0 &
cmd_pid=$!
wait "$cmd_pid" || rc=$?
cmd_pid=
exit "$rc"
