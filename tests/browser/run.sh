#!/usr/bin/env bash
# The browser tests: the page (built when needed) in Debian's chromium through a whole game, by
# keyboard on a desktop and by touch on a phone, offline as an installed app, and what the page
# does around the game.
# Usage: run.sh SOURCE_DIR TOOLS_DIR GAME
set -euo pipefail
source "$(dirname "$0")/prepare.sh" "$1"
# Chromium's profile and scratch files, and the test's own, go in a folder that goes with the test.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-browser-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
# As with the real-window tests, a script that fails runs once more: a loaded machine can delay a
# live page's touch and key events past what a test that drives it may wait. Both runs stay in the log.
once_more() {
    "$@" && return 0
    echo "== $(basename "$2") failed; running it once more" >&2
    "$@"
}
once_more node "$source_dir/tests/browser/page_test.cjs" "$source_dir/build/web" "$2" "$source_dir" "$3"
for test in phone offline page_edges replay; do
    once_more node "$source_dir/tests/browser/${test}_test.cjs" "$source_dir/build/web" "$2" "$source_dir"
done
