#!/usr/bin/env bash
# What a program links is what its rooms say: the game players get carries nothing of the browser
# or of the tests' headless backend, and a program on the headless backend nothing of SDL.
# Usage: symbols_check.sh GAME HEADLESS_PROGRAM
set -euo pipefail
game="$1" headless="$2"
status=0
found=$(nm -C "$game" | grep -E ' (web_|key_row_by_dom_code|emscripten|headless_)' || true)
if [ -n "$found" ]; then
    echo "$game links browser or headless code:" >&2
    echo "$found" | head -n 10 >&2
    status=1
fi
found=$(nm -C "$headless" | grep -E ' SDL_' || true)
if [ -n "$found" ]; then
    echo "$headless links SDL:" >&2
    echo "$found" | head -n 10 >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "no browser code in $game, no SDL in $headless"
exit "$status"
