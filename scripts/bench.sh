#!/usr/bin/env bash
# Measures the program's start-up, its change of windows and the loading of
# its form definitions, against a bare Qt program showing the same main
# window, a hand-written Qt program with the layer's own set-up of Qt, and
# the same window loaded with QUiLoader; the change of windows against a
# bare Qt program that switches between two plain windows. Builds a
# Release tree in build-bench/ (or $BENCH_BUILD_DIR) and runs everything
# under one private X desktop. The figures are printed as a table at the end
# and kept, with every single measurement, in build-bench/bench-results/.
#
# Usage: scripts/bench.sh [CMAKE ARGS...]
#   BENCH_ROUNDS     start-up rounds after the warm-up (default 20, at least 15)
#   BENCH_HANDOVERS  round trips main menu -> group list -> main menu (default 200)
#   BENCH_BLOCKS     the round trips are made in this many blocks (default 4),
#                    the program and the bare toggle taking turns
#
# Benchmarks only report; this script fails only when something could not be
# built or run at all, never because a figure misses its goal.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
rounds=${BENCH_ROUNDS:-20}
handovers=${BENCH_HANDOVERS:-200}
blocks=${BENCH_BLOCKS:-4}
main_caption='Перевод абитуриентов в студенты 1-го курса'
groups_caption='Сформировать списки студенческих групп'

if [[ ${1-} == --inside ]]; then
    # Second half: runs inside the X desktop that the first half started.
    results=$2
    bin=$build
    # Each program runs on for 300 ms after its first frame, so that its
    # peak memory also counts what it does once its window is on screen.
    probe() {
        "$bin/bench/bench_startprobe" --name "$main_caption" --settle 300 -- "$@" 2>/dev/null
    }
    programs=(enrolment bare floor)
    declare -A command=(
        [enrolment]="$bin/app/enrolment"
        [bare]="$bin/bench/bench_bare"
        [floor]="$bin/bench/bench_floor"
    )
    if [[ -x $bin/bench/bench_uiloader ]]; then
        programs+=(uiloader)
        command[uiloader]="$bin/bench/bench_uiloader"
    fi
    # One warm-up round fills the page cache and the font caches for all
    # of them, so that none pays for what another loaded first.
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
    # The program and the bare toggle take turns in blocks, so that both
    # meet the same load on the machine; every change of window is kept.
    per_block=$(((handovers + blocks - 1) / blocks))
    for ((block = 1; block <= blocks; block++)); do
        for name in enrolment bare; do
            program=$bin/app/enrolment
            [[ $name == bare ]] && program=$bin/bench/bench_baretoggle
            "$bin/bench/bench_handover" --from "$main_caption" --to "$groups_caption" \
                --rounds "$per_block" --samples "$results/handover-$name.samples" \
                -- "$program" >>"$results/handover-$name.txt" 2>&1 ||
                echo "a hand-over run of $name did not complete; see $results/handover-$name.txt" >&2
        done
    done
    "$bin/bench/bench_handover" --xdotool --from "$main_caption" --to "$groups_caption" \
        --rounds 50 -- "$bin/app/enrolment" >"$results/handover-xdotool.txt" 2>&1 ||
        echo "the xdotool hand-over run did not complete; see $results/handover-xdotool.txt" >&2
    exit 0
fi

((rounds >= 15)) || { echo "BENCH_ROUNDS must be at least 15" >&2; exit 2; }

# QUiLoader comes with Qt's tools package (whose CMake files also need the
# OpenGL development files), the form benchmarks need Google
# Benchmark; whichever is missing is installed.
missing=()
for package in qt6-tools-dev libqt6opengl6-dev libbenchmark-dev; do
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

BENCH_BUILD_DIR=$build BENCH_ROUNDS=$rounds BENCH_HANDOVERS=$handovers BENCH_BLOCKS=$blocks \
    "$root/tests/e2e/xsession.sh" -- "$0" --inside "$results"

