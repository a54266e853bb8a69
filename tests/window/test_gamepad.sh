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
# The game applies a press and its release on separate polls, and nothing after a plug until it has
# opened the controller: a tap needs no pause between them, nor a plug before the next command.
tap() {
    pad button "$1" 1
    pad button "$1" 0
}
expect_screen title window
pad attach
tap a
poll_until screen_shows "L E V E L   1" || fail "A did not start a game"
poll_until screen_shows "Press Enter to continue" || fail "the intro never asks for Enter"
tap start
poll_until board_shown || fail "Start did not leave the intro: $(cat "$WORK/board")"

# reading: 0 when the board shows the player, 5 when no board is shown, else 1 (a pellet over the
# player); $WORK/board holds what was read.
reading() {
    local status=0
    board_shown || status=$?
    case $status in 0 | 4) echo 0 ;; 5) echo 5 ;; *) echo 1 ;; esac
}

# walked DIR STEPS X Y: the player is STEPS cells or more that way from X,Y, or the board is gone.
walked() {
    local seen nx ny
    seen=$(reading)
    [ "$seen" -eq 5 ] && return 0
    [ "$seen" -eq 0 ] || return 1
    nx=$(board_value player) ny=$(board_value player 3)
    case $1 in
    Left) [ $(($3 - nx)) -ge "$2" ] ;; Right) [ $((nx - $3)) -ge "$2" ] ;;
    Up) [ $(($4 - ny)) -ge "$2" ] ;; Down) [ $((ny - $4)) -ge "$2" ] ;;
    esac
}

# at_rest: two readings a step and a half apart agree (or the board is gone).
at_rest() {
    local seen before
    seen=$(reading)
    [ "$seen" -eq 5 ] && return 0
    before=$(cat "$WORK/board")
    sleep 0.15
    seen=$(reading)
    [ "$seen" -eq 5 ] || { [ "$seen" -eq 0 ] && [ "$(cat "$WORK/board")" = "$before" ]; }
}

# hold_run HOW: holds the first run of the way to the exit with the D-pad or the stick until the
# board shows it walked, and checks that the player went that way.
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
    poll_until walked "$dir" "$steps" "$x" "$y" || fail "$1 $dir held: the player stays at $x,$y: $(cat "$WORK/board")"
    # Inside the dead zone the stick lets go.
    pad button "${dir,,}" 0
    pad axis x 3000
    pad axis y -3000
    poll_until at_rest || fail "$1 $dir let go: the player walks on: $(cat "$WORK/board")"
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

# A level looks at B held, as at Esc: held until the title is back.
pad button b 1
expect_screen title window
pad button b 0
pad detach
pad attach
# The game ends on the press, and reads no more from the pad.
pad button b 1
expect_exit 0
