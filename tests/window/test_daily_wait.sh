# A daily game against a server that takes the request and never answers: the window shows the
# game asking, and Esc stops the wait at once instead of after the minute the request may take.
source "$(dirname "$0")/lib.sh"

start_silent_server

start_x 1024x768
golden title
start_game /W --server "$SERVER"
expect_screen title window
press d
poll_until screen_shows "Your name on the board:" || fail "D did not ask for the board name"
xdotool type --delay 60 "Tester"
press Return
poll_until screen_shows "Press Enter to start, or Esc for the title\." || fail "no start screen before the ticket"
press Return
poll_until screen_shows "Asking .* for today's maze" || fail "the window does not show the game asking"
poll_until screen_shows "Esc stops waiting\." || fail "the window does not say how to stop waiting"
echo "ok: the window shows the request under way"
press Escape
poll_until screen_shows "No daily maze today: you stopped waiting for the server" ||
    fail "Esc did not stop the wait: $(cat "$WORK/seen.txt")"
echo "ok: Esc stopped the wait"
# The Esc went no further than the wait: the offer of a normal game is still on the screen.
sleep 0.5
screen_shows "Press Enter for a normal game" || fail "the Esc also left the offer: $(cat "$WORK/seen.txt")"
press Escape
expect_screen title window
press Escape
expect_exit 0
kill "$SILENT_PID"
