#!/usr/bin/env bash
# Download benchmark, run by hand: serves a 1 GiB file with nginx on 127.0.0.1 and downloads it
# to a file with orvalis-get (the download manager's packet size, 10000) and with curl,
# alternating A B A B, then prints the median wall time, CPU time (user + system) and peak
# memory (maximum resident set) of each, and the ratios.
#
#   bench_download.sh [ORVALIS_GET] [ROUNDS]    defaults: build/Orvalis/orvalis-get, 5
#   BENCH_BYTES=...  size of the file (default 1073741824)
#
# Goal: throughput ratio (curl time / orvalis-get time) >= 1.2, CPU ratio <= 0.8, peak
# memory of orvalis-get under 16 MiB. The comparison runs over http, over https (nginx with a
# certificate of a throwaway CA made here, handed to both clients as their trust anchor) and,
# when dante is installed, over http through a SOCKS5 proxy. BENCH_HTTP=0, BENCH_HTTPS=0 and
# BENCH_SOCKS=0 leave a part out.
#
# BENCH_BASELINE=PATH adds a third contestant to every round, another build of orvalis-get (an
# older commit, say), and prints this build's figures against it: how much a change gained.
set -euo pipefail
set +m

GET=${1:-build/Orvalis/orvalis-get}
ROUNDS=${2:-5}
BYTES=${BENCH_BYTES:-1073741824}
# shellcheck source=bench/loopback_nginx.sh
source "$(dirname "${BASH_SOURCE[0]}")/../loopback_nginx.sh"
bench_built GET
BASE=${BENCH_BASELINE:-}
[[ -z $BASE ]] || bench_built BASE
bench_need nginx curl openssl /usr/bin/time
bench_begin

bench_certificates

bench_free_port PORT
bench_free_port TLS_PORT "$PORT"
bench_nginx "$PORT" "$TLS_PORT"
URL="http://127.0.0.1:$PORT/big.bin"
TLS_URL="https://127.0.0.1:$TLS_PORT/big.bin"

# run NAME CMD...: one timed download into $DIR/out/file; appends "wall cpu maxrss_kib" to
# $DIR/NAME.times and checks the first download of each against the source.
run() {
    local name=$1 status
    shift
    rm -f "$DIR/out/file"
    /usr/bin/time -f "%e %U %S %M" -o "$DIR/time.txt" "$@" > /dev/null 2> "$DIR/logs/$name.err" || status=$?
    if [[ ${status:-0} != 0 ]]; then
        echo "bench: $name failed (status $status)" >&2
        tail -3 "$DIR/logs/$name.err" >&2
        exit 1
    fi
    read -r wall user sys rss < <(tail -1 "$DIR/time.txt")
    echo "$wall $(calc "$user + $sys") $rss" >> "$DIR/$name.times"
    if [[ ! -f $DIR/$name.checked ]]; then
        cmp -s "$DIR/out/file" "$DIR/www/big.bin" || { echo "bench: $name delivered a different file" >&2; exit 1; }
        touch "$DIR/$name.checked"
    fi
    printf 'bench: %-18s wall %6.2f s  cpu %6.2f s  peak %7d KiB\n' "$name" "$wall" "$(tail -1 "$DIR/$name.times" | cut -d' ' -f2)" "$rss" >&2
}

col() { cut -d' ' -f"$2" "$DIR/$1.times" | median; }

# group_cpu PGID: CPU seconds (user + system, the reaped children's included) of every process
# in a process group: the proxy's relay, which may be what limits a download through it.
group_cpu() {
    local ticks
    ticks=$(awk -v g="$1" '{ sub(/^.*\) /, ""); if ($3 == g) t += $12 + $13 + $14 + $15 } END { print t + 0 }' \
        /proc/[0-9]*/stat 2>/dev/null)
    calc "$ticks / $(getconf CLK_TCK)"
}

# relayed NAME PGID CMD...: run, with the proxy group's CPU for that download appended to
# $DIR/NAME.relay.
relayed() {
    local name=$1 group=$2 before
    shift 2
    before=$(group_cpu "$group")
    "$@"
    calc "$(group_cpu "$group") - $before" >> "$DIR/$name.relay"
}

