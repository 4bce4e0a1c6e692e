#!/usr/bin/env bash
# Measures the program's start-up, its change of windows and the loading of
# its form definitions, against a hand-written Qt program showing the same
# main window and against the same window loaded with QUiLoader. Builds a
# Release tree in build-bench/ (or $BENCH_BUILD_DIR) and runs everything
# under one private X desktop. The figures are printed as a table at the end
# and kept, with every single measurement, in build-bench/bench-results/.
#
# Usage: scripts/bench.sh [CMAKE ARGS...]
#   BENCH_ROUNDS     start-up rounds after the warm-up (default 20, at least 15)
#   BENCH_HANDOVERS  round trips main menu -> group list -> main menu (default 200)
#
# Benchmarks only report; this script fails only when something could not be
# built or run at all, never because a figure misses its goal.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
rounds=${BENCH_ROUNDS:-20}
handovers=${BENCH_HANDOVERS:-200}
main_caption='Перевод абитуриентов в студенты 1-го курса'
groups_caption='Сформировать списки студенческих групп'

if [[ ${1-} == --inside ]]; then
    # Second half: runs inside the X desktop that the first half started.
    results=$2
    bin=$build
    probe() {
        "$bin/bench/bench_startprobe" --name "$main_caption" -- "$@" 2>/dev/null
    }
    programs=(enrolment floor uiloader)
    declare -A command=(
        [enrolment]="$bin/app/enrolment"
        [floor]="$bin/bench/bench_floor"
        [uiloader]="$bin/bench/bench_uiloader"
    )
    # One warm-up round fills the page cache and the font caches for all
    # three, so that none of them pays for what another loaded first.
    for name in "${programs[@]}"; do
        probe "${command[$name]}" >/dev/null || true
    done
    for ((round = 1; round <= rounds; round++)); do
        for name in "${programs[@]}"; do
            if line=$(probe "${command[$name]}"); then
                echo "$line" >>"$results/startup-$name.txt"
            else
                echo "start-up of $name failed in round $round: $line" >&2
            fi
            sleep 0.2
        done
    done
    "$bin/bench/bench_handover" --from "$main_caption" --to "$groups_caption" \
        --rounds "$handovers" -- "$bin/app/enrolment" >"$results/handover-xtest.txt" 2>&1 ||
        echo "the hand-over run did not complete; see $results/handover-xtest.txt" >&2
    "$bin/bench/bench_handover" --xdotool --from "$main_caption" --to "$groups_caption" \
        --rounds 50 -- "$bin/app/enrolment" >"$results/handover-xdotool.txt" 2>&1 ||
        echo "the xdotool hand-over run did not complete; see $results/handover-xdotool.txt" >&2
    exit 0
fi

((rounds >= 15)) || { echo "BENCH_ROUNDS must be at least 15" >&2; exit 2; }

