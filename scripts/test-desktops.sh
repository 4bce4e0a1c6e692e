#!/usr/bin/env bash
# The desktop test matrix: the desktop walks (the windows' geometry, also at
# 144 and 288 dpi, the hand-over between them, the focus, the close rules, the show
# requests and the way back after them, start-up and ending on signals, key
# bursts and storms, the notice box's frame) under
# each window manager a user of Debian may have, plus the GNOME
# session's way, mutter as a Wayland compositor with the program on its
# XWayland. Each window manager's own rules are shown first with reference
# programs (tests/e2e/test_wm_rules.py), and the walks expect those rules
# where one applies.
#
# Usage: scripts/test-desktops.sh [WINDOW_MANAGER...]
#        DESKTOP_WALKS="walks closing" scripts/test-desktops.sh ...
#
# Without arguments every window manager of the matrix is checked. Installs
# the window managers from Debian's packages (through sudo unless run as
# root) and builds the program when the build has none. Sessions run side
# by side, DESKTOP_JOBS at a time (default: half the cores, at most 8).
# Exits 0 when every check passed or failed only where a known fault is
# marked below.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
readonly root
readonly prog=${0##*/}
readonly e2e=$root/tests/e2e
build=${BUILD_DIR:-$root/build}
binary=$build/app/enrolment
reference=$build/tests/e2e/e2e_reference_window

readonly matrix=(openbox xfwm4 metacity icewm fluxbox kwin_x11 mutter mutter-wayland)
all_walks=(wm_rules walks closing show_requests way_back high_dpi high_dpi_288 lifecycle
    input_bursts notice_frame)
# DESKTOP_WALKS narrows a run to some of them, for looking into one fault.
read -ra walks <<<"${DESKTOP_WALKS:-${all_walks[*]}}"
for walk in "${walks[@]}"; do
    [[ " ${all_walks[*]} " == *" $walk "* ]] || {
        echo "$prog: no walk '$walk' (${all_walks[*]})" >&2
        exit 2
    }
done
readonly walks
# What a walk needs of its session besides the window manager, and which
# test it runs with which arguments where that is not told by its name. At
# 288 dpi the caption bar may be higher than what the main menu has left
# below it.
declare -A session_options=([high_dpi]="--dpi 144" [high_dpi_288]="--dpi 288")
declare -A walk_tests=([high_dpi_288]="high_dpi --dpi 288")

# What each window manager calls itself on its check window.
declare -A wm_names=(
    [openbox]=Openbox [xfwm4]=Xfwm4 [metacity]=Metacity [icewm]='IceWM *'
    [fluxbox]=Fluxbox [kwin_x11]=KWin [mutter]=Mutter [mutter-wayland]=Mutter
)

# Known faults of the program under one window manager, each marked with
# its cause, as "window manager|walk|check (a glob)|cause". Such a check
# failing counts as expected; it passing counts as a failure, so that the
# mark goes as soon as the fault is fixed.
expected_failures=(
)
# The same for faults that show only now and then (a race), so that a run
# in which they do not show is no failure.
#
# On a machine loaded to several times its cores, fluxbox sometimes puts
# back the full screen height after the program has returned a window it
# showed maximised to the user's place on un-maximising: the place and the
# width are the user's, the height is the maximised one. On an idle
# machine it has not shown in 18 runs.
fluxbox_unmaximise_load="fluxbox restores the maximised height after the program's correction under heavy load"
intermittent_failures=(
    "fluxbox|way_back|*un-maximised to where the user had it*|$fluxbox_unmaximise_load"
)

if (($#)); then
    wms=("$@")
    for wm in "${wms[@]}"; do
        [[ " ${matrix[*]} " == *" $wm "* ]] || {
            echo "$prog: '$wm' is not in the matrix (${matrix[*]})" >&2
            exit 2
        }
    done
else
    wms=("${matrix[@]}")
fi

# --- what the matrix needs -------------------------------------------------

packages=(
    openbox xfwm4 metacity icewm fluxbox kwin-x11 mutter
    # KWin draws no frame without a decoration; Breeze is KDE's own.
    kwin-style-breeze
    # the GNOME session's X server, and a reference X program
    xwayland xterm
)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    as_root=()
    (($(id -u) == 0)) || as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 \
        install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ ! -x $binary || ! -x $reference ]]; then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh" -DENROLMENT_TESTS=ON
fi

# --- running the sessions --------------------------------------------------

# Several sessions at once on a busy machine start slowly. KWin alone
# takes a few seconds, and with four of them starting next to the other
# sessions on a machine loaded three times over, none had taken over the
# screen after 30 s. A start that is not slow is not slowed by the bound.
export XSESSION_TIMEOUT=${XSESSION_TIMEOUT:-120}

logs=$(mktemp -d -t desktops.XXXXXXXX)
trap 'rm -rf -- "$logs"' EXIT

# Where the session gives the window manager settings of its own, one
# desktop is among them; that it has one shows that the settings hold.
# fluxbox once replaced the file it was given with its defaults on its
# first start, and its walks ran with focus settings nobody chose.
declare -A configured_desktops=([openbox]=1 [icewm]=1 [fluxbox]=1 [kwin_x11]=1)

# The session itself: the window manager asked for is the one that runs,
# with the settings it was given.
session_check() {
    local expected=$1 desktops=$2 id name count passed=0 failed=0
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK | grep -o '0x[0-9a-f]*') || true
    name=$(xprop -id "${id:-0}" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p')
    # The pattern is a glob on purpose.
    # shellcheck disable=SC2053
    if [[ $name == $expected ]]; then
        echo "PASS: the window manager running is $name"
        passed=$((passed + 1))
    else
        echo "FAIL: the window manager running is '$name', expected $expected"
        failed=$((failed + 1))
    fi
    if [[ -n $desktops ]]; then
        count=$(xprop -root _NET_NUMBER_OF_DESKTOPS | grep -o '[0-9]*$') || true
        if [[ $count == "$desktops" ]]; then
            echo "PASS: its settings hold: $count desktop"
            passed=$((passed + 1))
        else
            echo "FAIL: its settings hold: ${count:-no} desktops, expected $desktops"
            failed=$((failed + 1))
        fi
    fi
    echo "session: $passed passed, $failed failed"
    ((failed == 0))
}

run_job() {
    local wm=$1 walk=$2 log=$logs/$1.$2 command
    case $walk in
        session) command=(bash -c "$(declare -f session_check); session_check '${wm_names[$wm]}' '${configured_desktops[$wm]:-}'") ;;
        wm_rules) command=(/usr/bin/python3 "$e2e/test_wm_rules.py" --reference "$reference") ;;
        *)
            local test arguments
            read -r test arguments <<<"${walk_tests[$walk]:-$walk}"
            read -ra arguments <<<"$arguments"
            command=(/usr/bin/python3 "$e2e/test_$test.py" --binary "$binary" "${arguments[@]}")
            ;;
    esac
    local started=$SECONDS rc=0 options
    read -ra options <<<"${session_options[$walk]:-}"
    "$e2e/xsession.sh" --wm "$wm" "${options[@]}" -- "${command[@]}" </dev/null >"$log.out" 2>&1 ||
        rc=$?
    echo "$rc $((SECONDS - started))" >"$log.rc"
}

