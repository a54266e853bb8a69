# A game lost to the end: level 1 walked for a score, then every life lost by walking into poison
# pellets, down to game over; the name typed goes into the score file between the entries it found
# there, byte for byte, and the high-score screen shows it after a restart. (test_time_out.sh loses
# a life to the clock.)
source "$(dirname "$0")/lib.sh"

file=$APPDATA/Kelvaran/Scores.dat
mkdir -p "$(dirname "$file")"
"$TOOLS/score_fixture" "$file" Ace 03-04-2005 9 999999 Low 03-04-2005 1 1 || fail "score_fixture failed"

play_level_1 --seed "$SHORT_WALK_SEED"
play_to_game_over --within 480
score=$(play_result walked)
[ "$(play_result final)" = "$score" ] || fail "the final score is $(play_result final), not the $score level 1 left"
poll_until screen_shows "Enter your name:" || fail "a score of $score asks for no name"
xdotool type --delay 60 "Tester"
press Return
expect_screen title window
echo "ok: name entered"

[ -f "$file" ] || fail "no score file at $file"
# Between the two entries it found: level 1 walked, so one level completed.
"$TOOLS/score_fixture" "$WORK/expected.dat" Ace 03-04-2005 9 999999 Tester "$(date +%m-%d-%Y)" 1 "$score" \
    Low 03-04-2005 1 1 || fail "score_fixture failed"
cmp "$WORK/expected.dat" "$file" || {
    od -c "$file" | head -n 8 >&2
    fail "the score file does not hold the expected 360 bytes"
}
echo "ok: score file, $(stat -c %s "$file") bytes as expected"
press Escape
expect_exit 0

start_game /W
expect_screen title window
press h
poll_until screen_shows "Tester" || fail "the high-score screen does not show Tester after a restart"
grep "Tester" "$WORK/seen.txt" | grep -q " $score" || fail "the high-score screen does not show $score for Tester"
echo "ok: high-score screen after a restart: $(grep Tester "$WORK/seen.txt" | cut -d'|' -f2 | tr -s ' ')"
press Escape
expect_screen title window
press Escape
expect_exit 0
