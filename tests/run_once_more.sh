#!/usr/bin/env bash
# Runs a live-window or browser test, and once more if it fails: a loaded machine can delay a
# live window's or page's events past what a test may wait. A pass on the second run is no quiet
# pass: it says so, and with KELVARAN_RETRIES set (./test sets it) the first run's failure goes to
# $KELVARAN_RETRIES/NAME.log, which ./test lists at its end. Both runs stay in the test's log.
# Usage: run_once_more.sh NAME COMMAND...
set -u
name=$1
shift
first=$(mktemp "${TMPDIR:-/tmp}/kelvaran-first-run.XXXXXX")
trap 'rm -f "$first"' EXIT
"$@" 2>&1 | tee "$first"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && exit 0
echo "== $name failed (status $status); running it once more" >&2
"$@" || exit $?
echo "== $name passed only when run again" >&2
if [ -n "${KELVARAN_RETRIES:-}" ]; then
    mkdir -p "$KELVARAN_RETRIES"
    { echo "first run: status $status"; tail -n 40 "$first"; } >"$KELVARAN_RETRIES/$name.log"
fi
