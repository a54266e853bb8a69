# The Debian package as a packager checks it: the same commit built in two folders gives the same
# bytes; lintian without errors, the binary hardened, the desktop entry, metainfo and man page
# valid, every place that names the version agreeing, then the game run from the package
# extracted into a temporary root; the store screenshots kept in the repo are what the game draws today.
# Usage: test_package.sh BUILD_DIR SOURCE_DIR
set -u
BUILD=$(readlink -f "$1")
SOURCE=$(readlink -f "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# lintian and man keep their scratch files under TMPDIR: inside WORK, they go with it.
export TMPDIR=$WORK
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in cmake cpack git lintian hardening-check desktop-file-validate appstreamcli man dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# The tree as it stands (uncommitted changes too), copied to a folder of its own; git still
# answers for the commit, so both copies carry the same version and time stamps.
copy_tree() {
    mkdir -p "$1"
    git -C "$SOURCE" ls-files -z --cached --others --exclude-standard |
        (cd "$SOURCE" && xargs -0 cp --parents -P -t "$1" 2>/dev/null)
    echo "gitdir: $(git -C "$SOURCE" rev-parse --absolute-git-dir)" >"$1/.git"
}
# A packager's build: only the game and its documents, with a maintainer given, and flags of the
# packager's own that already choose a fortify level. Both builds run beside the other tests, at a
# low priority and a quarter of the cores each, so the real-window tests still get their time.
jobs=${KELVARAN_PACKAGE_JOBS:-$(($(nproc) / 4 > 0 ? $(nproc) / 4 : 1))}
package_in() {
    local tree=$1
    copy_tree "$tree"
    CXXFLAGS="-O2 -D_FORTIFY_SOURCE=3" nice -n 15 cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release \
        -DKELVARAN_TESTS=OFF "-DKELVARAN_MAINTAINER=Kelvaran package test <package-test@kelvaran.test>" >"$tree.log" 2>&1 &&
        nice -n 15 cmake --build "$tree/build" -j"$jobs" >>"$tree.log" 2>&1 &&
        (cd "$tree/build" && nice -n 15 cpack -B "$tree/out") >>"$tree.log" 2>&1 || fail "packaging in $tree: $(tail -20 "$tree.log")"
}
package_in "$WORK/first" &
first=$!
package_in "$WORK/elsewhere/second/tree" &
second=$!
wait $first || exit 1
wait $second || exit 1
debs=("$WORK"/first/out/kelvaran_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single kelvaran_*.deb: $(ls "$WORK/first/out")"
deb=${debs[0]}
other=$WORK/elsewhere/second/tree/out/$(basename "$deb")
cmp -s "$deb" "$other" || fail "two builds of one commit differ: $(cmp "$deb" "$other"; diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other") | head)"

version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "kelvaran_${version}_$(dpkg --print-architecture).deb" ] || fail "package named $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2\.0-0' || fail "no dependency on SDL found from the binary: $(dpkg-deb -f "$deb" Depends)"
! dpkg-deb -f "$deb" | grep -qi 'example\.' || fail "a made-up address in the control file: $(dpkg-deb -f "$deb")"

lintian --fail-on error "$deb" >"$WORK/lintian.log" 2>&1 || fail "lintian: $(cat "$WORK/lintian.log")"
grep '^[EW]:' "$WORK/lintian.log" >&2 # warnings are shown, not fatal

root=$WORK/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
game=$root/usr/games/kelvaran
# Bookworm's own start files carry no control-flow property, so no program here gets one: the
# compiler's landing pads (endbr64) show that -fcf-protection was used all the same.
hardening-check --nocfprotection "$game" >"$WORK/hardening.log" 2>&1 || fail "hardening-check: $(cat "$WORK/hardening.log")"
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    objdump -d "$game" | grep -q endbr64 || fail "the game was built without -fcf-protection"
fi
! grep -rqi 'example\.\(org\|com\|net\)' "$root" || fail "made-up addresses shipped: $(grep -rli 'example\.' "$root")"
grep -q '^Files: src/platform/common/font_cp437.cpp$' "$root/usr/share/doc/kelvaran/copyright" ||
    fail "the copyright file names no licence for the font"
