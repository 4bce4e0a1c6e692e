#!/usr/bin/env bash
# Takes a picture of each window and of the notice box at 96 and 144 dpi
# into docs/, under a private X server with openbox, with imagemagick's
# import, which it installs when it is missing. The main menu shows its
# focused button, the group list window a field with a selection.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v import >/dev/null; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends imagemagick
fi
binary=${1:-${BUILD_DIR:-$root/build}/app/enrolment}

if [ "${1:-}" = --inside ]; then
    binary=$2 dpi=$3 out=$4
    "$binary" &
    pid=$!
    # Crops the screen to a window's outer frame, caption bar included.
    shoot() {
        local name=$1 id geometry x y w h l r t b
        for _ in $(seq 100); do
            id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
            sleep 0.05
        done
        sleep 0.3
        geometry=$(xwininfo -id "$id")
        x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
        y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
        w=$(awk '/Width:/ {print $2}' <<<"$geometry")
        h=$(awk '/Height:/ {print $2}' <<<"$geometry")
        IFS=', ' read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //')
        import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$2"
    }
    shoot 'Перевод абитуриентов в студенты 1-го курса' "$out/main-menu-$dpi.png"
    xdotool key Return
    sleep 0.3
    # Into the first field, a word typed and its last four letters selected.
    xdotool key Tab
    xdotool type --delay 80 'Очная форма'
    xdotool key shift+Left shift+Left shift+Left shift+Left
    shoot 'Сформировать списки студенческих групп' "$out/group-lists-$dpi.png"
    xdotool key Tab Tab Return
    shoot ' ' "$out/notice-$dpi.png"
    xdotool key Return
    sleep 0.3
    xdotool key Tab Return
    sleep 0.3
    xdotool key Tab Return
    shoot 'Назначение старост групп' "$out/group-heads-$dpi.png"
    kill "$pid"
    wait "$pid"
    exit
fi

for dpi in 96 144; do
    "$root/tests/e2e/xsession.sh" --dpi "$dpi" -- "$0" --inside "$binary" "$dpi" "$root/docs"
done
