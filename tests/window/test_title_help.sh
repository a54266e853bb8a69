# kelvaran /W: the title screen and the help page in a real window, cell for cell, then Esc twice.
source "$(dirname "$0")/lib.sh"

start_x 1024x768
golden title
golden help F1
start_game /W
[ "$(window_size)" = 800x600 ] || fail "the window is $(window_size), not 800x600"
expect_screen title window
# The window carries the embedded icon: the same 48x48 picture the desktop icon is made from.
"$MAKE_ICON" --ppm "$WORK/icon.ppm" || fail "make_icon failed"
want=$(tail -c $((48 * 48 * 3)) "$WORK/icon.ppm" | od -An -v -tu1 -w3 | awk '{printf "%s%.0f", (NR > 1 ? ", " : ""), 4278190080 + $1 * 65536 + $2 * 256 + $3}')
got=$(xprop -id "$WIN" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p')
[ "$got" = "48, 48, $want" ] || { echo "want 48, 48, ${want:0:300}" >&2; echo "got  ${got:0:300}" >&2; fail "the window icon is not the game's picture"; }
echo "ok: window icon"
press F1
expect_screen help window
press Escape
expect_screen title window
press Escape
expect_exit 0
