# Both Debian packages as a distribution builds and checks them: the source package and the two
# binary packages lintian-clean, the page built into the server's package, both programs saying the
# package's version, the game hardened with a valid desktop entry, metainfo and man page, the server
# run from its package serving the page, and its maintainer scripts enabling, starting, restarting,
# stopping and purging the service. With --twice, a second build in another folder, at another time
# zone, locale and umask, must give the same bytes (HACKING.md, Packaging).
# Usage: test_package.sh BUILD_DIR SOURCE_DIR [--twice]
set -u
BUILD=$(readlink -f "$1")
SOURCE=$(readlink -f "$2")
TWICE=${3:-}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-package.XXXXXX")
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$WORK"' EXIT
# lintian and man keep their scratch files under TMPDIR: inside WORK, they go with it.
export TMPDIR=$WORK
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in dpkg-buildpackage dpkg-source dpkg-checkbuilddeps dh lintian hardening-check desktop-file-validate \
    appstreamcli man dpkg-deb systemd-analyze curl; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
(cd "$SOURCE" && dpkg-checkbuilddeps) >"$WORK/builddeps.log" 2>&1 || fail "$(cat "$WORK/builddeps.log")"

# The tree as it stands (uncommitted changes too), without git: what a source package holds.
copy_tree() {
    mkdir -p "$1"
    git -C "$SOURCE" ls-files -z --cached --others --exclude-standard |
        (cd "$SOURCE" && xargs -0 cp --parents -P -t "$1" 2>/dev/null)
}
# A distribution's build, at a low priority beside the other tests; the .debs land beside the tree.
jobs=${KELVARAN_PACKAGE_JOBS:-$(nproc)}
build_in() {
    local tree=$1
    copy_tree "$tree"
    (cd "$tree" && nice -n 15 dpkg-buildpackage -us -uc -b -j"$jobs") >"$tree.log" 2>&1 ||
        fail "dpkg-buildpackage in $tree: $(tail -30 "$tree.log")"
}

# The version: debian/changelog's, which the release process keeps to CHANGELOG.md and version.h.
release=$(sed -n 's/.*GAME_VERSION = "\([0-9.]*\)".*/\1/p' "$SOURCE/src/base/version.h")
first_release=$(grep -m1 '^## [0-9]' "$SOURCE/CHANGELOG.md" | sed 's/^## \([0-9.]*\) - .*/\1/')
[ "$first_release" = "$release" ] ||
    fail "CHANGELOG.md's newest release is $first_release but src/base/version.h says $release"
