#!/usr/bin/env bash
# What every browser test needs, made once before them: the page (the web preset) and puppeteer-core.
# Usage: build_page.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/prepare.sh" "$1"
