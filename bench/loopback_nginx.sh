# shellcheck shell=bash
# Sourced by the download benchmarks (not run by itself): a temporary folder, a test file of
# BYTES bytes, nginx serving it on 127.0.0.1, and the small helpers both benchmarks use.
# Callers set -euo pipefail before sourcing.

# bench_need TOOL...: stop when a tool is neither on PATH nor in /usr/sbin.
bench_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || [[ -x /usr/sbin/$tool ]] || { echo "bench: $tool is missing" >&2; exit 1; }
    done
}

# bench_built VAR: stop unless the executable named by VAR is built; makes VAR absolute.
bench_built() {
    local -n exe=$1
    [[ -x $exe ]] || { echo "bench: $exe is not built (make bench)" >&2; exit 1; }
    exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
}

calc() { awk "BEGIN { print $* }"; }
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
all_listening() { local p; for p in "$@"; do listening "$p" || return 1; done; }
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# bench_free_port VAR [TAKEN...]: a port nobody listens on, other than the TAKEN ones, into VAR.
# (Set by name, not printed: a command substitution would draw from a copy of RANDOM.)
bench_free_port() {
    local -n port=$1
    shift
    local taken
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 12000))
        for taken in "$@"; do [[ $port == "$taken" ]] && continue 2; done
        listening "$port" || break
    done
}

# bench_begin: DIR, a fresh folder removed on exit (with nginx stopped), holding www/big.bin of
# BYTES pseudo-random bytes (AES-CTR of zeros: incompressible, the same on every run).
bench_begin() {
    DIR=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-bench-XXXXXX")
    NGINX_PID=
    trap bench_cleanup EXIT
    mkdir -p "$DIR"/{www,logs,tmp,out}
    echo "bench: generating $BYTES bytes of test data" >&2
    head -c "$BYTES" /dev/zero |
        openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f -iv 00000000000000000000000000000000 \
            > "$DIR/www/big.bin"
}
bench_cleanup() {
    [[ -n $NGINX_PID ]] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
    rm -rf "$DIR"
}

# bench_certificates: a throwaway CA ($DIR/ca.pem) and a server certificate for 127.0.0.1
# signed by it ($DIR/server.pem, $DIR/server.key), P-256 as most sites use today.
bench_certificates() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$DIR/ca.key" \
        -out "$DIR/ca.pem" -days 2 -subj "/CN=Orvalis bench CA" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign" 2> /dev/null
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$DIR/server.key" \
        -out "$DIR/server.csr" -subj "/CN=127.0.0.1" 2> /dev/null
    printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' > "$DIR/server.ext"
    openssl x509 -req -in "$DIR/server.csr" -CA "$DIR/ca.pem" -CAkey "$DIR/ca.key" -set_serial 2 -days 2 \
        -extfile "$DIR/server.ext" -out "$DIR/server.pem" 2> /dev/null
}

# bench_nginx PORT [TLS_PORT]: nginx serving $DIR/www on 127.0.0.1:PORT and, when TLS_PORT is
# given, over TLS there with $DIR/server.pem and $DIR/server.key (BENCH_NGINX_TLS_EXTRA: more
# lines for that server, locations say; BENCH_NGINX_EXTRA: the same for the plain server);
# returns once it listens.
bench_nginx() {
    local port=$1 tls_port=${2:-} tls_server='' nginx
    nginx=$(command -v nginx || echo /usr/sbin/nginx)
    if [[ -n $tls_port ]]; then
        tls_server="server {
        listen 127.0.0.1:$tls_port ssl;
        ssl_protocols TLSv1.2 TLSv1.3;
        ssl_certificate $DIR/server.pem;
        ssl_certificate_key $DIR/server.key;
        root $DIR/www;
        ${BENCH_NGINX_TLS_EXTRA:-}
    }"
    fi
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
    server { listen 127.0.0.1:$port; root $DIR/www; ${BENCH_NGINX_EXTRA:-} }
    $tls_server
}
CONF
    "$nginx" -p "$DIR" -c "$DIR/nginx.conf" -e "$DIR/logs/error.log" > "$DIR/logs/nginx.out" 2>&1 &
    NGINX_PID=$!
    local ports=("$port")
    [[ -z $tls_port ]] || ports+=("$tls_port")
    for _ in $(seq 100); do all_listening "${ports[@]}" && break; sleep 0.1; done
    all_listening "${ports[@]}" || { echo "bench: nginx did not start" >&2; exit 1; }
}
