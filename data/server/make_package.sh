# Builds the kelvaran-server Debian package from a built tree, beside the game's own package.
# Version, maintainer and homepage are the game package's, as the build configured them; MAINTAINER
# given here overrides the build's.
# Usage: make_package.sh BUILD_DIR SOURCE_DIR OUT_DIR [MAINTAINER]; prints the .deb's path.
set -euo pipefail
BUILD=$(readlink -f "$1")
SOURCE=$(readlink -f "$2")
OUT=$(readlink -f "$3")
cpack_value() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$BUILD/CPackConfig.cmake"; }
VERSION=$(cpack_value CPACK_PACKAGE_VERSION)
MAINTAINER=${4:-$(cpack_value CPACK_PACKAGE_CONTACT)}
HOMEPAGE=$(cpack_value CPACK_DEBIAN_PACKAGE_HOMEPAGE)
ARCH=$(dpkg --print-architecture)
STAGE=$(mktemp -d "${TMPDIR:-/tmp}/kelvaran-server-deb.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
root=$STAGE/root
install -d -m 0755 "$root/DEBIAN" "$root/usr/bin" "$root/lib/systemd/system" "$root/usr/share/man/man1" \
    "$root/usr/share/doc/kelvaran-server" "$root/usr/share/kelvaran-server/web"
install -m 0755 "$BUILD/kelvaran-server" "$root/usr/bin/kelvaran-server"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/kelvaran-server"
install -m 0644 "$SOURCE/data/server/kelvaran-server.service" "$root/lib/systemd/system/"
gzip -9n <"$SOURCE/data/server/kelvaran-server.1" >"$root/usr/share/man/man1/kelvaran-server.1.gz"
install -m 0644 "$BUILD/data/copyright" "$root/usr/share/doc/kelvaran-server/copyright"
# The game's Debian changelog, made for this package and its maintainer.
# Dated as the game's own, which the build made from the same commit.
built_on=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$BUILD/data/changelog" | head -n 1)" +%F)
"$BUILD/tools/generators/make_release_notes" --debian "$SOURCE/CHANGELOG.md" "$VERSION" "$built_on" "$MAINTAINER" \
    "$STAGE/changelog" >/dev/null
sed '1s/^kelvaran /kelvaran-server /' "$STAGE/changelog" | gzip -9n >"$root/usr/share/doc/kelvaran-server/changelog.gz"
# The page goes in when it has been built (cmake --preset web); the service serves it from there.
if [ -f "$SOURCE/build/web/index.html" ]; then
    cp -r "$SOURCE/build/web/." "$root/usr/share/kelvaran-server/web/"
else
    rmdir "$root/usr/share/kelvaran-server/web" "$root/usr/share/kelvaran-server"
fi
find "$root/usr/share" -type f -exec chmod 0644 {} +
find "$root/usr/share" -type d -exec chmod 0755 {} +
chmod 0644 "$root/usr/share/man/man1/kelvaran-server.1.gz" "$root/usr/share/doc/kelvaran-server/changelog.gz"
mkdir -p "$STAGE/debian"
printf 'Source: kelvaran\n\nPackage: kelvaran-server\nArchitecture: any\n' >"$STAGE/debian/control"
depends=$(cd "$STAGE" && dpkg-shlibdeps -O "root/usr/bin/kelvaran-server" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: kelvaran-server
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $size
Depends: $depends
Suggests: postgresql
Section: net
Priority: optional
${HOMEPAGE:+Homepage: $HOMEPAGE
}Description: daily maze and leaderboard server for Kelvaran
 Serves the Kelvaran page, a JSON API for the daily maze that every player
 shares, and its leaderboards as plain HTML pages. Every uploaded run is
 replayed by the server under CPU, memory and time limits and ranked only on
 what the replay shows. Keeps its data in SQLite or PostgreSQL, and comes with
 a sandboxed systemd unit.
CONTROL
(cd "$root" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
deb="$OUT/kelvaran-server_${VERSION}_${ARCH}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
