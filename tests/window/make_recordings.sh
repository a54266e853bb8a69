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
deadline=$((SECONDS + 780))
walked=no
while :; do
    [ $SECONDS -ge $deadline ] && fail "no game over within 13 minutes"
    if screen_shows "G A M E   O V E R"; then
        break
    elif grep -q "C O M P L E T E" "$WORK/seen.txt"; then
        walked=yes
        # Long enough that a replay at twice the speed shows it for a while.
        poll_until screen_shows "Press Enter to continue" && sleep 3 && press Return
        echo "ok: level 1 walked"
    elif grep -q "Press Enter to continue" "$WORK/seen.txt"; then
        grep -q "Y O U   D I E D" "$WORK/seen.txt" && echo "a life lost"
        press Return
        sleep 0.5
    elif board_shown; then
        if [ $walked = no ]; then walk_to exit; else walk_to poison; fi
    else
        sleep 0.2
    fi
done
[ $walked = yes ] || fail "game over before level 1 was walked"
poll_until screen_shows "Enter your name:" || fail "no name asked for"
xdotool type --delay 60 "Tester"
press Return
expect_screen title window
press Escape
expect_exit 0
echo "ok: a whole game recorded"

cp "$WORK/menus-and-pause.krec" "$WORK/whole-game.krec" "$OUT/"
cp "$APPDATA/Kelvaran/last-game.krec" "$OUT/last-game.krec"
ls -l "$OUT"
