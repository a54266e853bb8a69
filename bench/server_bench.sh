# kelvaran-server's figures beside nginx on the same machine: board reads with and without a
# browser's Accept-Encoding (nginx serving the same board precompressed, gzip_static), p50/p99 at 64
# and 512 connections, the page's largest text file, the wait of a new request while 10,000 idle and
# 500 dripping connections are open, the replay's cost, verified uploads a second, and ranked uploads
# a second with a million runs already in the day on SQLite and PostgreSQL. Figures only, never
# pass/fail; loopback only.
# Usage: bash bench/server_bench.sh [BUILD_DIR]   (build/release; needs wrk and nginx-light)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
BUILD=$(readlink -f "${1:-$here/build/release}")
SERVER=$BUILD/kelvaran-server
RECORD=$BUILD/tools/dev/record_daily_run
for tool in wrk nginx curl; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-server-bench.XXXXXX")
# The throwaway PostgreSQL runs as nobody when this runs as root: it must reach its folder.
chmod 755 "$WORK"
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
export -f c json new_ticket
export RECORD WORK
tickets() { # port count; prints that many new_ticket lines, made eight at a time
    seq "$2" | xargs -P 8 -I{} bash -c 'new_ticket "$0"' "$1"
}
upload() { # port token ticket recording; prints "STATUS SECONDS"
    curl -s --noproxy '*' -o /dev/null -w '%{http_code} %{time_total}\n' -XPOST -H "Authorization: Bearer $2" \
        -H 'Content-Type: application/octet-stream' --data-binary @"$4" "http://127.0.0.1:$1/api/runs?ticket=$3"
}
wrk_figures() { # connections url [wrk options]; prints "requests/s, p50, p99, errors"
    local connections=$1 url=$2
    shift 2
    wrk -t4 -c"$connections" -d"${DURATION}s" --latency "$@" "$url" >"$WORK/wrk.log" 2>&1
    local rps p50 p99 errors bad
    rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\)/\1/p' "$WORK/wrk.log")
    p50=$(sed -n 's/^ *50% *\(.*\)$/\1/p' "$WORK/wrk.log")
    p99=$(sed -n 's/^ *99% *\(.*\)$/\1/p' "$WORK/wrk.log")
    errors=$(sed -n 's/^ *Socket errors: *//p' "$WORK/wrk.log")
    bad=$(sed -n 's/^ *Non-2xx or 3xx responses: *//p' "$WORK/wrk.log")
    echo "$rps req/s, p50 $p50, p99 $p99${errors:+, socket errors: $errors}${bad:+, $bad answers not 2xx}"
}
BROWSER=(-H 'Accept-Encoding: gzip, deflate, br')
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
nginx_conf() { # folder, workers, connections; the http block's own lines come on stdin
    local body
    body=$(cat)
    cat >"$1/nginx.conf" <<CONF
worker_processes $2;
worker_rlimit_nofile 40000;
daemon off;
pid $1/nginx.pid;
error_log $1/error.log;
events { worker_connections $3; }
http {
    access_log off;
    client_body_temp_path $1; proxy_temp_path $1; fastcgi_temp_path $1;
    uwsgi_temp_path $1; scgi_temp_path $1;
$body
}
CONF
}
# Crowds need descriptors: 10,000 idle and 500 slow connections, on both ends.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
CROWD_IDLE=${KELVARAN_BENCH_IDLE:-10000}
CROWD_SLOW=${KELVARAN_BENCH_SLOW:-500}
crowd() { # port path
    python3 "$here/bench/crowd_wait.py" "$1" "$2" "$CROWD_IDLE" "$CROWD_SLOW" 2 40
}

