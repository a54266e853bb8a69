#!/bin/bash
# The 800x600 window beside full screen at three sizes, in one run (Xvfb); prints, never judges.
# Usage: bench/display_bench.sh [BUILD/kelvaran_test_game] [SOURCE_DIR] (the test build: it traces presents)
#   For each: CPU % of one core over 10 s of walking towards the exit (the arrows held along the way),
#   present latency (change noticed to frame shown) over that stretch, median and worst, and the peak
#   resident memory of the game so far. The same seed each time (SEED, default 4), so every run walks
#   the same maze; SIZES lists the full-screen sizes.
here=$(cd "$(dirname "$0")" && pwd)
set -- "${1:-$here/../build/release/kelvaran_test_game}" "${2:-$here/..}"
source "$here/../tests/window/lib.sh"
SEED=${SEED:-4}

ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }
now() { date +%s.%N; }
on_board() {
    board_shown
    local status=$?
    [ $status -eq 0 ] || [ $status -eq 3 ] || [ $status -eq 4 ]
}

# measure LABEL SCREEN ARGS...: one game on a fresh server of that size.
measure() {
    local label=$1 size=$2 hz t0 t1 a b cpu latency memory
    shift 2
    start_x "$size"
    export KELVARAN_TRACE=$WORK/$label.trace
    start_game --seed "$SEED" "$@"
    # Text cannot be read back at every scale: the title is the first frame, the level intro the next.
    poll_until test -s "$KELVARAN_TRACE" || fail "$label: no title screen"
    sleep 1
    press Return
    sleep 1
    press Return
    poll_until on_board || fail "$label: no maze board"
    sleep 1
    hz=$(getconf CLK_TCK)
    a=$(now)
    t0=$(ticks)
    # The walker's own shell must not clean up after the game when it is stopped. A life lost or
    # the exit reached ends a walk: Enter goes on to the next board.
    (
        trap - EXIT
        while :; do
            walk_to exit
            press Return
            sleep 0.5
        done
    ) >/dev/null 2>&1 &
    local walker=$!
    sleep 10
    kill "$walker" 2>/dev/null
    wait "$walker" 2>/dev/null
    xdotool keyup Up keyup Down keyup Left keyup Right
    t1=$(ticks)
    b=$(now)
    cpu=$(awk -v a="$t0" -v b="$t1" -v s="$(awk -v a="$a" -v b="$b" 'BEGIN {print b - a}')" -v hz="$hz" \
        'BEGIN {printf "%.1f", (b - a) * 100 / hz / s}')
    latency=$(awk -v a="$a" -v b="$b" '$1 == "present" && $2 >= a && $3 <= b {print ($3 - $2) * 1000}' \
        "$KELVARAN_TRACE" | sort -n |
        awk '{v[NR] = $1} END {if (NR) printf "%5d %7.2f %7.2f", NR, v[int((NR + 1) / 2)], v[NR]; else printf "%5d %7s %7s", 0, "-", "-"}')
    memory=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$GAME_PID/status")
    printf "%-22s %6s %s %8s\n" "$label" "$cpu" "$latency" "$memory"
    kill -TERM "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
    unset KELVARAN_TRACE
    stop_x
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-22s %6s %5s %7s %7s %8s\n" "walking, 10 s" "CPU %" "pres." "median" "worst" "peak MB"
measure "window 800x600" 1024x768 --window --scale 1
for size in ${SIZES:-1024x768 1920x1080 2560x1440}; do measure "full screen $size" "$size" --fullscreen; done
echo "(CPU: % of one core; pres.: frames presented; median and worst present latency in ms)"
