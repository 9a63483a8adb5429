#!/usr/bin/env bash
# Several downloads at once, run by hand: ten files of 50 MB from nginx on 127.0.0.1, each
# connection limited to 5 MB/s (limit_rate), fetched through the download manager window
# under Xvfb at its default limit (three at once), with `aria2c -j 3` (three at once, one
# connection each) and with curl one file after the other. Prints each total time (median of
# the rounds) and checks every file byte for byte.
#
#   bench_manager.sh [BUILD_DIR] [ROUNDS]    defaults: build, 1
#   BENCH_FILES=10 BENCH_BYTES=52428800 BENCH_RATE=5m
#
# Goal: the window's total time at most aria2c's.
set -euo pipefail
set +m

BUILD=${1:-build}
ROUNDS=${2:-1}
FILES=${BENCH_FILES:-10}
BYTES=${BENCH_BYTES:-52428800}
RATE=${BENCH_RATE:-5m}
WIN=$BUILD/bench/download_manager/manager_bench
# shellcheck source=bench/loopback_nginx.sh
source "$(dirname "${BASH_SOURCE[0]}")/../loopback_nginx.sh"
bench_built WIN
bench_need nginx openssl xvfb-run aria2c curl cmp
bench_begin
for ((f = 0; f < FILES; f++)); do ln "$DIR/www/big.bin" "$DIR/www/f$f.bin"; done
bench_free_port PORT
BENCH_NGINX_EXTRA="limit_rate $RATE;" bench_nginx "$PORT"
URLS=()
for ((f = 0; f < FILES; f++)); do URLS+=("http://127.0.0.1:$PORT/f$f.bin"); done

check() {  # every file whole in $1
    local f
    for ((f = 0; f < FILES; f++)); do cmp -s "$DIR/www/big.bin" "$1/f$f.bin" || { echo "bench: $1/f$f.bin differs" >&2; exit 1; }; done
}
now() { date +%s.%N; }

: > "$DIR/win.txt"; : > "$DIR/aria.txt"; : > "$DIR/curl.txt"
for ((i = 1; i <= ROUNDS; i++)); do
    rm -rf "$DIR/out" && mkdir -p "$DIR/out/win" "$DIR/out/aria" "$DIR/out/curl" "$DIR/cfg"
    echo "XDG_DOWNLOAD_DIR=\"$DIR/out/win\"" > "$DIR/cfg/user-dirs.dirs"
    XDG_CONFIG_HOME=$DIR/cfg xvfb-run -a -s "-screen 0 1366x768x24" "$WIN" "${URLS[@]}" > "$DIR/win.out"
    sed -n 's/.*wall_s=\([0-9.]*\).*/\1/p' "$DIR/win.out" >> "$DIR/win.txt"
    echo "window: $(cat "$DIR/win.out")" >&2
    check "$DIR/out/win"

    start=$(now)
    aria2c -q -j 3 -x 1 -s 1 --file-allocation=none --allow-overwrite=true -d "$DIR/out/aria" -Z "${URLS[@]}"
    calc "$(now) - $start" >> "$DIR/aria.txt"
    check "$DIR/out/aria"

    start=$(now)
    for url in "${URLS[@]}"; do curl -s -o "$DIR/out/curl/$(basename "$url")" "$url"; done
    calc "$(now) - $start" >> "$DIR/curl.txt"
    check "$DIR/out/curl"
    echo "bench: round $i: window $(tail -1 "$DIR/win.txt") s, aria2c $(tail -1 "$DIR/aria.txt") s, curl $(tail -1 "$DIR/curl.txt") s" >&2
done
W=$(median < "$DIR/win.txt"); A=$(median < "$DIR/aria.txt"); C=$(median < "$DIR/curl.txt")
echo "$FILES files of $BYTES bytes, $RATE per connection, $ROUNDS round(s), median total seconds:"
echo "  download manager (3 at once)  $W"
echo "  aria2c -j 3                   $A"
echo "  curl, one after the other     $C"
echo "  window / aria2c = $(calc "$W / $A")"
