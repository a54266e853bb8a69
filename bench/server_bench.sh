# kelvaran-server's figures: board reads under 64 connections beside nginx serving a static file of
# the same size (this machine's ceiling), verified uploads a second per core, the replay's cost per
# minute of play, and the server's memory at 64 connections. Figures only, never pass/fail.
# Usage: bash bench/server_bench.sh [BUILD_DIR]   (build/release; needs wrk and nginx-light)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
BUILD=$(readlink -f "${1:-$here/build/release}")
SERVER=$BUILD/kelvaran-server
RECORD=$BUILD/tools/dev/record_daily_run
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
    "$SERVER" --listen 127.0.0.1:0 --data "$data" --rate 0 --time-slack 86400 --players-per-address 0 \
        --replay-cpu 0 --replay-cpu-address 0 "$@" >"$data.out" 2>"$data.err" &
    PID=$!
    pids+=("$PID")
    for _ in $(seq 100); do grep -q listening "$data.out" 2>/dev/null && break; sleep 0.1; done
    PORT=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$data.out")
}
new_ticket() { # port; prints "TOKEN TICKET RECORDING": a new player's first ticket and the game played on it
    local token answer ticket
    token=$(c -XPOST "http://127.0.0.1:$1/api/players" -d '{"name":"Bench"}' | json '["player"]')
    answer=$(c -XPOST -H "Authorization: Bearer $token" "http://127.0.0.1:$1/api/daily/ticket")
    ticket=$(json '["ticket"]' <<<"$answer")
    # Each ticket plays a game of its own: one recording per ticket.
    "$RECORD" "$(json '["seed"]' <<<"$answer")" "$(json '["nonce"]' <<<"$answer")" "$WORK/$ticket.krec"
    echo "$token $ticket $WORK/$ticket.krec"
}
upload() { # port token ticket recording; prints "STATUS SECONDS"
    curl -s --noproxy '*' -o /dev/null -w '%{http_code} %{time_total}\n' -XPOST -H "Authorization: Bearer $2" \
        -H 'Content-Type: application/octet-stream' --data-binary @"$4" "http://127.0.0.1:$1/api/runs?ticket=$3"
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
read -r _ _ first <<<"$(new_ticket "$PORT")"
cp "$first" "$WORK/run.krec"
echo "recording: $(stat -c %s "$WORK/run.krec") bytes"

# The replay check alone, as the server's child runs it.
CHECKS=20
begin=$(date +%s.%N)
for _ in $(seq "$CHECKS"); do "$SERVER" --check-recording <"$WORK/run.krec" >"$WORK/check.json"; done
end=$(date +%s.%N)
played=$(json '["played_seconds"]' <"$WORK/check.json")
awk -v n="$CHECKS" -v b="$begin" -v e="$end" -v p="$played" 'BEGIN {
    s = (e - b) / n
    printf "replay check: %.1f ms for a run of %.1f s of play, %.1f ms per minute of play (process start included)\n", s * 1000, p, s * 1000 / (p / 60)
}'

# Uploads one after another with one replay at a time: verified runs a second on one core.
UPLOADS=${KELVARAN_BENCH_UPLOADS:-40}
for _ in $(seq "$UPLOADS"); do new_ticket "$PORT"; done >"$WORK/tickets"
while read -r token ticket run; do upload "$PORT" "$token" "$ticket" "$run"; done <"$WORK/tickets" >"$WORK/uploads"
awk '$1 == 201 { n++; t += $2 } END {
    printf "uploads one at a time: %d of %d verified, %.1f ms each, %.1f verified runs/s on one core\n", n, NR, t / n * 1000, n / t
}' "$WORK/uploads"

# Board reads: the JSON and the HTML of a board of 100, cached between uploads.
for _ in $(seq 60); do upload "$PORT" $(new_ticket "$PORT") >/dev/null; done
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

# Uploads from 16 clients at once, one replay per core at once.
# The same data folder, so the same secret and the tickets' day seed.
kill "$PID"
wait "$PID" 2>/dev/null || true
start_server "$WORK/one/data" --checks "$(nproc)"
for _ in $(seq "$UPLOADS"); do new_ticket "$PORT"; done >"$WORK/tickets"
export -f upload
begin=$(date +%s.%N)
xargs -P 16 -L 1 bash -c 'upload "$0" "$1" "$2" "$3"' "$PORT" <"$WORK/tickets" >"$WORK/uploads"
end=$(date +%s.%N)
awk -v b="$begin" -v e="$end" -v cores="$(nproc)" '$1 == 201 { n++ } END {
    printf "uploads from 16 clients, %d replays at once: %d of %d verified, %.1f verified runs/s\n", cores, n, NR, n / (e - b)
}' "$WORK/uploads"
