#!/bin/bash
# Figures of the real game in a real (Xvfb) window; prints, never judges.
# Usage: bench/window_bench.sh [BUILD/kelvaran_test_game] [SOURCE_DIR] (the test build: it traces presents)
#   start-up to the first presented title frame; CPU % of one core with the title waiting, with an
#   arrow held in play and paused; present latency (change noticed to frame shown) and movement
#   step intervals over a played stretch; peak resident memory over a whole game.
here=$(cd "$(dirname "$0")" && pwd)
set -- "${1:-$here/../build/release/kelvaran_test_game}" "${2:-$here/..}"
source "$here/../tests/window/lib.sh"

now() { date +%s.%N; }
quit_game() {
    kill -TERM "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
}
screen_shows() { shot_window "$WORK/s.xwd" && "$TOOLS/screen_decode" "$WORK/s.xwd" 2>/dev/null | grep -q -- "$1"; }

start_x 1024x768
golden title

# Start-up: from just before exec to the end of the first present, five runs, median.
starts=()
for run in 1 2 3 4 5; do
    export KELVARAN_TRACE=$WORK/start$run.trace
    t0=$(now)
    start_game /W
    poll_until test -s "$KELVARAN_TRACE" || fail "no present traced"
    starts+=("$(awk -v t0="$t0" 'NR == 1 {printf "%.1f", ($3 - t0) * 1000}' "$KELVARAN_TRACE")")
    if [ "$run" -lt 5 ]; then quit_game; fi
done
unset KELVARAN_TRACE
echo "start-up to first title frame: median $(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p) ms (runs: ${starts[*]} ms)"

expect_screen title window >/dev/null
sleep 1
echo "CPU, title screen waiting (10 s): $(cpu_percent 10 "$GAME_PID") % of one core"
quit_game

# Play: a traced game, an arrow held for 10 s, then paused for 10 s.
export KELVARAN_TRACE=$WORK/play.trace
start_game /W
expect_screen title window >/dev/null
press Return
poll_until screen_shows "Press Enter to continue" || fail "no level intro"
press Return
poll_until screen_shows "^74|.*[0-9] : [0-5][0-9]" || fail "no countdown on the board"
sleep 1
t_play=$(now)
xdotool keydown Right
sleep 1
t_held=$(now)
held_cpu=$(cpu_percent 10 "$GAME_PID")
t_release=$(now)
xdotool keyup Right
sleep 0.5
xdotool keydown p
sleep 0.3
xdotool keyup p
sleep 1
paused_cpu=$(cpu_percent 10 "$GAME_PID")
press space
sleep 1
t_end=$(now)
echo "CPU, playing with an arrow held (10 s): $held_cpu % of one core"
echo "CPU, paused (10 s): $paused_cpu % of one core"
awk -v a="$t_play" -v b="$t_end" '$1 == "present" && $2 >= a && $3 <= b {print ($3 - $2) * 1000}' "$KELVARAN_TRACE" |
    sort -n | awk '{v[NR] = $1} END {if (NR) printf "present latency over %d frames of play: median %.2f ms, worst %.2f ms\n", NR, v[int((NR + 1) / 2)], v[NR]; else print "present latency: no frames traced"}'
# A step's wake-up is due 0.1 s after the previous step's; other wake-ups (the clock's second) are not.
awk -v a="$t_held" -v b="$t_release" '$1 == "wake" && $3 >= a && $3 <= b {print $2, $3}' "$KELVARAN_TRACE" |
    awk 'NR == 1 {last = $2; next}
         {d = $1 - last; if (d > 0.097 && d < 0.103) {print ($2 - last) * 1000; last = $2} else if ($1 - last > 0.103) last = $2}' |
    sort -n | awk '{v[NR] = $1} END {if (NR) printf "movement steps with an arrow held: %d intervals, median %.3f ms, spread %.3f ms (%.3f to %.3f)\n", NR, v[int((NR + 1) / 2)], v[NR] - v[1], v[1], v[NR]; else print "movement steps: none traced"}'
quit_game
unset KELVARAN_TRACE

# Peak memory over a whole game: every life lost by waiting out a one-second limit.
export KELVARAN_ATTEMPT_SECONDS=1
start_game /W
expect_screen title window >/dev/null
press Return
deadline=$((SECONDS + 120))
sleep 1
until screen_is title window; do
    [ $SECONDS -ge $deadline ] && fail "the whole game did not come back to the title"
    if screen_shows "Enter your name"; then press Return; fi
    if screen_shows "Press Enter to continue"; then press Return; fi
    sleep 0.3
done
echo "peak resident memory over a whole game: $(awk '/VmHWM/ {print $2, $3}' "/proc/$GAME_PID/status")"
quit_game