# QUiLoader comes with Qt's tools package, the form benchmarks need Google
# Benchmark; whichever is missing is installed.
missing=()
for package in qt6-tools-dev libbenchmark-dev; do
    if [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) != *'install ok installed'* ]]; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    # A machine whose package lists were never fetched knows no packages yet.
    "${sudo[@]}" apt-get install -y "${missing[@]}" ||
        { "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y "${missing[@]}"; }
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENROLMENT_BENCHMARKS=ON \
    -DENROLMENT_TESTS=OFF "$@" >/dev/null
cmake --build "$build"

results=$build/bench-results
rm -rf -- "$results"
mkdir -p -- "$results"

# Form loading first, while nothing else of ours is running.
"$build/bench/bench_forms" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv >"$results/forms.csv" 2>"$results/forms.log"

BENCH_BUILD_DIR=$build BENCH_ROUNDS=$rounds BENCH_HANDOVERS=$handovers \
    "$root/tests/e2e/xsession.sh" -- "$0" --inside "$results"

# The median of one name=value field over the lines of a file.
median() {
    local file=$1 field=$2
    [[ -s $file ]] || { echo nan; return; }
    grep -o "$field=[0-9.]*" "$file" | cut -d= -f2 | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "nan" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
diff_mib() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f", (a - b) / 1024 }'; }
# The median real time of one benchmark, in milliseconds.
forms_ms() {
    awk -F, -v n="\"$1_median\"" '$1 == n {
        t = $3; u = $5; gsub(/"/, "", u)
        if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
        printf "%.3f", t }' "$results/forms.csv"
}
field() { grep "^$1 " "$2" 2>/dev/null | grep -o "$3=[0-9.]*" | cut -d= -f2 || echo nan; }

declare -A t rss m n f
for name in enrolment floor uiloader; do
    file=$results/startup-$name.txt
    t[$name]=$(median "$file" painted_ms)
    m[$name]=$(median "$file" mapped_ms)
    f[$name]=$(median "$file" frame_asked_ms)
    rss[$name]=$(median "$file" maxrss_kib)
    n[$name]=$( [[ -f $file ]] && wc -l <"$file" || echo 0)
done
read_all=$(forms_ms BM_Read_All)
build_all=$(forms_ms BM_Build_All/manual_time)
create_all=$(forms_ms BM_CreateAndBuild_All)
hx=$results/handover-xtest.txt
hd=$results/handover-xdotool.txt

{
    echo
    echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
        "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    printf '%-52s %12s %12s %12s\n' "start-up (median of ${n[enrolment]}/${n[floor]}/${n[uiloader]} rounds)" enrolment floor uiloader
    printf '%-52s %12s %12s %12s\n' "  until it asks the window manager for its frame, ms" "${f[enrolment]}" "${f[floor]}" "${f[uiloader]}"
    printf '%-52s %12s %12s %12s\n' "  until mapped by the window manager, ms" "${m[enrolment]}" "${m[floor]}" "${m[uiloader]}"
    printf '%-52s %12s %12s %12s\n' "  until first painted, ms" "${t[enrolment]}" "${t[floor]}" "${t[uiloader]}"
    printf '%-52s %12s %12s %12s\n' "  ratio to the floor (goal <= 1.10, aim 1.05)" \
        "$(ratio "${t[enrolment]}" "${t[floor]}")" 1.000 "$(ratio "${t[uiloader]}" "${t[floor]}")"
    printf '%-52s %12s %12s %12s\n' "  peak RSS, MiB" "$(mib "${rss[enrolment]}")" "$(mib "${rss[floor]}")" "$(mib "${rss[uiloader]}")"
    printf '%-52s %12s %12s %12s\n' "  peak RSS over the floor, MiB (goal <= 4)" \
        "$(diff_mib "${rss[enrolment]}" "${rss[floor]}")" +0.0 "$(diff_mib "${rss[uiloader]}" "${rss[floor]}")"
    echo
    printf '%-52s %12s %12s %12s\n' "hand-over (key press -> window active)" median p99 n
    for direction in outward back both; do
        printf '%-52s %12s %12s %12s\n' "  XTEST key, $direction, ms (goal median < 16)" \
            "$(field "$direction" "$hx" median_ms)" "$(field "$direction" "$hx" p99_ms)" "$(field "$direction" "$hx" n)"
    done
    printf '%-52s %12s %12s %12s\n' "  xdotool key Return, both, ms" \
        "$(field both "$hd" median_ms)" "$(field both "$hd" p99_ms)" "$(field both "$hd" n)"
    echo
    printf '%-52s %12s %12s\n' "form definitions (median of 5 repetitions)" ms "of start-up"
    share() { awk -v a="$1" -v b="${t[enrolment]}" 'BEGIN { if (b > 0) printf "%.1f%%", 100 * a / b; else print "nan" }'; }
    printf '%-52s %12s %12s\n' "  reading all three" "$read_all" "$(share "$read_all")"
    printf '%-52s %12s %12s\n' "  reading, checking, building all three (goal < 1)" "$build_all" "$(share "$build_all")"
    printf '%-52s %12s %12s\n' "  the same with creating the windows" "$create_all" "$(share "$create_all")"
} | tee "$results/table.txt"

# The hand-over once a text field holds a million characters, in-process.
echo
echo "hand-over with a million characters in one field (offscreen; round trips: the last of 5)"
"$build/bench/bench_huge" 2>/dev/null | awk '/iterations:5/ {
    name = $1; sub("/iterations:5", "", name)
    for (i = 1; i <= NF; ++i) if ($i ~ /_ms=/) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "  %-14s first to the menu %6.1f ms, then %6.1f ms, back %6.1f ms; one key %6.1f ms\n",
        name, v["first_to_menu_ms"], v["to_menu_ms"], v["back_ms"], v["one_key_ms"]
}' | tee -a "$results/table.txt"
