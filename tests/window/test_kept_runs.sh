# Three daily runs kept (in the score folder under APPDATA) for a server that takes the request and
# never answers: the window comes up with them on its first screen, Esc leaves them for later and
# goes on to the title, and --kept lists them all, still there.
source "$(dirname "$0")/lib.sh"

start_silent_server

KEPT=$APPDATA/Kelvaran/daily-runs
mkdir -p "$KEPT" "$XDG_CONFIG_HOME/kelvaran"
printf '{"server": "%s", "name": "Tester", "tokens": {"%s": "%s"}}\n' "$SERVER" "$SERVER" \
    "0123456789abcdef0123456789abcdef" >"$XDG_CONFIG_HOME/kelvaran/daily.json"
for ticket in t1 t2 t3; do
    printf 'not a real recording' >"$KEPT/$ticket.krec"
    printf '{"server": "%s", "ticket": "%s", "date": "2026-12-2%s", "ranked": true}\n' "$SERVER" "$ticket" \
        "${ticket#t}" >"$KEPT/$ticket.json"
done

start_x 1024x768
golden title
start_game /W
poll_until screen_shows "Sending the daily runs kept for the server" || fail "no screen for the kept runs"
screen_shows "The ranked run of 2026-12-21: sending\.\.\." || fail "the first run is not being sent: $(cat "$WORK/seen.txt")"
echo "ok: the first screen sends the kept runs from APPDATA's score folder"
press Escape
expect_screen title window
echo "ok: Esc left the rest for later and went on to the title"
press Escape
expect_exit 0
kill "$SILENT_PID"

"$GAME" --kept >"$WORK/kept.txt" 2>&1 || fail "--kept failed: $(cat "$WORK/kept.txt")"
[ "$(grep -c 'The ranked run of 2026-12-2[123] for' "$WORK/kept.txt")" = 3 ] ||
    fail "--kept does not list the three runs: $(cat "$WORK/kept.txt")"
grep -q "2026-12-21 for .*; the server's last answer: you stopped waiting for the server" "$WORK/kept.txt" &&
    fail "a wait the player stopped is no answer of the server's: $(cat "$WORK/kept.txt")"
echo "ok: --kept lists the three runs, still kept"
