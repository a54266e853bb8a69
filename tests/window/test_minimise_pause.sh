# A level pauses when its window is minimised, as P pauses it: shown again, the board stays still
# (the countdown not redrawn) until a key is pressed; the countdown ran on meanwhile, as it does
# under P. A window minimised on the title does not pause the level started after it is shown.
source "$(dirname "$0")/lib.sh"

# countdown: the text of row 74 in the window now.
countdown() {
    shot_window "$WORK/count.xwd" && "$TOOLS/screen_decode" "$WORK/count.xwd" 2>/dev/null | sed -n 74p | cut -d'|' -f2 |
        tr -s ' '
}
countdown_is_not() { [ "$(countdown)" != "$1" ]; }
seconds_of() { echo "$1" | awk -F: '{print $1 * 60 + $2}'; }

play_level_1 --seed "$SHORT_WALK_SEED"
poll_until board_shown || fail "no board: $(cat "$WORK/board")"
xdotool windowminimize --sync "$WIN" || fail "the window could not be minimised"
sleep 3
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowmap --sync "$WIN"
poll_until board_shown || fail "no board after showing the window again: $(cat "$WORK/board")"
first=$(countdown)
sleep 2.5
second=$(countdown)
[ -n "$first" ] && [ "$first" = "$second" ] || fail "the countdown went on from '$first' to '$second': not paused"
echo "ok: paused at $first"
press space
poll_until countdown_is_not "$first" || fail "a key did not resume the level"
now=$(countdown)
# Some 5.5 seconds passed since the pause began: the clock ran on while it lasted.
[ $(($(seconds_of "$first") - $(seconds_of "$now"))) -ge 4 ] || fail "resumed at $now after $first: the clock stood still"
echo "ok: resumed at $now"
quit_game

# Minimised and shown again on the title: the next level runs.
stop_x
start_x 1024x768
golden title
start_game /W --seed "$SHORT_WALK_SEED"
expect_screen title window
xdotool windowminimize --sync "$WIN" || fail "the window could not be minimised"
sleep 1
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowmap --sync "$WIN"
expect_screen title window
press Return
poll_until screen_shows "Press Enter to continue" || fail "no level 1 intro"
press Return
poll_until board_shown || fail "no board: $(cat "$WORK/board")"
first=$(countdown)
poll_until countdown_is_not "$first" || fail "the level was paused by the minimise on the title: $first"
echo "ok: the level runs from $first to $(countdown)"
quit_game
