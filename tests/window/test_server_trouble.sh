# The X server in trouble. Frozen (stopped), it cannot keep SIGTERM from ending the game at once
# with status 0. Gone during play, it ends the game at once with a message and status 1.
source "$(dirname "$0")/lib.sh"

# gone_within MS: the game ends within MS milliseconds.
gone_within() {
    local began
    began=$(date +%s%N)
    while ! game_ended; do
        [ $((($(date +%s%N) - began) / 1000000)) -lt "$1" ] || return 1
        sleep 0.01
    done
}

mkdir -p "$APPDATA/Kelvaran"
head -c 360 /dev/urandom >"$APPDATA/Kelvaran/Scores.dat"
cp "$APPDATA/Kelvaran/Scores.dat" "$WORK/scores.before"

# In a maze, where the countdown redraws every second and each present waits on the server.
start_x 1024x768
start_game /W
press Return
poll_until screen_shows 'Press Enter to continue' || fail "no level intro"
press Return
poll_until board_shown || fail "no board: $(cat "$WORK/board")"
kill -STOP "$XVFB_PID"
# Long enough for the next countdown second to be drawn: the game is then waiting on the server.
sleep 1.2
kill -TERM "$GAME_PID"
gone_within 1000 || {
    kill -CONT "$XVFB_PID"
    fail "SIGTERM with the X server stopped did not end the game within a second"
}
kill -CONT "$XVFB_PID"
expect_exit 0
cmp -s "$APPDATA/Kelvaran/Scores.dat" "$WORK/scores.before" || fail "the score file changed"

start_game /W
press Return
poll_until screen_shows 'Press Enter to continue' || fail "no level intro"
press Return
poll_until board_shown || fail "no board: $(cat "$WORK/board")"
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""
gone_within 1000 || fail "the game outlived its X server by a second"
expect_exit 1
grep -q 'X connection to .* broken' "$WORK/game.err" || fail "no message: $(cat "$WORK/game.err")"
echo "ok: $(cat "$WORK/game.err")"
