#!/usr/bin/env bash
# Starts the browser from its program folder. Without a display it runs under Xvfb.
set -euo pipefail
build=${1:-build}
exe="$build/Orvalis/Orvalis"
if [[ ! -x $exe ]]; then
    echo "run: $exe was not built: the main window does not exist yet" >&2
    exit 1
fi
cd "$(dirname "$exe")"
if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    echo "run: no display; starting under xvfb-run" >&2
    exec xvfb-run -a ./Orvalis "${@:2}"
fi
exec ./Orvalis "${@:2}"
