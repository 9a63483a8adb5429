#!/usr/bin/env bash
# Runs every test with CTest. GUI tests need a display: without one the whole run goes under
# xvfb-run, so each GUI test finds $DISPLAY set.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
# For the sanitizer build (harmless otherwise): any report fails the test that made it, and
# leaks are reported except the ones inside system libraries listed, each with its reason, in
# lsan-suppressions.txt.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
# Each test runs once: a test that fails only now and then is a fault to find, not to retry.
# Tests that skip (GTEST_SKIP) are listed as such in CTest's summary.
args=(--output-on-failure --timeout 600 -j "$(nproc)")
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest "${args[@]}"
fi
exec ctest "${args[@]}"