# The page's largest text file, or a script of its size when the page is not built.
mkdir -p "$WORK/web"
largest=$(ls -S "$here"/build/web/*.js "$here"/build/web/*.html 2>/dev/null | head -1 || true)
if [ -n "$largest" ]; then cp "$largest" "$WORK/web/page.js"; else
    python3 -c 'import sys; sys.stdout.write("".join("function f%d(a, b) { return a * %d + b; }\n" % (i, i) for i in range(12000)))' >"$WORK/web/page.js"
fi

mkdir -p "$WORK/one"
# 512 connections from one address: more than the per-address cap lets in by default.
start_server "$WORK/one/data" --checks 1 --web "$WORK/web" --connections-per-address 1024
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
tickets "$PORT" "$UPLOADS" >"$WORK/tickets"
# The replays' CPU as the server runs them: its children are forked by one process beside it.
forker=$(pgrep -P "$PID" | head -1)
replay_ticks() { awk '{ print $16 + $17 }' "/proc/$forker/stat"; }
ticks_before=$(replay_ticks)
while read -r token ticket run; do upload "$PORT" "$token" "$ticket" "$run"; done <"$WORK/tickets" >"$WORK/uploads"
ticks_after=$(replay_ticks)
awk -v ticks=$((ticks_after - ticks_before)) -v hz="$(getconf CLK_TCK)" '$1 == 201 { n++; t += $2 } END {
    printf "uploads one at a time: %d of %d verified, %.1f ms each, %.1f verified runs/s on one core\n", n, NR, t / n * 1000, n / t
    printf "the forked replays: %.1f ms of CPU each\n", ticks / hz / NR * 1000
}' "$WORK/uploads"

# Board reads: the JSON and the HTML of a board of 100, cached between uploads.
for _ in $(seq 60); do upload "$PORT" $(new_ticket "$PORT") >/dev/null; done
board_bytes=$(c "http://127.0.0.1:$PORT/api/board" | wc -c)
echo "board JSON: $board_bytes bytes, $(c "http://127.0.0.1:$PORT/api/board" | json '["entries"].__len__()') entries"
c "http://127.0.0.1:$PORT/api/board" >"$WORK/board.json"
for connections in 64 512; do
    echo "kelvaran-server /api/board, $connections connections: $(wrk_figures "$connections" "http://127.0.0.1:$PORT/api/board")"
    echo "kelvaran-server /api/board, $connections connections, a browser's Accept-Encoding: $(wrk_figures "$connections" "http://127.0.0.1:$PORT/api/board" "${BROWSER[@]}")"
done
echo "kelvaran-server /board (HTML), 64 connections, a browser's Accept-Encoding: $(wrk_figures 64 "http://127.0.0.1:$PORT/board" "${BROWSER[@]}")"
echo "the page's largest text file: $(stat -c %s "$WORK/web/page.js") bytes"
echo "kelvaran-server page file, 64 connections: $(wrk_figures 64 "http://127.0.0.1:$PORT/page.js")"
echo "kelvaran-server page file, 64 connections, a browser's Accept-Encoding: $(wrk_figures 64 "http://127.0.0.1:$PORT/page.js" "${BROWSER[@]}")"
echo "kelvaran-server memory after 512 connections: $(sed -n 's/^VmHWM: *//p' "/proc/$PID/status") peak, $(sed -n 's/^VmRSS: *//p' "/proc/$PID/status") now"
# What the game's board screen asks: the top ten and one ranked player's place and days, not cached.
read -r placed _ _ <"$WORK/tickets"
places=$(c -H "Authorization: Bearer $placed" "http://127.0.0.1:$PORT/api/places")
echo "places JSON: ${#places} bytes, the player $(json '["me"]["rank"]' <<<"$places") of $(json '["of"]' <<<"$places")"
echo "kelvaran-server /api/places with a token: $(wrk_figures 64 "http://127.0.0.1:$PORT/api/places" -H "Authorization: Bearer $placed")"

# The ceiling: nginx serving the same board, precompressed beside it (gzip_static), one worker
# process per core as Debian's nginx.conf has it.
mkdir -p "$WORK/nginx/www"
cp "$WORK/board.json" "$WORK/nginx/www/board.json"
gzip -9 -k "$WORK/nginx/www/board.json"
nport=$(free_port)
nginx_conf "$WORK/nginx" auto 16384 <<CONF
    keepalive_timeout 60s;
    keepalive_requests 1000000;
    gzip_static on;
    default_type application/json;
    server { listen 127.0.0.1:$nport; root $WORK/nginx/www; }
CONF
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
NGINX=$!
pids+=("$NGINX")
sleep 0.5
for connections in 64 512; do
    echo "nginx board.json, $connections connections: $(wrk_figures "$connections" "http://127.0.0.1:$nport/board.json")"
    echo "nginx board.json, $connections connections, a browser's Accept-Encoding (gzip_static): $(wrk_figures "$connections" "http://127.0.0.1:$nport/board.json" "${BROWSER[@]}")"
done

# A new request while a crowd holds connections open without finishing a request.
kill "$PID"
wait "$PID" 2>/dev/null || true
start_server "$WORK/one/data" --connections-per-address 100000
echo "kelvaran-server, a new GET /api/board: $(crowd "$PORT" /api/board)"
echo "nginx, a new GET /board.json: $(crowd "$nport" /board.json)"
kill "$NGINX"

# Uploads from 16 clients at once, one replay per core at once.
# The same data folder, so the same secret and the tickets' day seed.
kill "$PID"
wait "$PID" 2>/dev/null || true
start_server "$WORK/one/data" --checks "$(nproc)"
tickets "$PORT" "$UPLOADS" >"$WORK/tickets"
begin=$(date +%s.%N)
python3 "$here/bench/upload_crowd.py" "$PORT" 16 "$WORK/tickets" >"$WORK/uploads"
end=$(date +%s.%N)
awk -v b="$begin" -v e="$end" -v cores="$(nproc)" '$1 == 201 { n++ } END {
    printf "uploads from 16 clients, %d replays at once: %d of %d verified, %.1f verified runs/s\n", cores, n, NR, n / (e - b)
}' "$WORK/uploads"

