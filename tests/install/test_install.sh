# cmake --install into a fresh prefix: the game in games/, a valid desktop entry, the icons at every
# size (the 48x48 one the very picture the window shows), the metainfo, the man page and the docs.
# Usage: test_install.sh BUILD_DIR MAKE_ICON
set -u
BUILD=$(readlink -f "$1")
MAKE_ICON=$2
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
for key in Type=Application Name=Kelvaran Exec=kelvaran Icon=kelvaran Terminal=false; do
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
echo "ok: installed game, desktop entry, icons, metainfo, man page and docs under a fresh prefix"
