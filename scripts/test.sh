#!/usr/bin/env bash
# Runs every test with CTest. GUI tests need a display: without one the whole run goes under
# xvfb-run, so each GUI test finds $DISPLAY set.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
# For the sanitizer build (harmless otherwise).
source "$here/sanitizer-options.sh"
cd "$build"
# Each test runs once: a test that fails only now and then is a fault to find, not to retry.
# Tests that skip (GTEST_SKIP) are listed as such in CTest's summary.
args=(--output-on-failure --timeout 600 -j "$(nproc)")
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest "${args[@]}"
fi
exec ctest "${args[@]}"