version=$(cd "$SOURCE" && dpkg-parsechangelog -S Version)
unreleased=$(sed -n '/^## Unreleased$/,/^## [0-9]/p' "$SOURCE/CHANGELOG.md" | grep -c '^- ')
if [ "$unreleased" -gt 0 ]; then
    last=${release##*.}
    next=${release%.*}.$(printf "%0${#last}d" $((10#$last + 1)))
    [ "$version" = "$next~dev" ] ||
        fail "CHANGELOG.md has unreleased changes, so debian/changelog's top entry must be $next~dev, not $version"
else
    [ "$version" = "$release" ] || fail "debian/changelog's top entry is $version, not the release $release"
fi

copy_tree "$WORK/source/kelvaran"
(cd "$WORK/source/kelvaran" && dpkg-source -b .) >"$WORK/source.log" 2>&1 || fail "dpkg-source: $(cat "$WORK/source.log")"
lintian --pedantic --display-info --fail-on error,warning "$WORK"/source/*.dsc >"$WORK/lintian-source.log" 2>&1 ||
    fail "lintian on the source package: $(cat "$WORK/lintian-source.log")"

build_in "$WORK/first/kelvaran"
arch=$(dpkg --print-architecture)
deb=$WORK/first/kelvaran_${version}_$arch.deb
server_deb=$WORK/first/kelvaran-server_${version}_$arch.deb
[ -f "$deb" ] && [ -f "$server_deb" ] || fail "no kelvaran and kelvaran-server $version: $(ls "$WORK/first")"
lintian --pedantic --display-info --fail-on error,warning "$WORK"/first/*.changes >"$WORK/lintian.log" 2>&1 ||
    fail "lintian on the binary packages: $(cat "$WORK/lintian.log")"
cat "$WORK/lintian-source.log" "$WORK/lintian.log" # the info and pedantic tags left, for the log

if [ "$TWICE" = --twice ]; then
    (umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build_in "$WORK/elsewhere/second/kelvaran") || exit 1
    for made in "$WORK"/first/*.deb; do
        other=$WORK/elsewhere/second/$(basename "$made")
        cmp -s "$made" "$other" || fail "two builds of one tree differ: $(basename "$made"):
$(diff <(dpkg-deb -c "$made") <(dpkg-deb -c "$other") | head)"
    done
    echo "the same bytes from two builds: $(cd "$WORK/first" && echo *.deb)"
fi

dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2\.0-0' || fail "no dependency on SDL found from the binary: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$server_deb" Depends | grep -q 'libsqlite3' || fail "no dependency on SQLite: $(dpkg-deb -f "$server_deb" Depends)"
root=$WORK/root
dpkg-deb -x "$deb" "$root" && dpkg-deb -x "$server_deb" "$root" || fail "dpkg-deb -x failed"
game=$root/usr/games/kelvaran
server_program=$root/usr/bin/kelvaran-server
[ "$("$game" --version)" = "kelvaran $version" ] || fail "the packaged game says '$("$game" --version)', not kelvaran $version"
[ "$("$server_program" --version)" = "kelvaran-server $version" ] ||
    fail "the packaged server says '$("$server_program" --version)', not kelvaran-server $version"
# Bookworm's own start files carry no control-flow property, so no program here gets one: the
# compiler's landing pads (endbr64) show that -fcf-protection was used all the same.
for program in "$game" "$server_program"; do
    hardening-check --nocfprotection "$program" >"$WORK/hardening.log" 2>&1 || fail "hardening-check: $(cat "$WORK/hardening.log")"
    if [ "$arch" = amd64 ]; then
        objdump -d "$program" | grep -q endbr64 || fail "$program was built without -fcf-protection"
    fi
done
! grep -rqi 'example\.\(org\|com\|net\)' "$root" || fail "made-up addresses shipped: $(grep -rli 'example\.' "$root")"
for copyright in usr/share/doc/kelvaran/copyright usr/share/doc/kelvaran-server/copyright \
    usr/share/kelvaran-server/web/copyright.txt; do
    for piece in 'Files: src/platform/common/font_cp437.cpp' 'pako' 'emscripten' 'License: Zlib'; do
        grep -q "$piece" "$root/$copyright" || fail "$copyright does not name $piece"
    done
done

entry=$root/usr/share/applications/org.kelvaran.kelvaran.desktop
desktop-file-validate "$entry" || fail "desktop entry reported above"
grep -qx 'StartupWMClass=kelvaran' "$entry" || fail "the desktop entry does not name the window's class"
metainfo=$root/usr/share/metainfo/org.kelvaran.kelvaran.metainfo.xml
# With the network's checks: whatever URLs the listing names must answer.
appstreamcli validate --pedantic "$metainfo" >"$WORK/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$WORK/appstream.log")"
! grep -q '^[EWIP]:' "$WORK/appstream.log" || fail "appstreamcli reports: $(cat "$WORK/appstream.log")"
newest=$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | sed 's/.*"\(.*\)"/\1/')
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, not $version"
zcat "$root/usr/share/doc/kelvaran/changelog.gz" | head -1 | grep -q "^kelvaran ($version) " ||
    fail "the Debian changelog begins $(zcat "$root/usr/share/doc/kelvaran/changelog.gz" | head -1)"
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

# The server as its unit runs it, from the package: its sandbox, the page at /, the API.
unit=$root/lib/systemd/system/kelvaran-server.service
exposure=$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze gave no exposure"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure is $exposure, over 2.0"
web=$(sed -n 's|^ExecStart=.* --web \([^ ]*\).*|\1|p' "$unit")
[ -f "$root$web/index.html" ] && [ -f "$root$web/kelvaran.wasm" ] && [ -f "$root$web/pako.js" ] ||
    fail "the unit serves $web, which the package does not fill"
"$server_program" --listen 127.0.0.1:0 --data "$WORK/data" --web "$root$web" >"$WORK/out" 2>"$WORK/err" &
server=$!
for _ in $(seq 100); do grep -q listening "$WORK/out" && break; sleep 0.1; done
port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/out")
[ -n "$port" ] || fail "the packaged server did not start: $(cat "$WORK/err")"
curl -sf --noproxy '*' "http://127.0.0.1:$port/" | grep -q 'kelvaran.js' || fail "the packaged server serves no page at /"
curl -sf --noproxy '*' "http://127.0.0.1:$port/api/daily" | grep -q '"closes"' || fail "no /api/daily from the packaged server"
[ "$(stat -c %a "$WORK/data/secret")" = 600 ] || fail "the secret is not mode 0600"
kill "$server" && wait "$server" 2>/dev/null
server=

# The maintainer scripts, run against stand-ins for systemd's helpers that log what they are asked,
# and a systemd that seems to be running: install enables and starts, upgrade restarts, removal stops,
# purge forgets the unit and deletes the state folder under DPKG_ROOT.
control=$WORK/control
dpkg-deb -e "$server_deb" "$control" || fail "dpkg-deb -e failed"
mkdir -p "$WORK/helpers" "$WORK/run-systemd"
for helper in deb-systemd-helper deb-systemd-invoke systemctl; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$helper" "$WORK/asked" >"$WORK/helpers/$helper"
    chmod +x "$WORK/helpers/$helper"
done
run_script() {
    local script=$1
    shift
    rm -f "$WORK/asked"
    sed "s|/run/systemd/system|$WORK/run-systemd|g" "$control/$script" >"$WORK/$script"
    # postrm deletes the state under DPKG_ROOT: the test's own folder, never this machine's.
    local root=
    [ "$script" = postrm ] && root=$WORK/target
    PATH=$WORK/helpers:$PATH DPKG_ROOT=$root sh -e "$WORK/$script" "$@" || fail "$script $* failed"
    touch "$WORK/asked"
}
asked() { grep -qx "$1" "$WORK/asked" || fail "$2: the scripts asked only: $(cat "$WORK/asked")"; }
run_script postinst configure
asked "deb-systemd-helper enable kelvaran-server.service" "installing does not enable the unit"
asked "deb-systemd-invoke start kelvaran-server.service" "installing does not start the service"
run_script postinst configure 1.02
asked "deb-systemd-invoke restart kelvaran-server.service" "upgrading does not restart the service"
run_script prerm remove
asked "deb-systemd-invoke stop kelvaran-server.service" "removing does not stop the service"
state=$WORK/target/var/lib/private/kelvaran-server
mkdir -p "$state" && echo secret >"$state/secret" && ln -s private/kelvaran-server "$WORK/target/var/lib/kelvaran-server"
run_script postrm remove
[ -f "$state/secret" ] || fail "removing (not purging) deleted the server's state"
run_script postrm purge
asked "deb-systemd-helper purge kelvaran-server.service" "purging does not forget the unit"
[ -z "$(ls -A "$WORK/target/var/lib/private")" ] && [ ! -L "$WORK/target/var/lib/kelvaran-server" ] ||
    fail "purging left the server's state: $(find "$WORK/target/var/lib")"

echo "ok: $(cd "$WORK/first" && echo kelvaran*_"$arch".deb): lintian clean as source and binaries," \
    "one version, hardening, desktop entry, metainfo, man page, screenshots current, the server and" \
    "its page from the package, its unit's sandbox at $exposure and its maintainer scripts"
