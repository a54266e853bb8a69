# Sourced with the source folder as $1: builds the page (the web preset) when needed and installs
# puppeteer-core into the build tree when missing; leaves NODE_PATH finding it.
source_dir=$(cd "$1" && pwd)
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
export NODE_PATH=$source_dir/build/web-test/node_modules
if [ "$(node -p "require('$NODE_PATH/puppeteer-core/package.json').version" 2>/dev/null)" != "${PUPPETEER#*@}" ]; then
    mkdir -p "$source_dir/build/web-test"
    npm install --prefix "$source_dir/build/web-test" --no-audit --no-fund --loglevel=error "$PUPPETEER" >&2
fi