entry=$root/usr/share/applications/org.kelvaran.kelvaran.desktop
desktop-file-validate "$entry" || fail "desktop entry reported above"
grep -qx 'StartupWMClass=kelvaran' "$entry" || fail "the desktop entry does not name the window's class"
metainfo=$root/usr/share/metainfo/org.kelvaran.kelvaran.metainfo.xml
# With the network's checks: whatever URLs the listing names must answer.
appstreamcli validate --pedantic "$metainfo" >"$WORK/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$WORK/appstream.log")"
! grep -q '^[EWIP]:' "$WORK/appstream.log" || fail "appstreamcli reports: $(cat "$WORK/appstream.log")"

# One version everywhere: the package, --version, the Debian changelog, the metainfo's newest
# release, the man page; and CHANGELOG.md's top agrees with src/base/version.h.
release=$(sed -n 's/.*GAME_VERSION = "\([0-9.]*\)".*/\1/p' "$SOURCE/src/base/version.h")
top=$(grep -m1 '^## ' "$SOURCE/CHANGELOG.md")
first_release=$(grep -m1 '^## [0-9]' "$SOURCE/CHANGELOG.md" | sed 's/^## \([0-9.]*\) - .*/\1/')
[ "$first_release" = "$release" ] ||
    fail "CHANGELOG.md's newest release is $first_release but src/base/version.h says $release"
unreleased=$(sed -n '/^## Unreleased$/,/^## [0-9]/p' "$SOURCE/CHANGELOG.md" | grep -c '^- ')
if [ "$top" = "## Unreleased" ] && [ "$unreleased" -gt 0 ]; then
    last=${release##*.}
    next=${release%.*}.$(printf "%0${#last}d" $((10#$last + 1)))
    case $version in "$next~dev"*) ;; *) fail "a build with unreleased changes is $version, not $next~dev..." ;; esac
else
    [ "$version" = "$release" ] || fail "a released build is $version, not $release"
fi
[ "$("$game" --version)" = "kelvaran $version" ] || fail "the packaged game says '$("$game" --version)', not kelvaran $version"
zcat "$root/usr/share/doc/kelvaran/changelog.gz" | head -1 | grep -q "^kelvaran ($version) " ||
    fail "the Debian changelog begins $(zcat "$root/usr/share/doc/kelvaran/changelog.gz" | head -1)"
newest=$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | sed 's/.*"\(.*\)"/\1/')
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, not $version"
page=$root/usr/share/man/man6/kelvaran.6.gz
zcat "$page" | head -1 | grep -q "\"Kelvaran $version\"" || fail "the man page's header says $(zcat "$page" | head -1)"

LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$WORK/man.txt" 2>"$WORK/man.warnings" || fail "man -l failed"
[ ! -s "$WORK/man.warnings" ] || fail "man --warnings: $(cat "$WORK/man.warnings")"
# Every option --help lists is in the man page, and nothing else.
"$game" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | sort >"$WORK/help.options"
sed -n 's/^       \(--[a-z-]*\).*/\1/p' "$WORK/man.txt" | sort >"$WORK/man.options"
[ -s "$WORK/help.options" ] && cmp -s "$WORK/help.options" "$WORK/man.options" ||
    fail "the man page's options differ from --help: $(diff "$WORK/help.options" "$WORK/man.options")"
# The installed game reads no test settings, so the page names none.
! grep -q 'KELVARAN_' "$WORK/man.txt" || fail "the man page names a test setting: $(grep 'KELVARAN_' "$WORK/man.txt")"
mkdir "$WORK/shots" && "$BUILD/tools/dev/store_screenshots" "$WORK/shots" || fail "store_screenshots failed"
for shot in "$WORK"/shots/*.png; do
    cmp -s "$shot" "$SOURCE/data/screenshots/$(basename "$shot")" ||
        fail "data/screenshots/$(basename "$shot") is not what the game draws now: run build/release/tools/dev/store_screenshots data/screenshots"
done
echo "ok: $(basename "$deb"): the same from two folders, lintian, hardening, desktop entry, metainfo, man page, one version, the game runs from the package; screenshots current"
