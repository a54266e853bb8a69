# kelvaran without /W: desktop full screen on several screen sizes, the picture scaled with its
# aspect kept, black bars, crisp; then Esc ends the game.
source "$(dirname "$0")/lib.sh"

golden title
for size in 1024x768 1920x1080 2560x1440 1600x1200; do
    start_x "$size"
    start_game
    poll_until window_is "$size" || fail "the full-screen window is $(window_size) on a $size screen"
    expect_screen title root
    # Edges mixed by the sharp scale only: a smooth scale would blur several times as many pixels.
    read -r blended area < <(sed -E 's/.* blended ([0-9]+) of ([0-9]+).*/\1 \2/' "$WORK/shot.info")
    scale=$(cut -d' ' -f2 "$WORK/shot.info")
    case $scale in
    *.0000) [ "$blended" -eq 0 ] || fail "$blended blended pixels at the whole scale $scale" ;;
    *) [ $((blended * 100)) -le $((area * 5)) ] || fail "$blended of $area pixels blended at scale $scale" ;;
    esac
    echo "ok: $size scale $scale, $blended of $area pixels blended"
    press Escape
    expect_exit 0
    stop_x
done