# Ranked uploads with a million runs already in the day: the rank must not cost a count of them.
MILLION=${KELVARAN_BENCH_DAY_RUNS:-1000000}
RANKED=${KELVARAN_BENCH_RANKED:-1000}
ranked_uploads() { # label, then the server's store options
    local label=$1
    shift
    start_server "$WORK/million/data" --checks "$(nproc)" "$@"
    tickets "$PORT" "$RANKED" >"$WORK/tickets"
    local begin end
    begin=$(date +%s.%N)
    python3 "$here/bench/upload_crowd.py" "$PORT" 32 "$WORK/tickets" >"$WORK/uploads"
    end=$(date +%s.%N)
    awk -v b="$begin" -v e="$end" -v label="$label" -v m="$MILLION" '$1 == 201 { n++ } END {
        printf "ranked uploads, %s, %d runs in the day: %d of %d ranked, %.1f ranked uploads/s\n", label, m, n, NR, n / (e - b)
    }' "$WORK/uploads"
    kill "$PID"
    wait "$PID" 2>/dev/null || true
}
today=$(date -u +%F)
kill "$PID"
wait "$PID" 2>/dev/null || true
mkdir -p "$WORK/million/data"
cp "$WORK/one/data/secret" "$WORK/million/data/secret"
start_server "$WORK/million/data"
kill "$PID"
wait "$PID" 2>/dev/null || true
python3 - "$WORK/million/data/kelvaran.sqlite3" "$today" "$MILLION" <<'PY'
import random, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
date, count = sys.argv[2], int(sys.argv[3])
random.seed(1)
db.execute("INSERT INTO players (id, token_hash, name, created_at) VALUES (1000000000, 'seed', 'Seed', 0)")
db.executemany("INSERT INTO tickets (id, player_id, date, seed, ranked, issued_at, used) VALUES (?, 1000000000, ?, '0', 0, 0, 1)",
               ((f"seed{i}", date) for i in range(count)))
db.executemany("INSERT INTO runs (ticket_id, player_id, date, ranked, score, level, played_seconds, uploaded_at, recording)"
               " VALUES (?, 1000000000, ?, 1, ?, ?, ?, 0, x'00')",
               ((f"seed{i}", date, random.randint(0, 40000), random.randint(1, 12), random.uniform(10, 900)) for i in range(count)))
db.execute("INSERT INTO day_scores SELECT date, score, COUNT(*) FROM runs WHERE date = ? AND ranked = 1 AND hidden = 0"
           " GROUP BY date, score", (date,))
db.execute("INSERT INTO day_score_blocks SELECT date, score / 256, SUM(runs) FROM day_scores WHERE date = ?"
           " GROUP BY date, score / 256", (date,))