# compare LABEL GET_NAME CURL_NAME: the table and the ratios of two sets of runs.
compare() {
    local gw gc gm cw cc cm mib
    gw=$(col "$2" 1) gc=$(col "$2" 2) gm=$(col "$2" 3)
    cw=$(col "$3" 1) cc=$(col "$3" 2) cm=$(col "$3" 3)
    mib=$(calc "$BYTES / 1048576")
    echo
    echo "$1: medians of $ROUNDS alternating runs each, $BYTES bytes over 127.0.0.1"
    printf '%-12s %10s %10s %10s %12s\n' "" "wall s" "cpu s" "MiB/s" "peak KiB"
    printf '%-12s %10.2f %10.2f %10.0f %12d\n' orvalis-get "$gw" "$gc" "$(calc "$mib / $gw")" "$gm"
    printf '%-12s %10.2f %10.2f %10.0f %12d\n' curl "$cw" "$cc" "$(calc "$mib / $cw")" "$cm"
    printf 'throughput ratio (curl time / orvalis-get time): %.2f   (goal >= 1.2)\n' "$(calc "$cw / $gw")"
    printf 'CPU ratio (orvalis-get / curl):                  %.2f   (goal <= 0.8)\n' "$(calc "$gc / $cc")"
    printf 'orvalis-get peak memory:                         %.1f MiB (goal < 16)\n' "$(calc "$gm / 1024")"
    if [[ -n $BASE ]]; then
        local bw bc
        bw=$(col "$2-base" 1) bc=$(col "$2-base" 2)
        printf 'against the baseline build: throughput %.2f, CPU %.2f   (wall %.2f s, cpu %.2f s)\n' \
            "$(calc "$bw / $gw")" "$(calc "$gc / $bc")" "$bw" "$bc"
    fi
}

# round NAME URL ARGS...: one orvalis-get run of this round (and one of the baseline build).
round() {
    local name=$1 url=$2
    shift 2
    run "$name" "$GET" "$url" --packet-size 10000 "$@" -o "$DIR/out/file"
    [[ -z $BASE ]] || run "$name-base" "$BASE" "$url" --packet-size 10000 "$@" -o "$DIR/out/file"
}

if [[ ${BENCH_HTTP:-1} == 1 ]]; then
    for ((i = 1; i <= ROUNDS; i++)); do
        round orvalis-get "$URL"
        run curl curl -s -o "$DIR/out/file" "$URL"
    done
    compare "direct" orvalis-get curl
fi

if [[ ${BENCH_HTTPS:-1} == 1 ]]; then
    for ((i = 1; i <= ROUNDS; i++)); do
        round orvalis-get-https "$TLS_URL" --cacert "$DIR/ca.pem"
        run curl-https curl -s --cacert "$DIR/ca.pem" -o "$DIR/out/file" "$TLS_URL"
    done
    compare "https ($(grep -o 'over TLSv[0-9.]*' "$DIR/logs/orvalis-get-https.err" | tail -1))" \
        orvalis-get-https curl-https
fi

# The same through a SOCKS5 proxy (dante), when it is installed.
DANTED=$(command -v danted || echo /usr/sbin/danted)
if [[ ${BENCH_SOCKS:-1} == 1 && -x $DANTED ]]; then
    bench_free_port SOCKS_PORT "$PORT"
    {
        echo "logoutput: $DIR/logs/dante.log"
        echo "internal: 127.0.0.1 port = $SOCKS_PORT"
        echo "external: 127.0.0.1"
        echo "clientmethod: none"
        echo "socksmethod: none"
        if ((EUID == 0)); then
            echo "user.privileged: root"
            echo "user.unprivileged: nobody"
        fi
        echo "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: error }"
        echo "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 log: error"
        echo "             command: connect }"
    } > "$DIR/dante.conf"
    setsid "$DANTED" -f "$DIR/dante.conf" -p "$DIR/tmp/dante.pid" > "$DIR/logs/dante.out" 2>&1 < /dev/null &
    DANTE_PID=$!
    for _ in $(seq 100); do listening "$SOCKS_PORT" && break; sleep 0.1; done
    if listening "$SOCKS_PORT"; then
        for ((i = 1; i <= ROUNDS; i++)); do
            relayed orvalis-get-socks5 "$DANTE_PID" round orvalis-get-socks5 "$URL" --proxy "socks5://127.0.0.1:$SOCKS_PORT"
            relayed curl-socks5 "$DANTE_PID" run curl-socks5 curl -s -x "socks5://127.0.0.1:$SOCKS_PORT" \
                -o "$DIR/out/file" "$URL"
        done
        compare "through dante (SOCKS5)" orvalis-get-socks5 curl-socks5
        # A relay that is busy for as long as the download lasts is the ceiling of both clients.
        printf "dante's own CPU per download (median): %.2f s with orvalis-get, %.2f s with curl\n" \
            "$(median < "$DIR/orvalis-get-socks5.relay")" "$(median < "$DIR/curl-socks5.relay")"
    else
        echo "bench: dante did not start; no SOCKS5 runs" >&2
    fi
    kill -- "-$DANTE_PID" 2>/dev/null || true
    wait "$DANTE_PID" 2>/dev/null || true
fi