jobs_max=${DESKTOP_JOBS:-$(($(nproc) / 2))}
((jobs_max >= 1)) || jobs_max=1
((jobs_max <= 8)) || jobs_max=8

# The longest walks start first, so that the short ones fill the gaps and
# the run does not wait for one long walk at its end.
launch_order=()
for walk in input_bursts walks closing; do
    [[ " ${walks[*]} " != *" $walk "* ]] || launch_order+=("$walk")
done
for walk in "${walks[@]}" session; do
    [[ " ${launch_order[*]} " == *" $walk "* ]] || launch_order+=("$walk")
done

started=$SECONDS
running=0
for walk in "${launch_order[@]}"; do
    for wm in "${wms[@]}"; do
        if ((running >= jobs_max)); then
            wait -n || true
            running=$((running - 1))
        fi
        run_job "$wm" "$walk" &
        running=$((running + 1))
    done
done
wait
elapsed=$((SECONDS - started))

# --- the verdict -----------------------------------------------------------

passed=0
failed=0
expected=0
failures=()

# The cause of the expected failure that covers this failed check, if any.
expected_cause() {
    local wm=$1 walk=$2 check=$3 entry e_wm e_walk e_check e_cause
    for entry in "${expected_failures[@]}" "${intermittent_failures[@]}"; do
        IFS='|' read -r e_wm e_walk e_check e_cause <<<"$entry"
        # The window manager, the walk and the check are globs on purpose.
        # shellcheck disable=SC2053
        if [[ $wm == $e_wm && $walk == $e_walk && $check == $e_check ]]; then
            echo "$e_cause"
            return 0
        fi
    done
    return 1
}

