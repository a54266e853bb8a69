#!/usr/bin/env bash
# Every figure in one run: the maze generator, the real game in an Xvfb window, the page in
# headless Chromium, a bounded fuzzing run over the score file, and the recordings. Prints figures
# only; nothing here passes or fails.
# Usage: bench/run_all.sh [fuzz seconds, default 60]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
echo "== maze generator"
build/release/bench/bench
echo "== real window"
bash bench/window_bench.sh build/release/kelvaran_test_game "$here"
echo "== window beside full screen"
bash bench/display_bench.sh build/release/kelvaran_test_game "$here"
echo "== the page in a browser"
bash bench/web_bench.sh "$here"
echo "== score file fuzzing"
bash bench/fuzz_scores.sh "${1:-60}"
echo "== recordings"
bash bench/recording_bench.sh build/release/kelvaran
