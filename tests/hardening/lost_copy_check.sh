#!/usr/bin/env bash
# A g_strdup copy our code loses fails the sanitizer run: the leak program runs with the
# suite's own sanitizer options and suppressions, once freeing its copy (nothing may be
# reported: the libraries' own allocations are kept quiet) and once losing it (LeakSanitizer
# must report it, name the function that lost it, and fail the run).
# Usage: lost_copy_check.sh PROGRAM SCRIPTS_FOLDER
set -uo pipefail
program=$1
source "$2/sanitizer-options.sh"

clean=$("$program" --free 2>&1)
status=$?
if [[ $status -ne 0 ]]; then
    printf 'the run that frees its copy failed (exit %d):\n%s\n' "$status" "$clean"
    exit 1
fi

report=$("$program" 2>&1)
status=$?
printf '%s\n' "$report"
fail() {
    echo "FAILED: $1"
    exit 1
}
[[ $status -ne 0 ]] || fail "the lost copy passed the run (exit 0)"
grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$report" || fail "no leak report (exit $status)"
grep -q "Direct leak of 5 byte(s) in 1 object(s)" <<<"$report" || fail "the report is not of the one lost copy"
grep -q "in g_strdup " <<<"$report" || fail "the report's stack does not pass through g_strdup"
grep -q "LoseOneCopy" <<<"$report" || fail "the report does not name the function that lost the copy"
echo "the lost copy was reported and failed the run (exit $status)"
