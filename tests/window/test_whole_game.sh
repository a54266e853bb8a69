# A game as a person plays it: Enter on the title and the intro, the maze read from the window and
# walked to the exit with held arrow keys, the level-complete figures checked against the trail
# walked, on into level 2, then Esc ends the game and the title returns.
source "$(dirname "$0")/lib.sh"

play_level_1 --seed "$SHORT_WALK_SEED"
deaths=0
while :; do
    poll_until board_shown || fail "no board: $(cat "$WORK/board")"
    echo "ok: board, player at $(board_value player) $(board_value player 3), exit at $(board_value exit) $(board_value exit 3)"
    walk_to exit
    poll_until screen_shows "C O M P L E T E\|Y O U   D I E D" || fail "neither level complete nor a death"
    grep -q "C O M P L E T E" "$WORK/seen.txt" && break
    deaths=$((deaths + 1))
    echo "a poison pellet took a life; walking the new maze"
    poll_until screen_shows "Press Enter to continue" || fail "the death screen never asks for Enter"
    press Return
done
poll_until screen_shows "Press Enter to continue" || fail "the level-complete screen never asks for Enter"
# figure TEXT N: the Nth number on the row holding TEXT, the row number being the first.
figure() { grep -- "$1" "$WORK/seen.txt" | cut -d'|' -f1-2 | grep -o '[0-9][0-9]*' | sed -n "${2}p"; }
trail=$(figure "Path covered =" 2) trail_points=$(figure "Path covered =" 3)
bonuses=$(figure "Bonuses eaten =" 2) bonus_points=$(figure "Bonuses eaten =" 3)
level_score=$(figure "Score for this level =" 2) total=$(figure "TOTAL SCORE =" 2)
[ -n "$EXPECTED_TRAIL" ] || fail "the walk never saw the last run"
[ "$trail" = "$EXPECTED_TRAIL" ] || fail "path covered $trail, but the walk left $EXPECTED_TRAIL trail cells"
[ "$trail_points" = $((trail * 5)) ] || fail "trail points $trail_points for $trail cells"
[ "$bonus_points" = $((bonuses * 1000)) ] || fail "bonus points $bonus_points for $bonuses bonuses"
clean=No factor=1
[ "$deaths" -eq 0 ] && clean=Yes factor=2
grep -q "Clean run (no deaths) x2 bonus: $clean" "$WORK/seen.txt" || fail "the clean run line should say $clean"
[ "$level_score" = $(((trail_points + bonus_points) * factor)) ] || fail "level score $level_score"
[ "$total" = "$level_score" ] || fail "total $total after one level of $level_score"
echo "ok: level complete, $trail trail cells, $bonuses bonuses, clean run $clean, $total points"
press Return
poll_until screen_shows "L E V E L   2" || fail "no level 2 intro"
poll_until screen_shows "Press Enter to continue" || fail "the level 2 intro never asks for Enter"
press Return
poll_until board_shown || fail "no level 2 board"
echo "ok: level 2 board"
quit_game
