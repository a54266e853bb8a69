# Window sizes and --integer-scale: the default window is the largest whole multiple of 800x600 the
# desktop fits, --scale N asks for one; --integer-scale shows whole multiples with black bars, full
# screen too. Each picture is compared pixel for pixel with the title screen scaled by whole numbers.
source "$(dirname "$0")/lib.sh"

golden title
# expect_picture SHOT SCREEN MULTIPLE: the screenshot is the title blown up MULTIPLE times, centred
# on a black SCREEN (WIDTHxHEIGHT).
expect_picture() {
    convert "$WORK/title.ppm" -filter point -resize "$((100 * $3))%" -background black -gravity center \
        -extent "$2" "$WORK/want.ppm" || fail "convert failed"
    local differ
    differ=$(compare -metric AE "xwd:$1" "$WORK/want.ppm" null: 2>&1)
    [ "$differ" = 0 ] || return 1
}
picture_shown() {
    "shot_$1" "$WORK/shot.xwd" && expect_picture "$WORK/shot.xwd" "$2" "$3"
}

# One case a line: the screen, the arguments (_ for a space), the window size or full, the multiple.
while read -r screen args window multiple; do
    args=${args//_/ }
    start_x "$screen"
    # shellcheck disable=SC2086
    start_game $args
    if [ "$window" = full ]; then
        poll_until window_is "$screen" || fail "$args: the window is $(window_size) on $screen"
        poll_until picture_shown root "$screen" "$multiple" || fail "$args on $screen: not the title at $multiple x"
    else
        poll_until window_is "$window" || fail "$args: the window is $(window_size), not $window"
        poll_until picture_shown window "$window" "$multiple" || fail "$args: not the title at $multiple x"
    fi
    echo "ok: $args on $screen: $window, the title at $multiple x"
    press Escape
    expect_exit 0
    stop_x
done <<'CASES'
2560x1440 /W 1600x1200 2
1024x768 --window 800x600 1
2560x1440 --window_--scale=1 800x600 1
1024x768 --window_--scale=3 800x600 1
3840x2160 /W 2400x1800 3
3840x2160 /W_--scale_2 1600x1200 2
1920x1080 --fullscreen_--integer-scale full 1
2560x1440 --integer-scale full 2
1600x1200 --integer-scale full 2
CASES
