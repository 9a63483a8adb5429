#!/usr/bin/env bash
# Small https downloads, run by hand: the cost of setting up TLS rather than of moving bytes.
# nginx serves a 1 MiB file over TLS on 127.0.0.1 (a certificate of a throwaway CA made here),
# and a redirect to it on the same server; orvalis-get and curl fetch each, alternating
# A B A B, and the median wall time and CPU time (user + system) of each are printed with the
# ratios. Run it on a quiet machine: with builds running beside it the wall times measure the
# scheduler.
#
#   bench_https_small.sh [ORVALIS_GET] [ROUNDS]    defaults: build/Orvalis/orvalis-get, 21
#
# Both clients read the system's whole store and the throwaway CA (curl: --cacert with the
# system's bundle and the CA in one file, as curl reads its default bundle; orvalis-get: the
# system's store plus --cacert CA). Goal: orvalis-get at least as
# fast as curl for both (ratio curl / orvalis-get >= 1.0). The redirect's second connection
# resumes the TLS session of the first where the server allows it (nginx does by default).
set -euo pipefail
set +m

GET=${1:-build/Orvalis/orvalis-get}
ROUNDS=${2:-21}
BYTES=${BENCH_BYTES:-1048576}
# shellcheck source=bench/loopback_nginx.sh
source "$(dirname "${BASH_SOURCE[0]}")/../loopback_nginx.sh"
bench_built GET
bench_need nginx curl openssl /usr/bin/time
bench_begin

bench_certificates

cat /etc/ssl/certs/ca-certificates.crt "$DIR/ca.pem" > "$DIR/trust.pem"

bench_free_port PORT
bench_free_port TLS_PORT "$PORT"
BENCH_NGINX_TLS_EXTRA="location = /moved { return 302 https://127.0.0.1:$TLS_PORT/big.bin; }"
bench_nginx "$PORT" "$TLS_PORT"
FILE_URL="https://127.0.0.1:$TLS_PORT/big.bin"
MOVED_URL="https://127.0.0.1:$TLS_PORT/moved"

# run NAME CMD...: one download into $DIR/out/file; "wall cpu" (s) appended to $DIR/NAME.
run() {
    local name=$1 wall user sys
    shift
    rm -f "$DIR/out/file"
    /usr/bin/time -f "%e %U %S" -o "$DIR/time.txt" "$@" > /dev/null 2> "$DIR/logs/$name.err" ||
        { echo "bench: $name failed" >&2; tail -3 "$DIR/logs/$name.err" >&2; exit 1; }
    cmp -s "$DIR/out/file" "$DIR/www/big.bin" || { echo "bench: $name delivered a different file" >&2; exit 1; }
    read -r wall user sys < <(tail -1 "$DIR/time.txt")
    echo "$wall $(calc "$user + $sys")" >> "$DIR/$name"
}
col() { cut -d' ' -f"$2" "$DIR/$1" | median; }

for ((i = 1; i <= ROUNDS; i++)); do
    run get-file "$GET" "$FILE_URL" --cacert "$DIR/ca.pem" -o "$DIR/out/file"
    run curl-file curl -s --cacert "$DIR/trust.pem" -o "$DIR/out/file" "$FILE_URL"
    run get-moved "$GET" "$MOVED_URL" --cacert "$DIR/ca.pem" -o "$DIR/out/file"
    run curl-moved curl -s -L --cacert "$DIR/trust.pem" -o "$DIR/out/file" "$MOVED_URL"
done

echo
echo "https, $BYTES bytes over 127.0.0.1: medians of $ROUNDS alternating runs each"
printf '%-20s %14s %10s %8s %14s %10s %8s\n' "" "orvalis-get wall" "curl wall" "ratio" "orvalis-get cpu" "curl cpu" "ratio"
for what in file moved; do
    gw=$(col "get-$what" 1) cw=$(col "curl-$what" 1) gc=$(col "get-$what" 2) cc=$(col "curl-$what" 2)
    label=$([[ $what == file ]] && echo "the file" || echo "a redirect to it")
    printf '%-20s %14.3f %10.3f %8.2f %14.3f %10.3f %8.2f\n' "$label" "$gw" "$cw" "$(calc "$cw / $gw")" "$gc" "$cc" \
        "$(calc "$cc / ($gc > 0 ? $gc : 0.001)")"
done
echo "ratios: curl / orvalis-get (goal >= 1.0 for the wall time)"
