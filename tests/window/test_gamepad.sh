# A game controller (SDL's virtual one, plugged in while the game runs): A and Start as Enter, the
# D-pad and the left stick walk the maze as held arrows, B abandons the game as Esc does; unplugged
# and plugged in again, B quits at the title.
source "$(dirname "$0")/lib.sh"

start_x 1024x768
golden title
mkfifo "$WORK/pad"
export KELVARAN_VIRTUAL_PAD=$WORK/pad
start_game --seed 3 /W
exec 7>"$WORK/pad"
pad() { echo "$*" >&7; }
tap() {
    pad button "$1" 1
    sleep 0.1
    pad button "$1" 0
}
expect_screen title window
pad attach
sleep 0.5
tap a
poll_until screen_shows "L E V E L   1" || fail "A did not start a game"
poll_until screen_shows "Press Enter to continue" || fail "the intro never asks for Enter"
tap start
poll_until board_shown || fail "Start did not leave the intro: $(cat "$WORK/board")"

# hold_run HOW: holds the first run of the way to the exit with the D-pad or the stick, and checks
# that the player went that way.
hold_run() {
    local dir steps x y nx ny
    poll_until board_shown || fail "no board: $(cat "$WORK/board")"
    x=$(board_value player) y=$(board_value player 3) dir=$(board_value run) steps=$(board_value run 3)
    case $1:$dir in
    dpad:*) pad button "${dir,,}" 1 ;;
    stick:Left) pad axis x -32768 ;;
    stick:Right) pad axis x 32767 ;;
    stick:Up) pad axis y -32768 ;;
    stick:Down) pad axis y 32767 ;;
    esac
    # The game reads the pad's FIFO only between its waits, a tenth of a second apart at worst.
    sleep "$(awk -v n="$steps" 'BEGIN {print n * 0.1 + 0.2}')"
    # Inside the dead zone the stick lets go.
    pad button "${dir,,}" 0
    pad axis x 3000
    pad axis y -3000
    sleep 0.3
    # A poison pellet may take a life meanwhile: A goes on to the new maze, and the run is tried again.
    if ! poll_until board_shown; then
        screen_shows "Y O U   D I E D" || fail "neither a board nor a death after the run: $(cat "$WORK/board")"
        poll_until screen_shows "Press Enter to continue" || fail "the death screen never asks for Enter"
        tap a
        echo "a poison pellet took a life; A goes on"
        return 1
    fi
    nx=$(board_value player) ny=$(board_value player 3)
    case $dir in
    Left) [ "$nx" -lt "$x" ] && [ "$ny" -eq "$y" ] ;; Right) [ "$nx" -gt "$x" ] && [ "$ny" -eq "$y" ] ;;
    Up) [ "$ny" -lt "$y" ] && [ "$nx" -eq "$x" ] ;; Down) [ "$ny" -gt "$y" ] && [ "$nx" -eq "$x" ] ;;
    esac || fail "$1 $dir for $steps steps took the player from $x,$y to $nx,$ny"
    echo "ok: $1 $dir for $steps steps: $x,$y to $nx,$ny"
}
runs=0
for how in dpad stick dpad stick; do
    until hold_run $how; do
        runs=$((runs + 1))
        [ $runs -lt 10 ] || fail "ten lives lost walking"
    done
done

tap b
expect_screen title window
pad detach
sleep 0.5
pad attach
sleep 0.5
# The game ends on the press, and reads no more from the pad.
pad button b 1
expect_exit 0
