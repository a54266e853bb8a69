# The window as a desktop expects it: Alt+Enter toggles full screen without the game seeing that
# Enter, a resized window keeps the aspect scaling, and the close button, SIGTERM and SIGINT end
# the game at once with status 0.
source "$(dirname "$0")/lib.sh"

start_x 1024x768
golden title
golden help F1

start_game /W
expect_screen title window
press alt+Return
poll_until test "$(window_size)" = 1024x768 || fail "Alt+Enter left the window at $(window_size)"
expect_screen title root
press alt+Return
poll_until test "$(window_size)" = 800x600 || fail "the second Alt+Enter left the window at $(window_size)"
# Had the game seen Enter, a game would have begun instead of the title staying.
expect_screen title window
xdotool windowsize "$WIN" 1000 700
poll_until test "$(window_size)" = 1000x700 || fail "the window did not take the size 1000x700"
expect_screen title window
press Escape
expect_exit 0

# Alt+F4 is openbox's close action: the same WM_DELETE_WINDOW message as the close button.
start_game /W
press F1
expect_screen help window
press alt+F4
expect_exit 0

for signal in TERM INT; do
    start_game /W
    press F1
    expect_screen help window
    kill -s "$signal" "$GAME_PID"
    expect_exit 0
done
