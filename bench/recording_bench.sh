#!/usr/bin/env bash
# Figures for recordings: the size of each recording under tests/data/recordings per minute of
# play, and how fast --verify replays it (game seconds per wall second, best of three).
# Usage: bench/recording_bench.sh [kelvaran binary, default build/release/kelvaran]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:-$here/build/release/kelvaran}"
printf '%-22s %9s %10s %11s %12s\n' recording bytes "play (s)" "KB/minute" "verify (x)"
for file in "$here"/tests/data/recordings/*.krec; do
    bytes=$(stat -c %s "$file")
    best=""
    for _ in 1 2 3; do
        summary=$("$game" --verify "$file")
        # "... M:SS.s of play in W s"
        play=$(echo "$summary" | sed -E 's/.*; ([0-9]+):([0-9.]+) of play in ([0-9.]+) s$/\1 \2 \3/')
        read -r minutes seconds wall <<<"$play"
        wall=$(awk -v w="$wall" 'BEGIN {print (w < 0.005 ? 0.005 : w)}')
        best=$(awk -v b="${best:-1e9}" -v w="$wall" 'BEGIN {print (w < b ? w : b)}')
    done
    total=$(awk -v m="$minutes" -v s="$seconds" 'BEGIN {print m * 60 + s}')
    awk -v n="$(basename "$file")" -v b="$bytes" -v t="$total" -v w="$best" \
        'BEGIN {printf "%-22s %9d %10.1f %11.1f %12.0f\n", n, b, t, (t > 0 ? b / 1024 / (t / 60) : 0), t / w}'
done
