#!/usr/bin/env bash
# One browser test: the page (built by the test browser.build) in Debian's chromium. page: a whole
# game by keyboard on a desktop; phone: one by touch on a phone; offline: as an installed app;
# page_edges: what the page does around the game; replay: a watched replay steered by keys;
# access: by keyboard and screen reader; tabs: open in two tabs.
# Usage: run.sh SOURCE_DIR TOOLS_DIR GAME NAME
set -euo pipefail
source "$(dirname "$0")/prepare.sh" "$1" --built
# Chromium's profile and scratch files, and the test's own, go in a folder that goes with the test.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-browser-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
script="$source_dir/tests/browser/${4}_test.cjs"
# The page test checks the page's recordings with the native game.
if [ "$4" = page ]; then
    node "$script" "$source_dir/build/web" "$2" "$source_dir" "$3"
else
    node "$script" "$source_dir/build/web" "$2" "$source_dir"
fi
