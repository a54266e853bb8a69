# The kelvaran-server package as a packager checks it: lintian without errors or warnings, the
# unit's sandboxing at an exposure of 2.0 or less, and the server run from the extracted package.
# Usage: test_server_package.sh BUILD_DIR SOURCE_DIR
set -u
BUILD=$(readlink -f "$1")
SOURCE=$(readlink -f "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-server-package.XXXXXX")
# lintian keeps its scratch files under TMPDIR: inside WORK, they go with it.
export TMPDIR=$WORK
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
deb=$(bash "$SOURCE/data/server/make_package.sh" "$BUILD" "$SOURCE" "$WORK" \
    "Kelvaran package test <package-test@kelvaran.test>") || fail "the package was not made"
lintian --fail-on error,warning "$deb" >"$WORK/lintian.log" 2>&1 || fail "lintian: $(cat "$WORK/lintian.log")"
dpkg-deb -f "$deb" Depends | grep -q 'libsqlite3' || fail "no dependency on SQLite: $(dpkg-deb -f "$deb" Depends)"

exposure=$(systemd-analyze security --offline=true "$SOURCE/data/server/kelvaran-server.service" 2>&1 |
    sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze gave no exposure"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure is $exposure, over 2.0"
echo "unit exposure: $exposure"

root=$WORK/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
"$root/usr/bin/kelvaran-server" --version | grep -q '^kelvaran-server [0-9]' || fail "--version"
"$root/usr/bin/kelvaran-server" --listen 127.0.0.1:0 --data "$WORK/data" >"$WORK/out" 2>"$WORK/err" &
server=$!
for _ in $(seq 100); do grep -q listening "$WORK/out" && break; sleep 0.1; done
port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/out")
[ -n "$port" ] || fail "the packaged server did not start: $(cat "$WORK/err")"
curl -sf --noproxy '*' "http://127.0.0.1:$port/api/daily" | grep -q '"closes"' || fail "no /api/daily from the packaged server"
[ "$(stat -c %a "$WORK/data/secret")" = 600 ] || fail "the secret is not mode 0600"
echo "package checks passed: $(basename "$deb")"