db.commit()
# The rank of a middling run, counted as before (every better run) and from the day's counts.
better = ("SELECT COUNT(*) FROM runs WHERE date = ? AND ranked = 1 AND hidden = 0 AND (score > ? OR (score = ? AND"
          " (level > ? OR (level = ? AND (played_seconds < ? OR (played_seconds = ? AND id < ?))))))")
counted = ("SELECT (SELECT COALESCE(SUM(runs), 0) FROM day_score_blocks WHERE date = ?1 AND block > ?2 / 256)"
           " + (SELECT COALESCE(SUM(runs), 0) FROM day_scores WHERE date = ?1 AND score > ?2 AND score < (?2 / 256 + 1) * 256)"
           " + (SELECT COUNT(*) FROM runs WHERE date = ?1 AND ranked = 1 AND hidden = 0 AND score = ?2 AND (level > ?3 OR"
           " (level = ?3 AND (played_seconds < ?4 OR (played_seconds = ?4 AND id < ?5)))))")
import time
def timed(sql, args):
    begun = time.perf_counter()
    for _ in range(20):
        db.execute(sql, args).fetchone()
    return (time.perf_counter() - begun) / 20 * 1000
s, l, t = 20000, 6, 450.0
old = timed(better, (date, s, s, l, l, t, t, 1 << 40))
new = timed(counted, (date, s, l, t, 1 << 40))
print(f"SQLite, a middling run's rank among {count} runs: {old:.2f} ms counting every better run, {new:.2f} ms from the day's counts")
PY
ranked_uploads SQLite

# The same on a throwaway PostgreSQL cluster of the bench's own (a unix socket, no port).
PG=/usr/lib/postgresql/15/bin
if [ -x "$PG/initdb" ]; then
    as_db() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
    mkdir -p "$WORK/pg"
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$WORK/pg"
    as_db "$PG/initdb" -D "$WORK/pg/db" -U kv --auth=trust >/dev/null
    as_db "$PG/pg_ctl" -D "$WORK/pg/db" -l "$WORK/pg/log" -w -o "-k $WORK/pg -c listen_addresses='' -c max_connections=200" start >/dev/null
    trap 'as_db "$PG/pg_ctl" -D "$WORK/pg/db" -m fast stop >/dev/null 2>&1; for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"' EXIT
    URL="postgresql://kv@/postgres?host=$WORK/pg"
    rm -f "$WORK/million/data/kelvaran.sqlite3"*
    start_server "$WORK/million/data" --database "$URL"
    kill "$PID"
    wait "$PID" 2>/dev/null || true
    psql -q "$URL" <<SQL
INSERT INTO players (id, token_hash, name, created_at) VALUES (1000000000, 'seed', 'Seed', 0);
INSERT INTO tickets (id, player_id, date, seed, ranked, issued_at, used)
    SELECT 'seed' || g, 1000000000, '$today', '0', false, 0, true FROM generate_series(1, $MILLION) g;
INSERT INTO runs (ticket_id, player_id, date, ranked, score, level, played_seconds, uploaded_at, recording)
    SELECT 'seed' || g, 1000000000, '$today', true, (random() * 40000)::bigint, 1 + (random() * 11)::bigint,
           10 + random() * 890, 0, '\x00'::bytea FROM generate_series(1, $MILLION) g;
INSERT INTO day_scores SELECT date, score, COUNT(*) FROM runs WHERE date = '$today' AND ranked AND NOT hidden
    GROUP BY date, score;
INSERT INTO day_score_blocks SELECT date, score / 256, SUM(runs) FROM day_scores WHERE date = '$today'
    GROUP BY date, score / 256;
