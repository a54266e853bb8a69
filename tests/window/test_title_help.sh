# kelvaran /W: the title screen and the help page in a real window, cell for cell, then Esc twice.
source "$(dirname "$0")/lib.sh"

start_x 1024x768
golden title
golden help F1
start_game /W
[ "$(window_size)" = 800x600 ] || fail "the window is $(window_size), not 800x600"
expect_screen title window
press F1
expect_screen help window
press Escape
expect_screen title window
press Escape
expect_exit 0
