#!/usr/bin/env bash
# Installs the Debian package on this machine as an administrator would
# (apt-get install ./enrolment_*.deb, dependencies and all), checks what it
# installed, walks the installed program at a private desktop, then removes
# the package and checks that nothing of it is left behind.
#
# Usage: install_test.sh PACKAGE.deb     (as root)
#
# The machine's own enrolment package, if there is one, is never touched:
# the test refuses to run while the package is installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: installing a package needs root" >&2; exit 2; }
deb=$(realpath "$1")
apt=(apt-get -o DPkg::Lock::Timeout=600 -y -q)
export DEBIAN_FRONTEND=noninteractive

installed() {
    dpkg-query -W -f='${Status}' enrolment 2>/dev/null | grep -q 'install ok installed'
}
if installed; then
    echo "$0: the package enrolment is installed already; remove it first (apt-get purge enrolment)" >&2
    exit 2
fi

passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }

work=$(mktemp -d)
removed=0
# shellcheck disable=SC2317  # run by the trap
cleanup() {
    if [ "$removed" -eq 0 ] && installed; then
        "${apt[@]}" purge enrolment >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# What the package holds, and which of those paths the machine has already
# (directories such as /usr/share/icons/hicolor/48x48/apps), before it is
# installed.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' >"$work/contents"
while read -r path; do
    if [ -e "$path" ]; then echo "$path"; fi
done <"$work/contents" >"$work/existed"

# The package's files together, as a software centre's indexer sees them:
# the description, the desktop entry it launches and the icon.
echo "--- appstreamcli validate-tree --no-net"
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
if appstreamcli validate-tree --no-net "$work/root"; then
    pass "appstreamcli validate-tree --no-net passes on the package's files"
else
    fail "appstreamcli validate-tree --no-net on the package's files"
fi

echo "--- installing $(basename "$deb")"
if (cd "$(dirname "$deb")" && "${apt[@]}" --no-install-recommends install "./$(basename "$deb")") \
    >"$work/apt.log" 2>&1; then
    pass "apt-get install ./$(basename "$deb") succeeds"
else
    fail "apt-get install ./$(basename "$deb")"
    cat "$work/apt.log"
    echo "package: $passed passed, $failed failed"
    exit 1
fi
dpkg -L enrolment | grep -v '^/\.$' >"$work/listed"
check "dpkg lists the package as installed, version $(dpkg-deb -f "$deb" Version)" \
    "installed && [ \"\$(dpkg-query -W -f='\${Version}' enrolment)\" = \"\$(dpkg-deb -f '$deb' Version)\" ]"

files=(
    /usr/bin/enrolment
    /usr/share/applications/enrolment.desktop
    /usr/share/icons/hicolor/scalable/apps/enrolment.svg
    /usr/share/metainfo/org.example.enrolment.metainfo.xml
    /usr/share/man/man1/enrolment.1.gz
    /usr/share/man/ru/man1/enrolment.1.gz
    /usr/share/doc/enrolment/copyright
    /usr/share/doc/enrolment/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    files+=("/usr/share/icons/hicolor/${size}x${size}/apps/enrolment.png")
done
for file in "${files[@]}"; do
    check "$file is installed and listed by dpkg" "[ -f '$file' ] && grep -qx '$file' '$work/listed'"
done
check "the program is the one on the PATH" '[ "$(command -v enrolment)" = /usr/bin/enrolment ]'
check "Qt's Russian translations came with it" '[ -f /usr/share/qt6/translations/qtbase_ru.qm ]'
check "a font the program prefers came with it" \
    'fc-list ":family=Liberation Sans" | grep -q . || fc-list ":family=Arimo" | grep -q .'

echo "--- desktop-file-validate"
if desktop-file-validate /usr/share/applications/enrolment.desktop; then
    pass "desktop-file-validate passes on the installed entry"
else
    fail "desktop-file-validate on the installed entry"
fi
echo "--- appstreamcli validate --no-net"
if appstreamcli validate --no-net /usr/share/metainfo/org.example.enrolment.metainfo.xml; then
    pass "appstreamcli validate --no-net passes on the installed metadata"
else
    fail "appstreamcli validate --no-net on the installed metadata"
fi
check "man finds the English manual page" '[ "$(man -w enrolment)" = /usr/share/man/man1/enrolment.1.gz ]'
check "man finds the Russian manual page" \
    '[ "$(man -L ru -w enrolment)" = /usr/share/man/ru/man1/enrolment.1.gz ]'
for page in /usr/share/man/man1/enrolment.1.gz /usr/share/man/ru/man1/enrolment.1.gz; do
    check "$page renders without a warning" \
        "[ -z \"\$(MANWIDTH=80 man --warnings -E UTF-8 -l '$page' 2>&1 >/dev/null)\" ]"
done

echo "--- the installed program at a desktop"
if "$here/../e2e/xsession.sh" -- /usr/bin/python3 "$here/test_installed.py" \
    --binary /usr/bin/enrolment >"$work/walk.log" 2>&1; then
    pass "the desktop walk and the icon lookup pass"
else
    fail "the desktop walk or the icon lookup"
fi
sed 's/^/    /' "$work/walk.log"

echo "--- removing the package"
if "${apt[@]}" purge enrolment >"$work/apt.log" 2>&1; then
    pass "apt-get purge enrolment succeeds"
else
    fail "apt-get purge enrolment"
    cat "$work/apt.log"
fi
removed=1
status=$(dpkg-query -W -f='${Status}' enrolment 2>/dev/null || true)
check "dpkg keeps nothing of the package (status '${status:-none}')" \
    '[ -z "$status" ] || [ "${status##* }" = not-installed ]'
left=()
while read -r path; do
    if [ -e "$path" ] && ! grep -qx "$path" "$work/existed"; then
        left+=("$path")
    fi
done <"$work/listed"
if [ ${#left[@]} -eq 0 ]; then
    pass "nothing the package installed is left ($(wc -l <"$work/listed") paths checked)"
else
    fail "left behind: ${left[*]}"
fi
check "the package listed what it holds" \
    "[ \"\$(sort '$work/listed')\" = \"\$(sort '$work/contents')\" ]"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