# The quantile q (0.5 the median) of a list of numbers, one a line, by
# nearest rank.
quantile() {
    sort -g | awk -v q="$1" '{ v[NR] = $1 } END {
        if (NR == 0) { print "nan"; exit }
        r = int(q * NR + 0.999999); if (r < 1) r = 1; if (r > NR) r = NR; print v[r] }'
}
# One name=value field of every line of a start-up file, one a line.
values() { if [[ -s $1 ]]; then grep -o "$2=[0-9.]*" "$1" | cut -d= -f2; fi; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "nan" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
diff_mib() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f", (a - b) / 1024 }'; }
# The median real time of one benchmark, in milliseconds.
forms_ms() {
    awk -F, -v n="\"$1_median\"" '$1 == n {
        t = $3; u = $5; gsub(/"/, "", u)
        if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
        printf "%.3f", t }' "$results/forms.csv"
}
field() { grep "^$1 " "$2" 2>/dev/null | grep -o "$3=[0-9.]*" | cut -d= -f2 || echo nan; }
# A quantile of the pooled changes of window of one program and direction.
changes() {
    local file=$results/handover-$1.samples
    [[ -s $file ]] || { echo nan; return; }
    if [[ $2 == both ]]; then cut -d' ' -f2 "$file"; else grep "^$2 " "$file" | cut -d' ' -f2; fi |
        quantile "$3"
}
count() { if [[ -s $1 ]]; then wc -l <"$1"; else echo 0; fi; }

startup_names=(enrolment bare floor uiloader)
declare -A t t25 t75 rss rss_painted rss_settled m n f
for name in "${startup_names[@]}"; do
    file=$results/startup-$name.txt
    t[$name]=$(values "$file" painted_ms | quantile 0.5)
    t25[$name]=$(values "$file" painted_ms | quantile 0.25)
    t75[$name]=$(values "$file" painted_ms | quantile 0.75)
    m[$name]=$(values "$file" mapped_ms | quantile 0.5)
    f[$name]=$(values "$file" frame_asked_ms | quantile 0.5)
    rss[$name]=$(values "$file" maxrss_kib | quantile 0.5)
    rss_painted[$name]=$(values "$file" painted_hwm_kib | quantile 0.5)
    rss_settled[$name]=$(values "$file" settled_hwm_kib | quantile 0.5)
    n[$name]=$(count "$file")
done
read_all=$(forms_ms BM_Read_All)
build_all=$(forms_ms BM_Build_All/manual_time)
create_all=$(forms_ms BM_CreateAndBuild_All)
hd=$results/handover-xdotool.txt

{
    echo
    echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
        "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    row() { printf '%-50s %10s %10s %10s %10s\n' "$@"; }
    row "start-up (interleaved rounds)" enrolment bare floor uiloader
    row "  rounds" "${n[enrolment]}" "${n[bare]}" "${n[floor]}" "${n[uiloader]}"
    row "  until it asks the window manager for its frame, ms" "${f[enrolment]}" - "${f[floor]}" "${f[uiloader]}"
    row "  until mapped by the window manager, ms" "${m[enrolment]}" "${m[bare]}" "${m[floor]}" "${m[uiloader]}"
    row "  until first painted, median, ms" "${t[enrolment]}" "${t[bare]}" "${t[floor]}" "${t[uiloader]}"
    row "  until first painted, quartiles, ms" "${t25[enrolment]}-${t75[enrolment]}" \
        "${t25[bare]}-${t75[bare]}" "${t25[floor]}-${t75[floor]}" "${t25[uiloader]}-${t75[uiloader]}"
    row "  ratio to the bare window (goal <= 1.05)" "$(ratio "${t[enrolment]}" "${t[bare]}")" 1.000 \
        "$(ratio "${t[floor]}" "${t[bare]}")" "$(ratio "${t[uiloader]}" "${t[bare]}")"
    row "  ratio to the floor" "$(ratio "${t[enrolment]}" "${t[floor]}")" \
        "$(ratio "${t[bare]}" "${t[floor]}")" 1.000 "$(ratio "${t[uiloader]}" "${t[floor]}")"
    row "  peak RSS, MiB" "$(mib "${rss[enrolment]}")" "$(mib "${rss[bare]}")" "$(mib "${rss[floor]}")" \
        "$(mib "${rss[uiloader]}")"
    row "  peak RSS over the bare window, MiB (goal <= 2)" "$(diff_mib "${rss[enrolment]}" "${rss[bare]}")" \
        +0.00 "$(diff_mib "${rss[floor]}" "${rss[bare]}")" "$(diff_mib "${rss[uiloader]}" "${rss[bare]}")"
    # The same from /proc, exact where wait4()'s figure is approximate:
    # at the first frame, and 300 ms later, before the program is ended.
    for when in painted settled; do
        declare -n hwm=rss_$when
        label="  peak RSS at the first frame over bare, MiB (/proc)"
        [[ $when == settled ]] && label="  the same 300 ms later, MiB (/proc)"
        row "$label" "$(diff_mib "${hwm[enrolment]}" "${hwm[bare]}")" +0.00 \
            "$(diff_mib "${hwm[floor]}" "${hwm[bare]}")" "$(diff_mib "${hwm[uiloader]}" "${hwm[bare]}")"
        unset -n hwm
    done
    echo
    hrow() { printf '%-50s %10s %10s %10s %10s\n' "$@"; }
    hrow "hand-over by XTEST key, pooled (key -> active)" median p99 n ratio
    for direction in outward back both; do
        for name in enrolment bare; do
            file=$results/handover-$name.samples
            n_changes=0
            if [[ -s $file ]]; then
                n_changes=$(if [[ $direction == both ]]; then wc -l <"$file"; else grep -c "^$direction " "$file"; fi)
            fi
            hrow "  $name, $direction, ms" "$(changes "$name" "$direction" 0.5)" \
                "$(changes "$name" "$direction" 0.99)" "$n_changes" \
                "$(ratio "$(changes "$name" "$direction" 0.5)" "$(changes bare "$direction" 0.5)")"
        done
    done
    hrow "  ratio of the 99th percentiles, both (goal <= 1.05)" \
        "$(ratio "$(changes enrolment both 0.99)" "$(changes bare both 0.99)")" "" "" ""
    hrow "  xdotool key Return, both, ms" \
        "$(field both "$hd" median_ms)" "$(field both "$hd" p99_ms)" "$(field both "$hd" n)" ""
    echo
    printf '%-50s %10s %10s\n' "form definitions (median of 5 repetitions)" ms "of start-up"
    share() { awk -v a="$1" -v b="${t[enrolment]}" 'BEGIN { if (b > 0) printf "%.1f%%", 100 * a / b; else print "nan" }'; }
    printf '%-50s %10s %10s\n' "  reading all three" "$read_all" "$(share "$read_all")"
    printf '%-50s %10s %10s\n' "  reading, checking, building all three (goal < 1)" "$build_all" "$(share "$build_all")"
    printf '%-50s %10s %10s\n' "  the same with creating the windows" "$create_all" "$(share "$create_all")"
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
