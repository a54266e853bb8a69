# cmake --install into a fresh prefix: the binary, a valid .desktop entry and the 48x48 icon,
# which is the very picture the window shows as its icon.
set -u
GAME=$(readlink -f "$1")
BUILD=$(dirname "$GAME")
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-install.XXXXXX")
trap 'rm -rf "$PREFIX"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (desktop-file-utils)"
command -v convert >/dev/null || fail "convert is not installed (imagemagick)"

cmake --install "$BUILD" --prefix "$PREFIX/usr" >"$PREFIX/install.log" 2>&1 || fail "cmake --install: $(cat "$PREFIX/install.log")"
[ -x "$PREFIX/usr/bin/kelvaran" ] || fail "no bin/kelvaran"
"$PREFIX/usr/bin/kelvaran" --version | grep -q '^kelvaran ' || fail "the installed binary does not run"

desktop=$PREFIX/usr/share/applications/kelvaran.desktop
[ -f "$desktop" ] || fail "no share/applications/kelvaran.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate reports the entry above"
for key in Type=Application Name=Kelvaran Exec=kelvaran Icon=kelvaran Terminal=false; do
    grep -qx "$key" "$desktop" || fail "the entry lacks $key"
done
grep -q '^Categories=\(.*;\)\?Game;' "$desktop" || fail "the entry is not in the Game category"

icon=$PREFIX/usr/share/icons/hicolor/48x48/apps/kelvaran.png
[ -f "$icon" ] || fail "no hicolor 48x48 icon"
[ "$(convert "$icon" -format '%m %w %h' info:)" = "PNG 48 48" ] || fail "the icon is not a 48x48 PNG"
"$BUILD/tools/make_icon" --ppm "$PREFIX/window.ppm" || fail "make_icon failed"
convert "$icon" -depth 8 rgb:"$PREFIX/icon.rgb" && convert "$PREFIX/window.ppm" -depth 8 rgb:"$PREFIX/window.rgb" ||
    fail "convert failed"
cmp -s "$PREFIX/icon.rgb" "$PREFIX/window.rgb" || fail "the desktop icon differs from the window icon"
echo "ok: installed binary, desktop entry and icon under a fresh prefix"
