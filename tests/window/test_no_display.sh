# No screen to open: DISPLAY unset, naming a server that is not there, or garbage, with or without
# a runtime folder as an ssh session has. The game says why in one line on stderr and ends with
# status 1 within a second, instead of running on an invisible offscreen screen. Only when
# SDL_VIDEODRIVER names the offscreen or dummy driver does it run without a screen.
source "$(dirname "$0")/lib.sh"

missing=99
while [ -e "/tmp/.X11-unix/X$missing" ] || [ -e "/tmp/.X$missing-lock" ]; do missing=$((missing + 1)); done
mkdir -p "$WORK/runtime"
chmod 700 "$WORK/runtime"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

for display in "" ":$missing" "garbage"; do
    for runtime in "" "$WORK/runtime"; do
        what="DISPLAY='$display' XDG_RUNTIME_DIR='$runtime'"
        began=$(date +%s%N)
        status=0
        env -u DISPLAY -u XDG_RUNTIME_DIR ${display:+DISPLAY=$display} ${runtime:+XDG_RUNTIME_DIR=$runtime} \
            timeout 10 "$GAME" /W >"$WORK/out" 2>"$WORK/err" || status=$?
        took=$((($(date +%s%N) - began) / 1000000))
        [ "$status" -eq 1 ] || fail "$what: status $status, not 1: $(cat "$WORK/err")"
        [ "$took" -lt 1000 ] || fail "$what: took $took ms to give up"
        [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "$what: stderr is not one line: $(cat "$WORK/err")"
        grep -q '^kelvaran: cannot open a screen: ' "$WORK/err" || fail "$what: $(cat "$WORK/err")"
        if [ -z "$display" ]; then
            grep -q 'DISPLAY is not set' "$WORK/err" || fail "$what: the reason is missing: $(cat "$WORK/err")"
        else
            grep -q "no X server answers at DISPLAY=$display" "$WORK/err" || fail "$what: $(cat "$WORK/err")"
        fi
        [ ! -s "$WORK/out" ] || fail "$what: wrote to stdout: $(cat "$WORK/out")"
        echo "ok: $what: status 1 after $took ms: $(cat "$WORK/err")"
    done
done

# Set but empty, SDL_VIDEODRIVER names no driver: the same one line, not a game on no screen.
status=0
env -u DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER= timeout 10 "$GAME" /W >"$WORK/out" 2>"$WORK/err" || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q 'DISPLAY is not set' "$WORK/err" ||
    fail "SDL_VIDEODRIVER set but empty: status $status: $(cat "$WORK/err")"
echo "ok: SDL_VIDEODRIVER set but empty: status 1: $(cat "$WORK/err")"

# Asked for by name, the drivers without a screen run the game; SIGTERM still ends it with status 0.
for driver in offscreen dummy; do
    set -m
    env -u DISPLAY SDL_VIDEODRIVER=$driver "$GAME" /W >"$WORK/out" 2>"$WORK/err" &
    GAME_PID=$!
    set +m
    sleep 1
    ! game_ended || fail "SDL_VIDEODRIVER=$driver: the game ended: $(cat "$WORK/err")"
    kill -TERM "$GAME_PID"
    expect_exit 0
done
