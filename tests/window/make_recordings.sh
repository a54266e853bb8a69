# Makes the recordings under tests/data/recordings through the real window, as a person plays:
# held arrow keys, a pause, the menus, a level walked to its end, lives lost to poison pellets
# down to game over and a name typed. Run it on purpose, when a change is meant to alter the game:
#   bash tests/window/make_recordings.sh build/release/kelvaran .
source "$(dirname "$0")/lib.sh"
OUT=$SOURCE_DIR/tests/data/recordings
# A maze whose way from entrance to exit is short: the walk takes seconds.
SEED=141
mkdir -p "$OUT"

start_x 1024x768
golden title
start_game /W --seed "$SEED" --record "$WORK/menus-and-pause.krec"
expect_screen title window
press F1
poll_until screen_shows "H     E     L     P" || fail "no help page"
press Escape
expect_screen title window
press h
poll_until screen_shows "H     I     G     H" || fail "no high-score table"
press Escape
expect_screen title window
press Return
poll_until screen_shows "Press Enter to continue" || fail "no level 1 intro"
press Return
poll_until board_shown || fail "no board"
xdotool keydown Right
sleep 0.6
xdotool keyup Right
press p
sleep 1
press space
xdotool keydown Down
sleep 0.4
xdotool keyup Down
quit_game
echo "ok: menus and a pause recorded"

start_game /W --seed "$SEED" --record "$WORK/whole-game.krec"
expect_screen title window
press Return
poll_until screen_shows "Press Enter to continue" || fail "no level 1 intro"
press Return
# Long enough on the level-complete screen that a replay at twice the speed shows it for a while.
play_to_game_over --within 780 --linger 3
poll_until screen_shows "Enter your name:" || fail "no name asked for"
xdotool type --delay 60 "Tester"
press Return
expect_screen title window
press Escape
expect_exit 0
echo "ok: a whole game recorded"

# Named by the format they are in: the game goes on reading older formats, which it no longer
# writes, so those stay as they were made (the first ones, of format 1, carry no suffix).
format=$("$GAME" --info "$WORK/whole-game.krec" --json | grep -o '"format_version":[0-9]*' | cut -d: -f2)
[ -n "$format" ] || fail "--info gives no format version"
for name in menus-and-pause whole-game; do
    cp "$WORK/$name.krec" "$OUT/$name-format$format.krec"
done
cp "$APPDATA/Kelvaran/last-game.krec" "$OUT/last-game-format$format.krec"
ls -l "$OUT"
