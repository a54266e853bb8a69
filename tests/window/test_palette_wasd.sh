# A level played with the letters on a board of another palette: the title as ever, then the
# board read in the contrast colours and walked to the exit holding W, A, S and D only.
source "$(dirname "$0")/lib.sh"

play_level_1 --palette=contrast --wasd --seed "$SHORT_WALK_SEED"
export BOARD_PALETTE=contrast
poll_until board_shown || fail "no board in the contrast colours: $(cat "$WORK/board")"
# The letter for the first run, held a moment, moves the player: without --wasd it would not.
x=$(board_value player) y=$(board_value player 3)
case $(board_value run) in Left) k=a ;; Right) k=d ;; Up) k=w ;; Down) k=s ;; esac
xdotool keydown "$k"
sleep 0.25
xdotool keyup "$k"
poll_until board_shown || fail "no board after holding $k: $(cat "$WORK/board")"
[ "$(board_value player) $(board_value player 3)" != "$x $y" ] || fail "holding $k left the player at $x $y"
echo "ok: holding $k moved the player from $x $y to $(board_value player) $(board_value player 3)"
while :; do
    poll_until board_shown || fail "no board in the contrast colours: $(cat "$WORK/board")"
    echo "ok: board, player at $(board_value player) $(board_value player 3)"
    WALK_KEYS=wasd walk_to exit
    poll_until screen_shows "C O M P L E T E\|Y O U   D I E D" || fail "neither level complete nor a death"
    grep -q "C O M P L E T E" "$WORK/seen.txt" && break
    echo "a poison pellet took a life; walking the new maze"
    poll_until screen_shows "Press Enter to continue" || fail "the death screen never asks for Enter"
    press Return
done
echo "ok: level complete, walked with the letters"
