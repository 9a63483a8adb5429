#!/usr/bin/env bash
# Download manager window benchmark, run by hand: serves a 1 GiB file with nginx on 127.0.0.1
# and downloads it alternately with orvalis-get and through the download manager window under
# Xvfb (the same engine, packet size 10000 both), then prints the median throughput of each,
# their ratio, the click latency measured while the window downloads, the main loop's longest
# gap and 99th percentile gap while it downloads, and how often the figures changed. Then the
# window downloads from a host that never answers its connect, and the loop's gaps are
# measured again until the connect gives up.
#
#   bench_downloader.sh [BUILD_DIR] [ROUNDS]    defaults: build, 3
#   BENCH_BYTES=...  size of the file (default 1073741824)
#
# Goals: window throughput >= 0.9 x orvalis-get's; every click handled within 100 ms; the main
# loop never more than 50 ms without running; the speed and the progress text change at least
# every second.
set -euo pipefail
set +m

BUILD=${1:-build}
ROUNDS=${2:-3}
BYTES=${BENCH_BYTES:-1073741824}
GET=$BUILD/Orvalis/orvalis-get
WIN=$BUILD/bench/download_manager/downloader_window_bench
# shellcheck source=bench/loopback_nginx.sh
source "$(dirname "${BASH_SOURCE[0]}")/../loopback_nginx.sh"
bench_built GET
bench_built WIN
bench_need nginx openssl xvfb-run /usr/bin/time
bench_begin

bench_free_port PORT
bench_nginx "$PORT"
URL="http://127.0.0.1:$PORT/big.bin"
MIB=$(calc "$BYTES / 1048576")

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

for ((i = 1; i <= ROUNDS; i++)); do
    rm -f "$DIR/out/file"
    /usr/bin/time -f "%e" -o "$DIR/time.txt" "$GET" "$URL" --packet-size 10000 -o "$DIR/out/file" > /dev/null 2> "$DIR/logs/get.err" ||
        { echo "bench: orvalis-get failed" >&2; tail -3 "$DIR/logs/get.err" >&2; exit 1; }
    [[ $i != 1 ]] || cmp -s "$DIR/out/file" "$DIR/www/big.bin" || { echo "bench: orvalis-get delivered a different file" >&2; exit 1; }
    wall=$(tail -1 "$DIR/time.txt")
    calc "$MIB / $wall" >> "$DIR/get.mibs"
    printf 'bench: orvalis-get  %8.1f MiB/s\n' "$(tail -1 "$DIR/get.mibs")" >&2

    rm -f "$DIR/out/file"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$WIN" "$URL" "$DIR/out/file" > "$DIR/win.txt" 2> "$DIR/logs/win.err" ||
        { echo "bench: the window failed" >&2; tail -3 "$DIR/logs/win.err" >&2; exit 1; }
    [[ $i != 1 ]] || cmp -s "$DIR/out/file" "$DIR/www/big.bin" || { echo "bench: the window delivered a different file" >&2; exit 1; }
    field mib_s < "$DIR/win.txt" >> "$DIR/win.mibs"
    field click_max_ms < "$DIR/win.txt" >> "$DIR/win.clickmax"
    field click_median_ms < "$DIR/win.txt" >> "$DIR/win.clickmed"
    field loop_max_ms < "$DIR/win.txt" >> "$DIR/win.loopmax"
    field loop_p99_ms < "$DIR/win.txt" >> "$DIR/win.loop99"
    field busy_max_ms < "$DIR/win.txt" >> "$DIR/win.busymax"
    field busy_p99_ms < "$DIR/win.txt" >> "$DIR/win.busy99"
    field speed_tick_max_s < "$DIR/win.txt" >> "$DIR/win.speedmax"
    field progress_max_s < "$DIR/win.txt" >> "$DIR/win.progressmax"
    echo "bench: window      $(cat "$DIR/win.txt")" >&2
done

g=$(median < "$DIR/get.mibs") w=$(median < "$DIR/win.mibs")
echo
echo "medians of $ROUNDS alternating runs each, $BYTES bytes over 127.0.0.1, packet size 10000"
printf '%-28s %10.1f MiB/s\n' "orvalis-get" "$g"
printf '%-28s %10.1f MiB/s\n' "download manager window" "$w"
printf 'throughput ratio (window / orvalis-get): %.2f   (goal >= 0.9)\n' "$(calc "$w / $g")"
printf 'click latency while downloading: median %.1f ms, worst of all runs %.1f ms   (goal < 100)\n' \
    "$(median < "$DIR/win.clickmed")" "$(sort -g "$DIR/win.clickmax" | tail -1)"
printf 'main loop while downloading: 99th percentile gap %.1f ms (median of runs), longest %.1f ms (worst run)   (goal <= 50)\n' \
    "$(median < "$DIR/win.loop99")" "$(sort -g "$DIR/win.loopmax" | tail -1)"
printf '  of which the loop thread ran: 99th percentile %.1f ms, longest %.1f ms (the rest is waiting for a processor)\n' \
    "$(median < "$DIR/win.busy99")" "$(sort -g "$DIR/win.busymax" | tail -1)"
printf 'figures while downloading: speed timer every %.2f s at the longest, progress text every %.2f s   (goal <= 1.0 + timer slack)\n' \
    "$(sort -g "$DIR/win.speedmax" | tail -1)" "$(sort -g "$DIR/win.progressmax" | tail -1)"

# A connect to a host that never answers (a full accept queue on 127.0.0.1), until it gives up.
xvfb-run -a -s "-screen 0 1280x1024x24" "$WIN" --unanswered > "$DIR/unanswered.txt" 2> "$DIR/logs/unanswered.err" ||
    { echo "bench: the unanswered connect failed" >&2; tail -3 "$DIR/logs/unanswered.err" >&2; exit 1; }
echo "bench: unanswered  $(cat "$DIR/unanswered.txt")" >&2
printf 'main loop while a connect waits %.1f s for a host that never answers: 99th percentile gap %.1f ms, longest %.1f ms   (goal <= 50)\n' \
    "$(field connect_s < "$DIR/unanswered.txt")" "$(field loop_p99_ms < "$DIR/unanswered.txt")" \
    "$(field loop_max_ms < "$DIR/unanswered.txt")"
printf '  of which the loop thread ran: 99th percentile %.1f ms, longest %.1f ms\n' \
    "$(field busy_p99_ms < "$DIR/unanswered.txt")" "$(field busy_max_ms < "$DIR/unanswered.txt")"
