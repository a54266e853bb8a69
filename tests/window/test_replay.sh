# A recorded game watched again in the real window, twice as fast, while keys are pressed at it:
# the level-complete screen and the final score come up as they were recorded, and the replay
# ends by itself. Space pauses and resumes it. Esc stops a second replay at once.
source "$(dirname "$0")/lib.sh"
recording=$SOURCE_DIR/tests/data/recordings/whole-game.krec
summary=$("$GAME" --verify "$recording") || fail "the recording does not verify: $summary"
score=$(echo "$summary" | grep -o 'with a score of [0-9]*' | grep -o '[0-9]*$')
[ -n "$score" ] || fail "no score in the summary: $summary"

start_x 1024x768
start_game /W --replay "$recording" --speed 2
# Real keys reach nothing of the game; Space twice pauses the replay and plays it on.
press Return p h space space
xdotool keydown Up
poll_until screen_shows "C O M P L E T E" || fail "the replay shows no level complete"
xdotool keyup Up
echo "ok: level complete shown"
press Return F1
TIMEOUT=300 poll_until screen_shows "FINAL SCORE = $score " || fail "the replay does not end with $score points"
echo "ok: final score $score shown"
TIMEOUT=120 poll_until game_ended || fail "the replay did not end by itself"
expect_exit 0
[ ! -e "$APPDATA/Kelvaran/Scores.dat" ] || fail "the replay wrote the score file"

start_game /W --replay "$recording"
sleep 1
press Escape
expect_exit 0
echo "ok: Esc stops a replay"
