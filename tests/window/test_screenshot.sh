# F12 saves the 800x600 picture as a PNG in the pictures folder (from the environment, from
# user-dirs.dirs, else the home folder), says where on stderr, and never reaches the game.
source "$(dirname "$0")/lib.sh"

golden title
start_x 1024x768
saved_count() { grep -c "screenshot saved to $1/kelvaran-" "$WORK/game.err"; }
more_saved() { [ "$(saved_count "$1")" -gt "$2" ]; }
# shot_saved FOLDER: F12 leaves exactly one new PNG in FOLDER, and it shows the title screen.
shot_saved() {
    local folder=$1 png lines
    lines=$(saved_count "$folder")
    press F12
    poll_until more_saved "$folder" "$lines" ||
        fail "no line on stderr for a shot in $folder: $(cat "$WORK/game.err")"
    png=$(grep "screenshot saved" "$WORK/game.err" | tail -n 1 | sed 's/.* saved to //')
    [[ $(basename "$png") =~ ^kelvaran-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$ ]] || fail "screenshot named $png"
    [ "$(compare -metric AE "$png" "$WORK/title.ppm" null: 2>&1)" = 0 ] || fail "$png is not the title screen"
    echo "ok: $png shows the title screen"
}

mkdir -p "$WORK/pictures" "$WORK/shots" "$HOME/.config"
echo 'XDG_PICTURES_DIR="$HOME/shots"' >"$HOME/.config/user-dirs.dirs"
ln -s "$WORK/shots" "$HOME/shots"
for where in environment user-dirs home; do
    case $where in
    environment) export XDG_PICTURES_DIR=$WORK/pictures folder=$WORK/pictures ;;
    user-dirs) unset XDG_PICTURES_DIR; folder=$HOME/shots ;;
    home) rm "$HOME/.config/user-dirs.dirs"; folder=$HOME ;;
    esac
    start_game /W
    expect_screen title window >/dev/null
    shot_saved "$folder"
    shot_saved "$folder"
    [ "$(ls "$folder"/kelvaran-*.png | wc -l)" -eq 2 ] || fail "two shots did not leave two files in $folder"
    # The title still shows, and Esc still quits it at once.
    expect_screen title window >/dev/null
    press Escape
    expect_exit 0
done
