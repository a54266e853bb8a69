# Shared by the real-window tests: a private X server with a window manager,
# the game started in it, screenshots and key presses, and clean-up.
# Sourced with $1 = the kelvaran binary, $2 = the source directory.
set -u

GAME=$(readlink -f "$1")
SOURCE_DIR=$2
# The test drivers, and the generator of the icon the window must carry.
TOOLS=$(dirname "$GAME")/tools/drivers
MAKE_ICON=$(dirname "$GAME")/tools/generators/make_icon
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-window.XXXXXX")
XVFB_PID="" WM_PID="" GAME_PID="" WIN=""
# Generous: a loaded machine may take seconds to start a server or draw a screen.
TIMEOUT=${KELVARAN_WINDOW_TIMEOUT:-30}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cleanup() {
    local pid
    # The game first, while its X server still answers; then the server and its window manager.
    if [ -n "$GAME_PID" ]; then
        kill "$GAME_PID" 2>/dev/null
        for _ in $(seq 50); do game_ended && break; sleep 0.1; done
        kill -9 "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
    fi
    for pid in "$WM_PID" "$XVFB_PID"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    for pid in "$WM_PID" "$XVFB_PID"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

for tool in Xvfb openbox xdotool xwd xwininfo xprop; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
for tool in "$TOOLS"/{screen_decode,render_screen,board_route,window_walk,play_to_game_over,score_fixture} "$MAKE_ICON"; do
    [ -x "$tool" ] || fail "build the tools first ($tool)"
done

# The game keeps its scores under a private home, never the real one.
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share XDG_CONFIG_HOME=$WORK/home/.config APPDATA=$WORK/appdata
mkdir -p "$HOME" "$APPDATA"
unset KELVARAN_ATTEMPT_SECONDS KELVARAN_TRACE
export LSAN_OPTIONS="suppressions=$SOURCE_DIR/tests/window/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Level 1 of this seed has a way of 100 cells, among the shortest of the first 20000 seeds
# (build/release/tools/dev/seed_paths 1 20000 | sort -k2 -n): walked in seconds, not minutes.
SHORT_WALK_SEED=472

# Runs "$@" every 0.1 s until it succeeds or TIMEOUT seconds pass.
poll_until() {
    local deadline=$((SECONDS + TIMEOUT))
    while ! "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# start_x WIDTHxHEIGHT: a server on a free display number, with openbox managing it.
start_x() {
    : >"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    poll_until test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(cat "$WORK/display")"
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    poll_until wm_running || fail "openbox did not start: $(cat "$WORK/openbox.log")"
}

# Ends the server and its window manager, for a test that starts another of a new size.
stop_x() {
    kill "$WM_PID" "$XVFB_PID"
    wait "$WM_PID" "$XVFB_PID" 2>/dev/null
    WM_PID="" XVFB_PID=""
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_game ARGS...: the game in the background; WIN is its window once it has one.
# Job control keeps SIGINT as a terminal leaves it: a script's background jobs would ignore it.
start_game() {
    set -m
    "$GAME" "$@" >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
    set +m
    poll_until find_window || fail "no game window appeared: $(cat "$WORK/game.err")"
    xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN" >/dev/null 2>&1
}

find_window() {
    WIN=$(xdotool search --onlyvisible --pid "$GAME_PID" --name '^Kelvaran$' 2>/dev/null | head -n 1)
    [ -n "$WIN" ]
}

# The game window's own pixels, or the whole screen.
shot_window() { xwd -silent -id "$WIN" >"$1" 2>/dev/null; }
shot_root() { xwd -silent -root >"$1" 2>/dev/null; }

# golden NAME KEYS...: the headless rendering of the screen those keys lead to, as text and pixels.
golden() {
    local name=$1
    shift
    "$TOOLS/render_screen" --ppm "$WORK/$name.ppm" "$@" >"$WORK/$name.txt" || fail "render_screen $name failed"
}

# screen_is NAME window|root: the picture, found in the screenshot by its own edges, keeps its aspect,
# is centred and as large as fits; it decodes to the golden text (scale 1) or, scaled, shows the
# golden pixels with black bars.
screen_is() {
    local name=$1 where=$2
    "shot_$where" "$WORK/shot.xwd" || return 1
    "$TOOLS/screen_decode" "$WORK/shot.xwd" --against "$WORK/$name.ppm" >"$WORK/shot.txt" 2>"$WORK/shot.info" ||
        return 1
    grep -q ' fits bars_lit 0 ' "$WORK/shot.info" && grep -q ' misread 0$' "$WORK/shot.info" || return 1
    if grep -q '^scale 1.0000 ' "$WORK/shot.info"; then
        cmp -s "$WORK/shot.txt" "$WORK/$name.txt" || return 1
    fi
}

# expect_screen NAME window|root: waits until screen_is holds, else fails showing the difference.
expect_screen() {
    if ! poll_until screen_is "$1" "$2"; then
        cat "$WORK/shot.info" >&2
        diff "$WORK/$1.txt" "$WORK/shot.txt" | head -n 40 >&2
        fail "the $2 does not show the $1 screen"
    fi
    echo "ok: $1 screen ($(cut -d" " -f1-7 "$WORK/shot.info"))"
}

# Key presses through XTEST into the focused game window.
press() { xdotool key --delay 30 "$@" || fail "xdotool key $*"; }

# expect_exit STATUS: the game ends within TIMEOUT with that status.
expect_exit() {
    poll_until game_ended || fail "the game did not end"
    local status=0
    wait "$GAME_PID" || status=$?
    GAME_PID=""
    [ "$status" -eq "$1" ] || fail "the game ended with status $status, not $1: $(cat "$WORK/game.err")"
    echo "ok: the game ended with status $status"
}

game_ended() { ! kill -0 "$GAME_PID" 2>/dev/null || [ "$(ps -o stat= -p "$GAME_PID" 2>/dev/null | cut -c1)" = Z ]; }

window_size() { xwininfo -id "$WIN" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# window_is WIDTHxHEIGHT: for poll_until, which must measure afresh on every try.
window_is() { [ "$(window_size)" = "$1" ]; }

# screen_shows PATTERN: the decoded window text matches the grep pattern.
screen_shows() {
    shot_window "$WORK/seen.xwd" && "$TOOLS/screen_decode" "$WORK/seen.xwd" >"$WORK/seen.txt" 2>/dev/null &&
        grep -q -- "$1" "$WORK/seen.txt"
}

# board_shown: the window shows a maze board with exactly one player; $WORK/board holds its reading.
# BOARD_PALETTE names the --palette the game was started with.
board_shown() {
    shot_window "$WORK/board.xwd" && "$TOOLS/board_route" "$WORK/board.xwd" "${ROUTE_TARGET:-exit}" "${BOARD_PALETTE:-classic}" \
        >"$WORK/board" 2>&1
}

board_value() { awk -v k="$1" -v n="${2:-2}" '$1 == k {print $n}' "$WORK/board"; }

# walk_to exit|poison: window_walk holds the keys along a shortest way until the board goes away
# (exit reached, or a life lost), checking each move it reads. EXPECTED_TRAIL is the trail the
# level-complete screen must count. BOARD_PALETTE names the --palette the game was started with;
# with WALK_KEYS=wasd the letters are held instead of the arrows (a game started with --wasd).
walk_to() {
    "$TOOLS/window_walk" "$WIN" "$WORK/walk.xwd" "$1" "${BOARD_PALETTE:-classic}" "${WALK_KEYS:-arrows}" \
        >"$WORK/walk" 2>"$WORK/walk.err" || fail "walking to the $1: $(cat "$WORK/walk.err")"
    EXPECTED_TRAIL=$(awk '$1 == "trail" {print $2}' "$WORK/walk")
}

# play_to_game_over OPTIONS...: from level 1's board, the game played down to its game-over screen
# by the tool of that name (level 1 walked, then every life lost to poison); play_result walked|final
# gives the total it read after level 1 and on the game-over screen.
play_to_game_over() {
    "$TOOLS/play_to_game_over" "$WIN" "$WORK/play.xwd" "$@" >"$WORK/play" 2>"$WORK/play.err" || {
        cat "$WORK/play" >&2
        fail "playing to game over: $(cat "$WORK/play.err")"
    }
    sed 's/^/ok: /' "$WORK/play"
}

play_result() { awk -v k="$1" '$1 == k {print $2}' "$WORK/play"; }

# play_level_1 ARGS...: the game started in a window with ARGS, Enter on the title screen and on the
# level 1 intro.
play_level_1() {
    start_x 1024x768
    golden title
    start_game /W "$@"
    expect_screen title window
    press Return
    poll_until screen_shows "L E V E L   1" || fail "no level 1 intro"
    poll_until screen_shows "Press Enter to continue" || fail "the intro never asks for Enter"
    press Return
}

# cpu_percent SECONDS PID...: the share of one core these processes use together over that many
# seconds (the benches' figure).
cpu_ticks() {
    local pid
    for pid; do cat "/proc/$pid/stat"; done | awk '{t += $14 + $15} END {print t}'
}
cpu_percent() {
    local seconds=$1 hz t0 t1
    shift
    hz=$(getconf CLK_TCK)
    t0=$(cpu_ticks "$@")
    sleep "$seconds"
    t1=$(cpu_ticks "$@")
    awk -v a="$t0" -v b="$t1" -v s="$seconds" -v hz="$hz" 'BEGIN {printf "%.1f", (b - a) * 100 / hz / s}'
}

# quit_game: Esc held in a maze abandons the game; Esc on the title then ends the program.
quit_game() {
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
    expect_screen title window
    press Escape
    expect_exit 0
}

# start_silent_server: a server that takes connections and never answers, on a port of its own;
# SERVER is its address, SILENT_PID its process, which ends by itself should the test die first.
start_silent_server() {
    perl -MIO::Socket::INET -e '
        my $s = IO::Socket::INET->new(Listen => 8, LocalAddr => "127.0.0.1", LocalPort => 0) or die "$!\n";
        open(my $f, ">", $ARGV[0]) or die "$!\n"; print $f $s->sockport, "\n"; close $f;
        sleep 120' "$WORK/silent.port" >"$WORK/silent.log" 2>&1 &
    SILENT_PID=$!
    poll_until test -s "$WORK/silent.port" || fail "the silent server did not start: $(cat "$WORK/silent.log")"
    SERVER=http://127.0.0.1:$(cat "$WORK/silent.port")
}
