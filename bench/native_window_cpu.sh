#!/bin/bash
# The native window's CPU beside the page's, for bench/web_bench.sh: the game and its X server
# (Xvfb) together, as the page's figure counts every browser process. Prints "idle N" and
# "walking N" and "to-and-fro N" (% of one core over 10 s each), or nothing when it cannot run.
# Usage: bench/native_window_cpu.sh BUILD/kelvaran SOURCE_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/window/lib.sh"


start_x 1024x768
# The page's bench plays the same seed.
start_game /W --seed 1366
poll_until screen_shows "ENTER" || fail "no title"
sleep 1
echo "idle $(cpu_percent 10 "$GAME_PID" "$XVFB_PID")"
press Return
poll_until screen_shows "Press Enter to continue" || fail "no level intro"
press Return
poll_until screen_shows "[0-9] : [0-5][0-9]" || fail "no countdown on the board"
sleep 1
xdotool keydown Right
sleep 0.5
echo "walking $(cpu_percent 10 "$GAME_PID" "$XVFB_PID")"
xdotool keyup Right
# To and fro as the page's walk: a second each way, measured over the same 10 s.
(for dir in Left Up Right Down Left Up Right Down Left Up; do
    xdotool keydown "$dir"
    sleep 1
    xdotool keyup "$dir"
done) &
walker=$!
echo "to-and-fro $(cpu_percent 10 "$GAME_PID" "$XVFB_PID")"
wait "$walker"
