# kelvaran-server's figures: board reads under 64 connections beside nginx serving a static file of
# the same size (this machine's ceiling), verified uploads a second per core, the replay's cost per
# minute of play, and the server's memory at 64 connections. Figures only, never pass/fail.
# Usage: bash bench/server_bench.sh [BUILD_DIR]   (build/release; needs wrk and nginx-light)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
BUILD=$(readlink -f "${1:-$here/build/release}")
SERVER=$BUILD/kelvaran-server
RECORD=$BUILD/tools/record_daily_run
for tool in wrk nginx curl; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-server-bench.XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"' EXIT
DURATION=${KELVARAN_BENCH_SECONDS:-10}
c() { curl -sf --noproxy '*' "$@"; }
json() { python3 -c "import sys, json; print(json.load(sys.stdin)$1)"; }

start_server() { # data folder, extra options...; sets PORT and PID
    local data=$1
    shift
    "$SERVER" --listen 127.0.0.1:0 --data "$data" --rate 0 --time-slack 86400 "$@" >"$data.out" 2>"$data.err" &
    PID=$!
    pids+=("$PID")
    for _ in $(seq 100); do grep -q listening "$data.out" 2>/dev/null && break; sleep 0.1; done
    PORT=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$data.out")
}
upload_one() { # port, recording; prints the HTTP status
    local token ticket
    token=$(c -XPOST "http://127.0.0.1:$1/api/players" -d '{"name":"Bench"}' | json '["player"]')
    ticket=$(c -XPOST -H "Authorization: Bearer $token" "http://127.0.0.1:$1/api/daily/ticket" | json '["ticket"]')
    curl -s --noproxy '*' -o /dev/null -w '%{http_code}\n' -XPOST -H "Authorization: Bearer $token" \
        -H 'Content-Type: application/octet-stream' --data-binary @"$2" "http://127.0.0.1:$1/api/runs?ticket=$ticket"
}
wrk_figures() { # url; prints "requests/s p99"
    wrk -t4 -c64 -d"${DURATION}s" --latency "$1" >"$WORK/wrk.log" 2>&1
    local rps p99
    rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\)/\1/p' "$WORK/wrk.log")
    p99=$(sed -n 's/^ *99% *\(.*\)$/\1/p' "$WORK/wrk.log")
    echo "$rps req/s, p99 $p99"
}

mkdir -p "$WORK/one"
start_server "$WORK/one/data" --checks 1
token=$(c -XPOST "http://127.0.0.1:$PORT/api/players" -d '{"name":"Bench"}' | json '["player"]')
seed=$(c -XPOST -H "Authorization: Bearer $token" "http://127.0.0.1:$PORT/api/daily/ticket" | json '["seed"]')
"$RECORD" "$seed" "$WORK/run.krec"
echo "recording: $(stat -c %s "$WORK/run.krec") bytes"

# Uploads, one replay at a time: verified runs a second on one core.
UPLOADS=${KELVARAN_BENCH_UPLOADS:-40}
begin=$(date +%s.%N)
ok=$(for _ in $(seq "$UPLOADS"); do upload_one "$PORT" "$WORK/run.krec"; done | grep -c '^201$' || true)
end=$(date +%s.%N)
played=$(c "http://127.0.0.1:$PORT/api/board" | json '["entries"][0]["played_seconds"]')
awk -v n="$ok" -v total="$UPLOADS" -v b="$begin" -v e="$end" -v p="$played" 'BEGIN {
    s = (e - b) / total
    printf "uploads: %d of %d verified, %.1f verified runs/s on one core (%.1f ms each, HTTP and store included)\n", n, total, 1 / s, s * 1000
    printf "verify cost: %.1f ms per minute of play (the run plays %.1f s)\n", s * 1000 / (p / 60), p
}'

# Board reads: the JSON and the HTML of a board of 100, cached between uploads.
for _ in $(seq 60); do upload_one "$PORT" "$WORK/run.krec" >/dev/null; done
board_bytes=$(c "http://127.0.0.1:$PORT/api/board" | wc -c)
echo "board JSON: $board_bytes bytes, $(c "http://127.0.0.1:$PORT/api/board" | json '["entries"].__len__()') entries"
echo "kelvaran-server /api/board: $(wrk_figures "http://127.0.0.1:$PORT/api/board")"
echo "kelvaran-server /board (HTML): $(wrk_figures "http://127.0.0.1:$PORT/board")"
echo "kelvaran-server memory at 64 connections: $(sed -n 's/^VmHWM: *//p' "/proc/$PID/status") peak, $(sed -n 's/^VmRSS: *//p' "/proc/$PID/status") now"

# The ceiling: nginx serving a static file of the board's size on the same machine, one worker
# process per core as Debian's nginx.conf has it.
mkdir -p "$WORK/nginx/www"
head -c "$board_bytes" /dev/zero | tr '\0' 'x' >"$WORK/nginx/www/board.json"
nport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$WORK/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $WORK/nginx; proxy_temp_path $WORK/nginx; fastcgi_temp_path $WORK/nginx;
    uwsgi_temp_path $WORK/nginx; scgi_temp_path $WORK/nginx;
    server { listen 127.0.0.1:$nport; root $WORK/nginx/www; }
}
CONF
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
pids+=($!)
sleep 0.5
echo "nginx static file of the same size: $(wrk_figures "http://127.0.0.1:$nport/board.json")"

# Uploads with one replay per core at once.
mkdir -p "$WORK/many"
start_server "$WORK/many/data" --checks "$(nproc)"
begin=$(date +%s.%N)
ok=$(seq "$UPLOADS" | xargs -P 16 -I{} bash -c "$(declare -f c json upload_one); upload_one $PORT $WORK/run.krec" |
    grep -c '^201$' || true)
end=$(date +%s.%N)
awk -v n="$ok" -v total="$UPLOADS" -v b="$begin" -v e="$end" -v cores="$(nproc)" 'BEGIN {
    printf "uploads, 16 clients, %d replays at once: %d of %d verified, %.1f verified runs/s\n", cores, n, total, total / (e - b)
}'
