#!/usr/bin/env bash
# Figures of the page in headless Chromium; prints, never judges.
# Usage: bench/web_bench.sh [SOURCE_DIR]
#   size of every file a first visit loads, raw, gzipped and brotli (the build's FILE.gz and
#   FILE.br); navigation to the first title frame; CPU % of one core for all of the browser's
#   processes with the title waiting (untouched, soon after the load and once settled, and after a
#   key while a pad is listened for) and with an arrow held in play; Chromium's work per frame drawn,
#   by thread, from its trace; key press to the frame that shows it; the journal's codec time while
#   walking, and CPU and key to frame with the whole visit recorded (?record) beside without; on a
#   touch screen, a tap on a button to the frame against a key, a drag to the arrow it holds, CPU
#   walking by drags against keys; the CPU of a bare page putting on a canvas the rectangles the
#   held walk put, at their times (what the browser itself costs for those pictures); and the native window's CPU
#   (game and X server) idle and walking, measured in the same run, beside the page's in a table.
here=$(cd "$(dirname "$0")/.." && pwd)
source_dir=${1:-$here}
if ! (source "$source_dir/tests/browser/prepare.sh" "$source_dir"); then
    echo "web bench: no page or no browser to measure"
    exit 0
fi
export NODE_PATH=$source_dir/build/web-test/node_modules
site=$source_dir/build/web
total=0 total_gz=0 total_br=0
# Every file the service worker keeps, and the worker itself: what a first visit loads. A file
# without a compressed copy (a PNG) goes as it is.
files=$(sed -n 's/.*FILES *= *\[\([^]]*\)\].*/\1/p' "$site/sw.js" | tr ",'\"" ' ')
printf '%-22s %9s %9s %9s\n' file bytes gzip brotli
for file in $files sw.js; do
    raw=$(stat -c %s "$site/$file") gz=$raw br=$raw
    [ -f "$site/$file.gz" ] && gz=$(stat -c %s "$site/$file.gz")
    [ -f "$site/$file.br" ] && br=$(stat -c %s "$site/$file.br")
    total=$((total + raw)) total_gz=$((total_gz + gz)) total_br=$((total_br + br))
    printf '%-22s %9d %9d %9d\n' "$file" "$raw" "$gz" "$br"
done
printf '%-22s %9d %9d %9d\n' "first visit, in all" "$total" "$total_gz" "$total_br"
echo "size of a first visit: $((total / 1024)) KB, $((total_gz / 1024)) KB gzipped, $((total_br / 1024)) KB brotli"
# The native window in the same run, for the table the browser run ends with.
native=$(bash "$source_dir/bench/native_window_cpu.sh" "$source_dir/build/release/kelvaran" "$source_dir" 2>/dev/null)
export KELVARAN_NATIVE_CPU=${native//$'\n'/,}
[ -n "$native" ] || echo "native window: not measured (build/release with its tools, and Xvfb, needed)"
node "$source_dir/bench/web_bench.cjs" "$site" "$source_dir" || echo "web bench: the browser run failed"
