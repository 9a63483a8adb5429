#!/usr/bin/env bash
# Download manager window benchmark, run by hand: serves a 1 GiB file with nginx on 127.0.0.1
# and downloads it alternately with orvalis-get and through the download manager window under
# Xvfb (the same engine, packet size 10000 both), then prints the median throughput of each,
# their ratio, and the click latency measured while the window downloads.
#
#   bench_downloader.sh [BUILD_DIR] [ROUNDS]    defaults: build, 3
#   BENCH_BYTES=...  size of the file (default 1073741824)
#
# Goals: window throughput >= 0.9 x orvalis-get's; every click handled within 100 ms.
set -euo pipefail
set +m

BUILD=${1:-build}
ROUNDS=${2:-3}
BYTES=${BENCH_BYTES:-1073741824}
GET=$BUILD/Orvalis/orvalis-get
WIN=$BUILD/bench/downloader/downloader_window_bench
for exe in "$GET" "$WIN"; do
    [[ -x $exe ]] || { echo "bench: $exe is not built (make bench)" >&2; exit 1; }
done
GET=$(cd "$(dirname "$GET")" && pwd)/$(basename "$GET")
WIN=$(cd "$(dirname "$WIN")" && pwd)/$(basename "$WIN")
for tool in nginx openssl xvfb-run /usr/bin/time; do
    command -v "$tool" > /dev/null || [[ -x /usr/sbin/$tool ]] || { echo "bench: $tool is missing" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

DIR=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-bench-XXXXXX")
NGINX_PID=
cleanup() {
    [[ -n $NGINX_PID ]] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
    rm -rf "$DIR"
}
trap cleanup EXIT
mkdir -p "$DIR"/{www,logs,tmp,out}

echo "bench: generating $BYTES bytes of test data" >&2
head -c "$BYTES" /dev/zero |
    openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f -iv 00000000000000000000000000000000 \
        > "$DIR/www/big.bin"

calc() { awk "BEGIN { print $* }"; }
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 100); do
    PORT=$((20000 + RANDOM % 12000))
    listening "$PORT" || break
done
cat > "$DIR/nginx.conf" <<CONF
daemon off;
master_process off;
pid $DIR/tmp/nginx.pid;
error_log $DIR/logs/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $DIR/tmp/body;
    proxy_temp_path $DIR/tmp/proxy;
    fastcgi_temp_path $DIR/tmp/fastcgi;
    uwsgi_temp_path $DIR/tmp/uwsgi;
    scgi_temp_path $DIR/tmp/scgi;
    default_type application/octet-stream;
    sendfile on;
    server { listen 127.0.0.1:$PORT; root $DIR/www; }
}
CONF
"$NGINX" -p "$DIR" -c "$DIR/nginx.conf" -e "$DIR/logs/error.log" > "$DIR/logs/nginx.out" 2>&1 &
NGINX_PID=$!
for _ in $(seq 100); do listening "$PORT" && break; sleep 0.1; done
listening "$PORT" || { echo "bench: nginx did not start" >&2; exit 1; }
URL="http://127.0.0.1:$PORT/big.bin"
MIB=$(calc "$BYTES / 1048576")

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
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