# Whether a check that matches the glob passed in this output.
passes() {
    local line
    while IFS= read -r line; do
        # shellcheck disable=SC2053
        [[ $line == PASS:* && ${line#PASS: } == $2 ]] && return 0
    done <"$1"
    return 1
}

printf '%-15s' "window manager"
printf ' %-14s' session "${walks[@]}"
echo
for wm in "${wms[@]}"; do
    printf '%-15s' "$wm"
    for walk in session "${walks[@]}"; do
        log=$logs/$wm.$walk
        read -r rc _ <"$log.rc"
        ok=0 bad=0 known=0
        while IFS= read -r line; do
            case $line in
                PASS:*) ok=$((ok + 1)) ;;
                FAIL:*)
                    check=${line#FAIL: }
                    if cause=$(expected_cause "$wm" "$walk" "$check"); then
                        known=$((known + 1))
                        printf '%s\t%s %s: %s\n' "$cause" "$wm" "$walk" "$check" >>"$logs/known"
                    else
                        bad=$((bad + 1))
                        failures+=("$wm $walk: $check")
                    fi
                    ;;
            esac
        done <"$log.out"
        # A marked fault whose check passes has been fixed: its mark must go.
        for entry in "${expected_failures[@]}"; do
            IFS='|' read -r e_wm e_walk e_check e_cause <<<"$entry"
            [[ $e_wm == "$wm" && $e_walk == "$walk" ]] || continue
            if passes "$log.out" "$e_check"; then
                bad=$((bad + 1))
                failures+=("$wm $walk: '$e_check' passes although marked as failing ($e_cause)")
            fi
        done
        # A session that could not be set up, or a walk that ended without
        # its summary, counts as failed even when no single check did.
        if ((rc != 0 && bad == 0 && known == 0)) || ! grep -qE '^[^:]+: [0-9]+ passed, [0-9]+ failed$' "$log.out"; then
            bad=$((bad + 1))
            failures+=("$wm $walk: exit status $rc without a failed check; its output:"$'\n'"$(tail -n 15 "$log.out")")
        fi
        passed=$((passed + ok))
        failed=$((failed + bad))
        expected=$((expected + known))
        if ((bad)); then
            cell="FAIL $bad/$((ok + bad + known))"
        elif ((known)); then
            cell="ok $ok, xfail $known"
        else
            cell="ok $ok"
        fi
        printf ' %-14s' "$cell"
    done
    echo
done

if [[ -s $logs/known ]]; then
    echo "--- known faults, expected to fail ($expected checks), by cause"
    sort -s -t $'\t' -k1,1 -- "$logs/known" |
        awk -F '\t' '$1 != cause { cause = $1; print "* " cause } { print "    " $2 }'
    echo "desktop matrix: $expected checks failed as expected"
fi
if ((${#failures[@]})); then
    echo "--- failures"
    printf '%s\n' "${failures[@]}"
fi
echo "desktop matrix took ${elapsed}s with $jobs_max sessions at a time"
echo "desktop matrix: $passed passed, $failed failed"
((failed == 0))
