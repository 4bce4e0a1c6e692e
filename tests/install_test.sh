#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that a desktop finds
# everything there: the program, its desktop entry, its icon in every size
# and as a drawing, its AppStream description and its manual pages.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() {
    if [ -e "$prefix/$1" ]; then pass "$1"; else fail "$1 is missing"; fi
}

check bin/enrolment
check share/applications/enrolment.desktop
check share/icons/hicolor/scalable/apps/enrolment.svg
check share/metainfo/org.example.enrolment.metainfo.xml
check share/man/man1/enrolment.1.gz
check share/man/ru/man1/enrolment.1.gz

# A PNG's width and height are the two big-endian words at bytes 16 to 23.
for size in 16 22 24 32 48 64 128 256; do
    png=share/icons/hicolor/${size}x${size}/apps/enrolment.png
    if [ ! -e "$prefix/$png" ]; then
        fail "$png is missing"
        continue
    fi
    read -r signature < <(od -An -tx1 -N8 "$prefix/$png" | tr -d ' ')
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$prefix/$png")
    if [ "$signature" = 89504e470d0a1a0a ] && [ "$width" = "$size" ] && [ "$height" = "$size" ]; then
        pass "$png is a $size x $size PNG"
    else
        fail "$png: signature $signature, $width x $height"
    fi
done
if find "$prefix/share/icons" -name '*.xpm' | grep -q .; then
    fail "an icon is an XPM image, which newer image loaders cannot read"
else
    pass "no icon needs an XPM loader"
fi

entry=$prefix/share/applications/enrolment.desktop
if desktop-file-validate "$entry"; then pass "the desktop entry validates"; else fail "desktop-file-validate"; fi
grep -qx 'StartupWMClass=enrolment' "$entry" && grep -qx 'Icon=enrolment' "$entry" \
    && pass "the entry names the windows' class and the icon" \
    || fail "StartupWMClass or Icon"
categories=$(sed -n 's/^Categories=//p' "$entry")
main=0
for category in ${categories//;/ }; do
    case $category in
        AudioVideo | Audio | Video | Development | Education | Game | Graphics | Network | Office | Science | Settings | System | Utility)
            main=$((main + 1)) ;;
    esac
done
if [ "$main" -eq 1 ]; then pass "one main category ($categories)"; else fail "$main main categories in '$categories'"; fi
grep -q '^Keywords\[ru\]=.*абитуриенты' "$entry" && pass "Russian keywords" || fail "no Russian keywords"

# What software centres read: the names and summaries in both languages,
# and the ties to the installed desktop entry and program.
metainfo=$prefix/share/metainfo/org.example.enrolment.metainfo.xml
if [ -e "$metainfo" ]; then
    python3 - "$metainfo" "$prefix" <<'PY' && pass "the AppStream description names what is installed" || fail "the AppStream description"
import os
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
prefix = sys.argv[2]
lang = "{http://www.w3.org/XML/1998/namespace}lang"
problems = []
if root.findtext("id") != "org.example.enrolment":
    problems.append(f"id {root.findtext('id')!r}")
for tag in ("name", "summary"):
    langs = sorted(e.get(lang, "en") for e in root.findall(tag))
    if langs != ["en", "ru"]:
        problems.append(f"{tag} in {langs}")
if root.findtext("metadata_license") is None:
    problems.append("no metadata licence")
if root.find("content_rating") is None:
    problems.append("no content rating")
launchable = root.findtext("launchable[@type='desktop-id']")
if not launchable or not os.path.exists(f"{prefix}/share/applications/{launchable}"):
    problems.append(f"launchable {launchable!r} is not the installed entry")
binary = root.findtext("provides/binary")
if not binary or not os.path.exists(f"{prefix}/bin/{binary}"):
    problems.append(f"provided binary {binary!r} is not installed")
for problem in problems:
    print(f"  {problem}")
sys.exit(1 if problems else 0)
PY
fi

for page in share/man/man1/enrolment.1.gz share/man/ru/man1/enrolment.1.gz; do
    [ -e "$prefix/$page" ] || continue
    if zcat "$prefix/$page" | grep -q -- '-iconic' && zcat "$prefix/$page" | grep -q -- '-maximized'; then
        pass "$page tells of -iconic and -maximized"
    else
        fail "$page does not tell of -iconic and -maximized"
    fi
done
echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
