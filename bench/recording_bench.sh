#!/usr/bin/env bash
# Figures for recordings: the size of each recording under tests/data/recordings per minute of
# play, and how fast --verify replays it (game seconds per wall second, best of three).
# Usage: bench/recording_bench.sh [kelvaran binary, default build/release/kelvaran]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:-$here/build/release/kelvaran}"
# Reads the three runs' --verify --json objects: one row of figures, or why there is none.
row='
const [name, bytes, ...runs] = process.argv.slice(1);
let parsed;
try {
  parsed = runs.map((text) => JSON.parse(text));
} catch (error) {
  parsed = [{result: "unreadable", message: `--verify --json gave no JSON object (${error.message})`}];
}
const bad = parsed.find((run) => run.result !== "as_recorded");
if (bad) {
  console.log(`${name.padEnd(22)} ${bad.result}: ${bad.message}`);
} else {
  const played = parsed[0].played_seconds;
  // A replay faster than the clock can tell is counted as 5 ms.
  const wall = Math.max(0.005, Math.min(...parsed.map((run) => run.wall_seconds)));
  const perMinute = played > 0 ? bytes / 1024 / (played / 60) : 0;
  console.log(`${name.padEnd(22)} ${bytes.padStart(9)} ${played.toFixed(1).padStart(10)} ` +
              `${perMinute.toFixed(1).padStart(11)} ${(played / wall).toFixed(0).padStart(12)}`);
}'
printf '%-22s %9s %10s %11s %12s\n' recording bytes "play (s)" "KB/minute" "verify (x)"
for file in "$here"/tests/data/recordings/*.krec; do
    runs=()
    for _ in 1 2 3; do
        # A recording that no longer verifies still answers with its object, and a status that is not 0.
        runs+=("$("$game" --verify "$file" --json || true)")
    done
    node -e "$row" "$(basename "$file")" "$(stat -c %s "$file")" "${runs[@]}"
done
