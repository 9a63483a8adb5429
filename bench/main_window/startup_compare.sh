#!/usr/bin/env bash
# Start-up against another build, run by hand: alternates shell_startup_bench of this build,
# of BASELINE (another commit's build folder) and of this build with the engine's page sandbox
# switched off, ROUNDS times, under Xvfb and a session bus of its own (as on a desktop, where
# the engine finds the bus instead of starting one), then prints the median of each and the
# ratios.
#
#   startup_compare.sh BASELINE_BUILD [BUILD] [ROUNDS] [RUNS]    defaults: build, 8, 3
#
# Goal: this build within 5 % of the baseline. The no-sandbox line tells what the sandbox
# itself costs (the engine starts bubblewrap and its D-Bus proxy before the first page's
# process).
set -euo pipefail
BASE=${1:?usage: startup_compare.sh BASELINE_BUILD [BUILD] [ROUNDS] [RUNS]}
BUILD=${2:-build}
ROUNDS=${3:-8}
RUNS=${4:-3}
bench=bench/main_window/shell_startup_bench
for b in "$BASE" "$BUILD"; do
    [[ -x $b/$bench ]] || { echo "startup_compare: $b/$bench is not built" >&2; exit 1; }
done
if [[ -z ${ORVALIS_STARTUP_INNER:-} ]]; then
    export ORVALIS_STARTUP_INNER=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$@"
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
one() {  # one NAME CMD...: the median start-up of RUNS runs, appended under NAME
    local name=$1 ms
    shift
    ms=$("$@" "$RUNS" 2> /dev/null | sed -n 's/^median of .* start-up \([0-9.]*\) ms.*/\1/p')
    [[ -n $ms ]] || { echo "startup_compare: $name gave no figure" >&2; exit 1; }
    echo "$name $ms" >> "$out"
    echo "bench: $name $ms ms" >&2
}
for ((i = 1; i <= ROUNDS; i++)); do
    one baseline "$BASE/$bench"
    one this "$BUILD/$bench"
    one unsandboxed env WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 "$BUILD/$bench"
done
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
b=$(awk '$1 == "baseline" {print $2}' "$out" | median)
t=$(awk '$1 == "this" {print $2}' "$out" | median)
u=$(awk '$1 == "unsandboxed" {print $2}' "$out" | median)
echo
echo "start to first page, medians of $ROUNDS alternating rounds of $RUNS runs each"
printf '%-28s %8.1f ms\n' "baseline ($BASE)" "$b" "this build ($BUILD)" "$t" "this build, no page sandbox" "$u"
awk -v b="$b" -v t="$t" -v u="$u" 'BEGIN {
    printf "this build / baseline: %.3f   (goal <= 1.05)\n", t / b
    printf "the page sandbox costs: %.1f ms (%.1f %%)\n", t - u, 100 * (t - u) / u }'
