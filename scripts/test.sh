#!/usr/bin/env bash
# Runs every test with CTest. GUI tests need a display: without one the whole run goes under
# xvfb-run, so each GUI test finds $DISPLAY set.
set -euo pipefail
build=${1:-build}
cd "$build"
args=(--output-on-failure --timeout 600 -j "$(nproc)")
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest "${args[@]}"
fi
exec ctest "${args[@]}"
