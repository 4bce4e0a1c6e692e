#!/usr/bin/env bash
# Builds the fuzzer over the form reader, checker and builder (tests/fuzz) with
# clang++ in build-fuzz/ (or $FUZZ_BUILD_DIR), replays every input kept in
# tests/fuzz/regressions/, then fuzzes for SECONDS (60 unless given), starting
# from the program's own definitions and the faulty ones of the unit tests.
# Further arguments go to libFuzzer as they are, e.g. -fork=8.
# Fails if a kept input or a new one crashes, hangs, leaks or misplaces an error;
# a new one is saved in the build directory's artifacts/ folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true

cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$build"
fuzzer=$build/form_fuzzer

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Leaks in the system's own libraries that are waived, each for its reason.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen

shopt -s nullglob
regressions=("$root"/tests/fuzz/regressions/*.form)
if [ ${#regressions[@]} -gt 0 ]; then
    echo "Replaying ${#regressions[@]} kept input(s)"
    "$fuzzer" -timeout=10 "${regressions[@]}" 2>"$build/replay.log" ||
        { cat "$build/replay.log"; exit 1; }
fi

# The seeds are copied, so that libFuzzer reads only definitions from them;
# what it learns stays in corpus/ for the next run.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/artifacts"
for form in "$root"/forms/*.form "$root"/tests/definitions/forms/bad/*.form "${regressions[@]}"; do
    cp "$form" "$seeds/$(basename "$(dirname "$form")")_$(basename "$form")"
done

echo "Fuzzing for $seconds s"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1 \
    -dict="$root/tests/fuzz/form.dict" -artifact_prefix="$build/artifacts/" "$@" \
    "$build/corpus" "$seeds" 2>"$build/fuzz.log" || status=$?
# libFuzzer's last status line, "#runs DONE cov: ... ft: ... corp: ... exec/s: ..."
# (in -fork mode "#runs: cov: ..."), and its final statistics.
grep -E '^#[0-9]+' "$build/fuzz.log" | tail -n 1 || true
grep -E '^stat::|^Done [0-9]+ runs' "$build/fuzz.log" || true
if [ "$status" -ne 0 ]; then
    tail -n 60 "$build/fuzz.log"
    echo "The fuzzer found a failing input; see $build/artifacts/" >&2
fi
exit "$status"
