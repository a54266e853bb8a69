# Sourced with the source folder as $1: builds the page (the web preset) when needed and installs
# puppeteer-core into the build tree when missing; leaves NODE_PATH finding it. With --built as $2
# it only checks both are there: a test that runs beside others must not rebuild the page they serve.
source_dir=$(cd "$1" && pwd)
export NODE_PATH=$source_dir/build/web-test/node_modules
if [ "${2:-}" = --built ]; then
    for made in "$source_dir/build/web/index.html" "$NODE_PATH/puppeteer-core/package.json"; do
        [ -f "$made" ] || { echo "FAIL: $made is missing: the test browser.build makes it" >&2; exit 1; }
    done
    return 0
fi
# The last puppeteer-core line that runs on node 20.
PUPPETEER=puppeteer-core@24.43.1
for tool in /usr/bin/chromium emcc node npm; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (./test installs it)" >&2; exit 1; }
done
(
    cd "$source_dir"
    [ -f build/web-cmake/CMakeCache.txt ] || cmake --preset web >/dev/null
    cmake --build --preset web -j"$(nproc)" >/dev/null
)
if [ "$(node -p "require('$NODE_PATH/puppeteer-core/package.json').version" 2>/dev/null)" != "${PUPPETEER#*@}" ]; then
    mkdir -p "$source_dir/build/web-test"
    npm install --prefix "$source_dir/build/web-test" --no-audit --no-fund --loglevel=error "$PUPPETEER" >&2
fi
