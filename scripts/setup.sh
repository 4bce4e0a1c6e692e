#!/usr/bin/env bash
# Installs what building, running and testing the program needs, from
# Debian's packages. Does nothing when everything is already there.
#
# Usage: setup.sh [package]
#   package   also what building, checking and installing the Debian
#             package needs (scripts/package.sh, scripts/test-package.sh)
set -euo pipefail

packages=(
    # building
    g++ cmake ninja-build pkg-config librsvg2-bin
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    libgtest-dev libbenchmark-dev clang-format
    # running: the fonts closest to the windows' design font, and Qt's own
    # texts (context menus, message box buttons) in Russian
    fonts-liberation fonts-dejavu-core qt6-translations-l10n
    # testing at a real desktop; metacity as a second window manager, for
    # the notice box's frame
    xvfb openbox metacity xauth xdotool x11-utils x11-xserver-utils wmctrl xclip python3
    # window managers that frame windows in other ways
    fluxbox twm
    # a Wayland desktop without an X server, and Qt's plugin for it
    weston qt6-wayland
    desktop-file-utils
    # testing what a screen reader sees, through the accessibility bus
    python3-pyatspi at-spi2-core dbus
    # sanitizers, fuzzing and memory checks
    clang libclang-rt-14-dev valgrind
)
for group in "$@"; do
    case $group in
        package)
            # building and checking the package; validating what it installs
            # and looking the icon up as a desktop does
            packages+=(dpkg-dev lintian appstream desktop-file-utils man-db
                python3-gi gir1.2-gtk-3.0 librsvg2-common fontconfig)
            ;;
        *)
            echo "setup.sh: unknown group '$group'" >&2
            exit 2
            ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
