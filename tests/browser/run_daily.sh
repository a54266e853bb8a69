#!/usr/bin/env bash
# The daily maze in the page (built by the test browser.build), against the real server. Usage: run_daily.sh SOURCE_DIR TOOLS_DIR SERVER_BINARY
set -euo pipefail
source "$(dirname "$0")/prepare.sh" "$1" --built
exec node "$source_dir/tests/browser/daily_test.cjs" "$source_dir/build/web" "$2" "$3"
