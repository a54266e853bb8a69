# The Debian package as a packager checks it: cpack on the built tree, lintian without errors, the
# desktop entry, metainfo and man page valid, then the game run from the package extracted into a
# temporary root; the store screenshots kept in the repo are what the game draws today.
# Usage: test_package.sh BUILD_DIR SOURCE_DIR
set -u
BUILD=$(readlink -f "$1")
SOURCE=$(readlink -f "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in cpack lintian desktop-file-validate appstreamcli man dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 || fail "cpack: $(cat "$WORK/cpack.log")"
debs=("$WORK"/out/kelvaran_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single kelvaran_*.deb: $(ls "$WORK/out")"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "kelvaran_${version}_$(dpkg --print-architecture).deb" ] || fail "package named $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2\.0-0' || fail "no dependency on SDL found from the binary: $(dpkg-deb -f "$deb" Depends)"

lintian --fail-on error "$deb" >"$WORK/lintian.log" 2>&1 || fail "lintian: $(cat "$WORK/lintian.log")"
grep '^[EW]:' "$WORK/lintian.log" >&2 # warnings are shown, not fatal

root=$WORK/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
desktop-file-validate "$root/usr/share/applications/org.kelvaran.kelvaran.desktop" || fail "desktop entry reported above"
metainfo=$root/usr/share/metainfo/org.kelvaran.kelvaran.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$WORK/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$WORK/appstream.log")"
! grep -q '^[EWIP]:' "$WORK/appstream.log" || fail "appstreamcli reports: $(cat "$WORK/appstream.log")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

page=$root/usr/share/man/man6/kelvaran.6.gz
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$WORK/man.txt" 2>"$WORK/man.warnings" || fail "man -l failed"
[ ! -s "$WORK/man.warnings" ] || fail "man --warnings: $(cat "$WORK/man.warnings")"

game=$root/usr/games/kelvaran
[ "$("$game" --version)" = "kelvaran $version" ] || fail "the packaged game says '$("$game" --version)', not kelvaran $version"
# Every option --help lists is in the man page, and nothing else.
"$game" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | sort >"$WORK/help.options"
sed -n 's/^       \(--[a-z-]*\).*/\1/p' "$WORK/man.txt" | sort >"$WORK/man.options"
[ -s "$WORK/help.options" ] && cmp -s "$WORK/help.options" "$WORK/man.options" ||
    fail "the man page's options differ from --help: $(diff "$WORK/help.options" "$WORK/man.options")"
mkdir "$WORK/shots" && "$BUILD/tools/dev/store_screenshots" "$WORK/shots" || fail "store_screenshots failed"
for shot in "$WORK"/shots/*.png; do
    cmp -s "$shot" "$SOURCE/data/screenshots/$(basename "$shot")" ||
        fail "data/screenshots/$(basename "$shot") is not what the game draws now: run build/release/tools/dev/store_screenshots data/screenshots"
done
echo "ok: $(basename "$deb"): lintian, desktop entry, metainfo, man page, the game runs from the package; screenshots current"
