# The options screen in a real window: O on the title, the window's size changed at once and
# remembered for the next start; --scale on the command line wins for its run and leaves the file
# as it was; a damaged options file is one line on stderr and the defaults.
source "$(dirname "$0")/lib.sh"
OPTIONS=$XDG_CONFIG_HOME/kelvaran/options

# On this desktop the largest window that fits is 2 x 800x600.
start_x 2000x1400
golden title
start_game /W --scale 1
poll_until window_is 800x600 || fail "--scale 1 opened $(window_size)"
expect_screen title window
press o
poll_until screen_shows "O     P     T     I     O     N     S" || fail "O did not open the options"
poll_until screen_shows "Board colours\.*classic" || fail "the options do not show the palette"
echo "ok: O opens the options"
press Down Down Right
poll_until window_is 1600x1200 || fail "the window is $(window_size) after choosing 2 x"
echo "ok: the window grew to 1600x1200"
press Left
poll_until window_is 800x600 || fail "the window is $(window_size) after choosing 1 x"
poll_until screen_shows "Window size\.*1 x 800x600" || fail "the options do not show the new size"
echo "ok: and back to 800x600"
press Escape
expect_screen title window
press Escape
expect_exit 0
grep -qx "scale = 1" "$OPTIONS" || fail "the options file holds: $(cat "$OPTIONS")"
echo "ok: remembered: $(tr '\n' ';' <"$OPTIONS")"

# Remembered: without --scale the next start opens at 1 x, not the largest.
start_game /W
poll_until window_is 800x600 || fail "the remembered size gave $(window_size)"
press Escape
expect_exit 0
# The command line wins for its run, and the file stays as it was.
cp "$OPTIONS" "$WORK/options.before"
start_game /W --scale 2
poll_until window_is 1600x1200 || fail "--scale 2 opened $(window_size)"
press Escape
expect_exit 0
cmp -s "$OPTIONS" "$WORK/options.before" || fail "--scale changed the options file: $(cat "$OPTIONS")"
echo "ok: --scale 2 won for its run; the file still says scale = 1"

# A damaged file: one line of warning, the defaults, and the game plays on.
printf 'scale = 1\nscale = huge\n\001\002\000\377\n' >"$OPTIONS"
start_game /W
poll_until window_is 800x600 || fail "a damaged file lost its good line: $(window_size)"
press Escape
expect_exit 0
[ "$(wc -l <"$WORK/game.err")" = 1 ] && grep -q "^kelvaran: the options file $OPTIONS: line 2: " "$WORK/game.err" ||
    fail "the damaged file was said as: $(cat "$WORK/game.err")"
echo "ok: $(cat "$WORK/game.err")"
