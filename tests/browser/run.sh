#!/usr/bin/env bash
# The browser tests: the page (built when needed) in Debian's chromium through a whole game, by
# keyboard on a desktop and by touch on a phone, offline as an installed app, and what the page
# does around the game.
# Usage: run.sh SOURCE_DIR TOOLS_DIR
set -euo pipefail
source "$(dirname "$0")/prepare.sh" "$1"
node "$source_dir/tests/browser/page_test.cjs" "$source_dir/build/web" "$2" "$source_dir"
node "$source_dir/tests/browser/phone_test.cjs" "$source_dir/build/web" "$2" "$source_dir"
node "$source_dir/tests/browser/offline_test.cjs" "$source_dir/build/web" "$2" "$source_dir"
node "$source_dir/tests/browser/page_edges_test.cjs" "$source_dir/build/web" "$2" "$source_dir"
