# cmake --install into a fresh prefix: the game in games/, a valid desktop entry, the icons at every
# size (the 48x48 one the very picture the window shows), the metainfo, the man page and the docs,
# and the recordings' type, which a desktop knows by name and by magic and opens in the game.
# Usage: test_install.sh BUILD_DIR MAKE_ICON RECORDING
set -u
BUILD=$(readlink -f "$1")
MAKE_ICON=$2
RECORDING=$(readlink -f "$3")
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-install.XXXXXX")
trap 'rm -rf "$PREFIX"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (desktop-file-utils)"
command -v convert >/dev/null || fail "convert is not installed (imagemagick)"

cmake --install "$BUILD" --prefix "$PREFIX/usr" >"$PREFIX/install.log" 2>&1 || fail "cmake --install: $(cat "$PREFIX/install.log")"
[ -x "$PREFIX/usr/games/kelvaran" ] || fail "no games/kelvaran"
"$PREFIX/usr/games/kelvaran" --version | grep -q '^kelvaran ' || fail "the installed binary does not run"

desktop=$PREFIX/usr/share/applications/org.kelvaran.kelvaran.desktop
[ -f "$desktop" ] || fail "no share/applications/org.kelvaran.kelvaran.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate reports the entry above"
for key in Type=Application Name=Kelvaran 'Exec=kelvaran %f' Icon=kelvaran Terminal=false \
    'MimeType=application/x-kelvaran-recording;'; do
    grep -qx "$key" "$desktop" || fail "the entry lacks $key"
done
grep -q '^Categories=\(.*;\)\?Game;' "$desktop" || fail "the entry is not in the Game category"

for size in 16 24 32 48 64 128 256; do
    icon=$PREFIX/usr/share/icons/hicolor/${size}x${size}/apps/kelvaran.png
    [ -f "$icon" ] || fail "no hicolor ${size}x${size} icon"
    [ "$(convert "$icon" -format '%m %w %h %[opaque]' info: | tr A-Z a-z)" = "png $size $size true" ] ||
        fail "the ${size}x${size} icon is not an opaque ${size}x${size} PNG"
    # Drawn, not scaled: only the picture's five colours, no blended edges.
    colours=$(convert "$icon" -alpha off -unique-colors -depth 8 txt:- | grep -c '^[0-9]')
    [ "$colours" -le 5 ] || fail "the ${size}x${size} icon has $colours colours: it is blurred"
done
icon=$PREFIX/usr/share/icons/hicolor/48x48/apps/kelvaran.png
"$MAKE_ICON" --ppm "$PREFIX/window.ppm" || fail "make_icon failed"
convert "$icon" -alpha off -depth 8 rgb:"$PREFIX/icon.rgb" && convert "$PREFIX/window.ppm" -depth 8 rgb:"$PREFIX/window.rgb" ||
    fail "convert failed"
cmp -s "$PREFIX/icon.rgb" "$PREFIX/window.rgb" || fail "the desktop icon differs from the window icon"

for file in share/metainfo/org.kelvaran.kelvaran.metainfo.xml share/man/man6/kelvaran.6.gz \
    share/doc/kelvaran/copyright share/doc/kelvaran/changelog.gz; do
    [ -s "$PREFIX/usr/$file" ] || fail "no $file"
done
# As a desktop finds them once the package's triggers have run (gio answers xdg-mime there).
for tool in update-mime-database update-desktop-database xdg-mime gio; do
    command -v $tool >/dev/null || fail "$tool is not installed (tools/setup.sh lists its package)"
done
[ -s "$PREFIX/usr/share/mime/packages/org.kelvaran.kelvaran.xml" ] || fail "no share/mime/packages/org.kelvaran.kelvaran.xml"
update-mime-database "$PREFIX/usr/share/mime" || fail "update-mime-database refuses the type"
update-desktop-database "$PREFIX/usr/share/applications" || fail "update-desktop-database failed"
export XDG_DATA_DIRS=$PREFIX/usr/share:/usr/share XDG_DATA_HOME=$PREFIX/data-home XDG_CURRENT_DESKTOP=GNOME
cp "$RECORDING" "$PREFIX/run.krec" && cp "$RECORDING" "$PREFIX/run-by-another-name" || fail "cannot copy $RECORDING"
for file in run.krec run-by-another-name; do
    type=$(xdg-mime query filetype "$PREFIX/$file")
    [ "$type" = application/x-kelvaran-recording ] || fail "xdg-mime names $file $type"
done
opener=$(xdg-mime query default application/x-kelvaran-recording)
[ "$opener" = org.kelvaran.kelvaran.desktop ] || fail "a recording opens with '$opener'"
# The entry's command, as a desktop runs it on the file: the game watches it to its end.
command=$(sed -n 's/^Exec=//p' "$desktop")
shown=$(cd "$PREFIX" && HOME=$PREFIX SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PATH=$PREFIX/usr/games:$PATH \
    timeout 60 ${command/\%f/$PREFIX/run.krec} 2>&1)
echo "$shown" | grep -q "run.krec: 1 game" || fail "the desktop's command does not watch the recording: $shown"
echo "ok: installed game, desktop entry, icons, metainfo, man page, docs and the recordings' type under a fresh prefix"
