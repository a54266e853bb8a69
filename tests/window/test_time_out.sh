# An attempt that runs out of time costs a life: with the attempt shortened to a few seconds, the
# player standing still, the death screen counts nine lives left and Enter brings a new maze of
# the same level; Esc then abandons the game.
source "$(dirname "$0")/lib.sh"
export KELVARAN_ATTEMPT_SECONDS=3

play_level_1 --seed "$SHORT_WALK_SEED"
poll_until board_shown || fail "no board: $(cat "$WORK/board")"
echo "ok: board, player at $(board_value player) $(board_value player 3)"
poll_until screen_shows "Y O U   D I E D" || fail "the shortened attempt did not run out"
grep -q "You have 9 lives remaining" "$WORK/seen.txt" || fail "the death screen does not count 9 lives"
echo "ok: the attempt ran out of time; 9 lives remaining"
poll_until screen_shows "Press Enter to continue" || fail "the death screen never asks for Enter"
press Return
poll_until board_shown || fail "no board after the death: $(cat "$WORK/board")"
[ "$(board_value trail)" = 1 ] || fail "the new maze starts with $(board_value trail) trail cells"
echo "ok: a new board"
quit_game