ANALYZE;
SQL
    pg_time() { psql -tA "$URL" -c '\timing on' -c "$1" -c "$1" | sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' | tail -1; }
    tie="level > 6 OR (level = 6 AND played_seconds < 450)"
    old=$(pg_time "SELECT COUNT(*) FROM runs WHERE date = '$today' AND ranked AND NOT hidden AND (score > 20000 OR (score = 20000 AND ($tie)))")
    new=$(pg_time "SELECT (SELECT COALESCE(SUM(runs), 0) FROM day_score_blocks WHERE date = '$today' AND block > 20000 / 256) + (SELECT COALESCE(SUM(runs), 0) FROM day_scores WHERE date = '$today' AND score > 20000 AND score < (20000 / 256 + 1) * 256) + (SELECT COUNT(*) FROM runs WHERE date = '$today' AND ranked AND NOT hidden AND score = 20000 AND ($tie))")
    echo "PostgreSQL, a middling run's rank among $MILLION runs: $old ms counting every better run, $new ms from the day's counts"
    ranked_uploads PostgreSQL --database "$URL"
fi

# Three servers behind nginx on one PostgreSQL, one killed during the load: what was answered is
# kept, a used ticket stays used on every server, and whether a rate limit holds across them.
if [ -x "$PG/initdb" ]; then
    psql -q "$URL" -c 'CREATE DATABASE three'
    URL3="postgresql://kv@/three?host=$WORK/pg"
    three() { # rate; starts the three servers, setting PORTS and PIDS3
        PORTS=() PIDS3=()
        for i in 1 2 3; do
            mkdir -p "$WORK/three$i/data"
            cp "$WORK/one/data/secret" "$WORK/three$i/data/secret"
            start_server "$WORK/three$i/data" --database "$URL3" --checks 5 --trust-proxy 127.0.0.1 --rate "$1"
            PORTS+=("$PORT") PIDS3+=("$PID")
        done
    }
    stop_three() { for p in "${PIDS3[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; }
    three 0
    lport=$(free_port)
    mkdir -p "$WORK/lb"
    nginx_conf "$WORK/lb" 4 4096 <<CONF
    upstream kelvaran { server 127.0.0.1:${PORTS[0]}; server 127.0.0.1:${PORTS[1]}; server 127.0.0.1:${PORTS[2]}; }
    server {
        listen 127.0.0.1:$lport;
        client_max_body_size 2m;
        location / { proxy_pass http://kelvaran; proxy_set_header X-Forwarded-For \$remote_addr; }
    }
CONF
    nginx -c "$WORK/lb/nginx.conf" -p "$WORK/lb" &
    LB=$!
    pids+=("$LB")
    sleep 0.5
    THREE=${KELVARAN_BENCH_THREE:-300}
    tickets "$lport" "$THREE" >"$WORK/tickets3"
    python3 "$here/bench/upload_crowd.py" "$lport" 32 "$WORK/tickets3" >"$WORK/uploads3" &
    load=$!
    sleep 0.5
    kill -9 "${PIDS3[1]}"
    wait "$load" || true
    answered=$(awk '$1 == 201' "$WORK/uploads3" | wc -l)
    kept=$(awk '$1 == 201 { printf "%s\x27%s\x27", (n++ ? "," : ""), $3 }' "$WORK/uploads3")
    found=$(psql -tA "$URL3" -c "SELECT COUNT(*) FROM runs WHERE ticket_id IN (${kept:-''})")
    echo "three servers behind nginx, one killed 0.5 s into $THREE uploads: $answered answered 201 ($(awk '$1 != 201' "$WORK/uploads3" | wc -l) not), $found of them kept"
    # Every answered ticket again, straight to each server still running: each must say it is used.
    refused=0 tried=0
    while read -r token ticket run; do
        grep -q "^201 [0-9.]* $ticket\$" "$WORK/uploads3" || continue
        for port in "${PORTS[0]}" "${PORTS[2]}"; do
            tried=$((tried + 1))
            [ "$(upload "$port" "$token" "$ticket" "$run" | cut -d' ' -f1)" = 409 ] && refused=$((refused + 1))
        done
        [ "$tried" -ge 40 ] && break
    done <"$WORK/tickets3"
    echo "used tickets sent again to the other servers: $refused of $tried refused 409"
    kill "$LB"
    stop_three
    # One client (as the proxy names it) asking each server in turn for names, at --rate 30.
    three 30
    accepted=0
    for i in $(seq 60); do
        port=${PORTS[$((i % 3))]}
        code=$(curl -s --noproxy '*' -o /dev/null -w '%{http_code}' -XPOST -H 'X-Forwarded-For: 203.0.113.9' \
            "http://127.0.0.1:$port/api/players" -d '{"name":"Rate"}')
        [ "$code" = 201 ] && accepted=$((accepted + 1))
    done
    echo "rate limit of 30 a minute, 60 requests from one client spread over three servers: $accepted accepted (30 if it holds across them)"
    stop_three
fi
