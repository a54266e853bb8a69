#!/usr/bin/env bash
# A bounded libFuzzer run over the score file loader, the table screen and the save.
# Usage: bench/fuzz_scores.sh [seconds, default 60] [build folder, default build-fuzz]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$here/build-fuzz}"
CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARAN_FUZZ=ON >/dev/null
cmake --build "$build" --target score_fuzzer -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
log="$work/fuzz.log"
start=$(date +%s)
status=0
# New inputs go to the scratch corpus; the checked-in seeds are only read.
"$build/fuzz/score_fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus" "$here/fuzz/corpus" >"$log" 2>&1 || status=$?
elapsed=$(( $(date +%s) - start ))
echo "score fuzzing: ${elapsed}s, exit status $status"
grep -E '^#[0-9]+[[:space:]]' "$log" | tail -1 || true
grep -E '^Done ' "$log" || true
grep -E '^stat::' "$log" || true
echo "new inputs kept: $(ls "$work/corpus" | wc -l)"
if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|check failed' "$log" | head -20
    ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* 2>/dev/null | while read -r f; do
        cp "$f" "$here/" && echo "kept $(basename "$f") in $here"
    done
    exit "$status"
fi
