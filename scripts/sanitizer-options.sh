# The sanitizer build's options for every run of the suite, sourced by test.sh and by the test
# that shows a leak of ours fails the run (harmless for the plain build). Values already set in
# the environment win, so one run can ask for more. Any report fails the test that made it, and
# leaks are reported except the system libraries' own allocations named, each with its reason,
# in lsan-suppressions.txt.
sanitizer_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# fast_unwind_on_malloc=0: the system libraries are built without frame pointers, and the
# frame-pointer walk stops inside them (at g_malloc for a g_strdup of ours); the full unwinder
# names the functions of a leak's stack, which the suppressions and the reports need. It costs
# time at every allocation, in proportion to the frames taken: 20 (of 30 by default) hold every
# suppressed function with room to spare (the deepest lies 13 frames down) and our function
# above any library's.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:fast_unwind_on_malloc=0:malloc_context_size=20}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$sanitizer_scripts/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
unset sanitizer_scripts
