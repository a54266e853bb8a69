# The window as a desktop expects it: Alt+Enter toggles full screen without the game seeing that
# Enter, however fast it comes, a resized window keeps the aspect scaling, and the close button,
# SIGTERM, SIGINT and SIGHUP end the game at once with status 0.
source "$(dirname "$0")/lib.sh"

start_x 1024x768
golden title
golden help F1

start_game /W
expect_screen title window
press alt+Return
poll_until window_is 1024x768 || fail "Alt+Enter left the window at $(window_size)"
expect_screen title root
press alt+Return
poll_until window_is 800x600 || fail "the second Alt+Enter left the window at $(window_size)"
# Had the game seen Enter, a game would have begun instead of the title staying.
expect_screen title window
# A storm of 100 Alt+Enter 5 ms apart, then Alt let go before Enter while Enter is held into its
# auto-repeat, twice: the game sees no Enter (it would start a game) and ends in a window again.
xdotool key --delay 5 $(printf 'alt+Return %.0s' $(seq 100)) || fail "xdotool key storm"
for _ in 1 2; do
    xdotool keydown alt keydown Return && sleep 0.2 && xdotool keyup alt && sleep 1 && xdotool keyup Return ||
        fail "xdotool Alt+Enter held"
done
poll_until window_is 800x600 || fail "after the storm the window is $(window_size)"
expect_screen title window
xdotool windowsize "$WIN" 1000 700
poll_until window_is 1000x700 || fail "the window did not take the size 1000x700"
expect_screen title window
press Escape
expect_exit 0

# Alt+F4 is openbox's close action: the same WM_DELETE_WINDOW message as the close button.
start_game /W
press F1
expect_screen help window
press alt+F4
expect_exit 0

# SIGHUP (the terminal that started the game closed) ends it as SIGTERM does; the score file stays
# as it was. SIGPIPE is ignored.
mkdir -p "$APPDATA/Kelvaran"
head -c 360 /dev/urandom >"$APPDATA/Kelvaran/Scores.dat"
cp "$APPDATA/Kelvaran/Scores.dat" "$WORK/scores.before"
for signal in TERM INT HUP; do
    start_game /W
    press F1
    expect_screen help window
    ignored=$(awk '/^SigIgn:/ {print $2}' "/proc/$GAME_PID/status")
    [ $((0x$ignored >> 12 & 1)) -eq 1 ] || fail "SIGPIPE is not ignored (SigIgn $ignored)"
    kill -s "$signal" "$GAME_PID"
    expect_exit 0
    cmp -s "$APPDATA/Kelvaran/Scores.dat" "$WORK/scores.before" || fail "SIG$signal changed the score file"
done
