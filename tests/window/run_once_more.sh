# Runs a real-window test, and once more if it fails: a loaded machine can delay X events past
# what a test that drives a live window may wait. Both runs' output is kept, so a failure that
# went away still shows in the log.
script=$1
shift
bash "$script" "$@" && exit 0
echo "== $(basename "$script") failed; running it once more" >&2
bash "$script" "$@"
