#!/usr/bin/env bash
# Figures of the page in headless Chromium; prints, never judges.
# Usage: bench/web_bench.sh [SOURCE_DIR]
#   size of the script and the wasm, raw and gzipped; navigation to the first title frame; CPU % of
#   one core for all of the browser's processes with the title waiting and with an arrow held in
#   play; key press to the frame that shows it; the journal's codec time while walking, and CPU and key to
#   frame with the whole visit recorded (?record) beside without; on a touch screen, a tap on a button
#   to the frame against a key, a drag to the arrow it holds, CPU walking by drags against keys.
here=$(cd "$(dirname "$0")/.." && pwd)
source_dir=${1:-$here}
if ! (source "$source_dir/tests/browser/prepare.sh" "$source_dir"); then
    echo "web bench: no page or no browser to measure"
    exit 0
fi
export NODE_PATH=$source_dir/build/web-test/node_modules
site=$source_dir/build/web
total=0 total_gz=0
# Every file the service worker keeps, and the worker itself.
files=$(sed -n "s/^const FILES = \[\(.*\)\];/\1/p" "$site/sw.js" | tr -d "',")
for file in $files sw.js; do
    raw=$(stat -c %s "$site/$file") gz=$(gzip -9c "$site/$file" | wc -c)
    total=$((total + raw)) total_gz=$((total_gz + gz))
    echo "size of $file: $raw bytes, $gz gzipped"
done
echo "size of the page in all, with its worker, manifest and icons: $((total / 1024)) KB, $((total_gz / 1024)) KB gzipped"
node "$source_dir/bench/web_bench.cjs" "$site" "$source_dir" || echo "web bench: the browser run failed"
