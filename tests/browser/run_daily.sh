#!/usr/bin/env bash
# The daily maze in the page, against the real server. Usage: run_daily.sh SOURCE_DIR TOOLS_DIR SERVER_BINARY
set -euo pipefail
source "$(dirname "$0")/prepare.sh" "$1"
exec node "$source_dir/tests/browser/daily_test.cjs" "$source_dir/build/web" "$2" "$3"
