#!/usr/bin/env bash
# The browser test: builds the page (the web preset) when needed, installs puppeteer-core into the
# build tree when missing, and drives Debian's chromium through a whole game on the page.
# Usage: run.sh SOURCE_DIR TOOLS_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
tools=$2
# The last puppeteer-core line that runs on node 20.
PUPPETEER=puppeteer-core@24.43.1
for tool in /usr/bin/chromium emcc node npm; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (./test installs it)" >&2; exit 1; }
done
cd "$source_dir"
if [ ! -f build/web-cmake/CMakeCache.txt ]; then cmake --preset web >/dev/null; fi
cmake --build --preset web >/dev/null
modules=$source_dir/build/web-test/node_modules
if [ "$(node -p "require('$modules/puppeteer-core/package.json').version" 2>/dev/null)" != "${PUPPETEER#*@}" ]; then
    mkdir -p build/web-test
    npm install --prefix build/web-test --no-audit --no-fund --loglevel=error "$PUPPETEER" >&2
fi
NODE_PATH=$modules exec node tests/browser/page_test.cjs build/web "$tools" "$source_dir"
