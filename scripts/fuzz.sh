#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a given time each, one after the other.
#
#   fuzz.sh [BUILD_DIR] [SECONDS] [TARGET...]     defaults: build-fuzz, 60, every target
#
# FUZZ_RUNS=N ends a target after N inputs when that comes before its time is up (the full
# campaign: FUZZ_SECONDS=1800 FUZZ_RUNS=10000000).
#
# The committed corpus fuzz/corpus/<target>/ is read as the seed and never written to; what
# the run finds new goes to BUILD_DIR/fuzz-corpus/<target>/ (kept between runs, so later runs
# start where earlier ones stopped), a crashing input to BUILD_DIR/fuzz-findings/<target>/.
# Fix a finding at its cause, then copy its input into fuzz/corpus/<target>/, so the corpus
# replay in `make test` keeps it fixed. Exits non-zero when any target made a finding.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
build=$(cd "$build" && pwd)
mapfile -t targets < <(if (($#)); then printf '%s\n' "$@"; else ls "$here/fuzz/corpus"; fi)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
summary=()
for target in "${targets[@]}"; do
    exe=$build/fuzz/fuzz_$target
    [[ -x $exe ]] || { echo "fuzz: $exe is not built" >&2; exit 1; }
    work=$build/fuzz-corpus/$target
    findings=$build/fuzz-findings/$target
    mkdir -p "$work" "$findings"
    log=$build/fuzz-$target.log
    echo "fuzz: $target for ${seconds}s" >&2
    if "$exe" -max_total_time="$seconds" -runs="${FUZZ_RUNS:--1}" -print_final_stats=1 -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" "$work" "$here/fuzz/corpus/$target" > "$log" 2>&1; then
        result=ok
    else
        result=FINDING
        status=1
        tail -40 "$log" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    summary+=("$(printf '%-20s %-8s %12s inputs %6s s   corpus %s' "$target" "$result" "${runs:-?}" "${took:-?}" "$(ls "$work" | wc -l)")")
done
echo
printf '%s\n' "${summary[@]}"
exit $status
