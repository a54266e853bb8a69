# A daily game in the window against the real server: after the game the board screen puts the
# line to share on the desktop's clipboard, where another program reads it.
source "$(dirname "$0")/lib.sh"

SERVER_BIN=$(dirname "$GAME")/kelvaran-server
if [ ! -x "$SERVER_BIN" ]; then
    echo "ok: skipped, kelvaran-server is not built"
    exit 0
fi
command -v xclip >/dev/null || fail "xclip is not installed (tools/setup.sh)"
mkdir -p "$WORK/server"
# The game's play time here is real, so the server's default slack holds.
"$SERVER_BIN" --listen 127.0.0.1:0 --data "$WORK/server" --web "$WORK/server" --rate 0 \
    >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
poll_until grep -q "listening on" "$WORK/server.out" || fail "the server did not start: $(cat "$WORK/server.err")"
SERVER=$(sed -n 's|.*listening on \(http://127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$WORK/server.out")

start_x 1024x768
start_game /W --server "$SERVER"
press d
poll_until screen_shows "Your name on the board:" || fail "D did not ask for the board name"
xdotool type --delay 60 "Tester"
press Return
poll_until screen_shows "Press Enter to start" || fail "no ticket: $(cat "$WORK/seen.txt")"
press Return
poll_until screen_shows "L E V E L" || fail "no level intro"
press Return
sleep 0.5
# Esc held in the first attempt ends the game; what follows is the upload's answer.
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape
poll_until screen_shows "Press Enter to continue" || fail "no answer from the server: $(cat "$WORK/seen.txt")"
press Return
poll_until screen_shows "On the clipboard, to share:" || fail "the board did not offer the line: $(cat "$WORK/seen.txt")"
shared=$(xclip -o -selection clipboard)
case "$shared" in
    "Kelvaran daily "*" · level 1 · 0 points · 1st of 1 · $SERVER/?replay=/api/runs/1.krec") ;;
    *) fail "the clipboard holds: $shared" ;;
esac
echo "ok: the clipboard holds $shared"
press Escape
poll_until screen_shows "ENTER\.\.*Play" || fail "Esc did not return to the title"
press Escape
expect_exit 0
kill "$SERVER_PID"
