# Sourced by ./play and ./test. As root, installs the Debian packages that are missing, and only
# those; as anyone else, never calls apt: it names the one command to run and stops.
kelvaran_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them once with:" >&2
        echo "    sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    apt-get update -qq >&2 || return 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

KELVARAN_BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev nlohmann-json3-dev rapidjson-dev libcurl4-openssl-dev)
# What ./test needs besides the build: tests, the sanitizer build, the real-window tests, the package checks.
KELVARAN_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format-14 xvfb xauth openbox
    xdotool xclip x11-apps x11-utils imagemagick desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin dpkg-dev debhelper lintian appstream man-db devscripts)

# kelvaran-server: HTTP (Boost.Beast), compression (brotli, zlib), SQLite, PostgreSQL (and the
# server its tests start), crypto; its bench's load generator and the nginx it compares with;
# systemd-analyze for its unit.
KELVARAN_SERVER_PACKAGES=(libboost1.81-dev libbrotli-dev zlib1g-dev libsqlite3-dev libpqxx-dev libpq-dev libssl-dev postgresql-15 wrk
    nginx-light systemd curl)

# The browser page: Debian's emscripten, and node to serve it; terser minifies the page's scripts,
# esbuild bundles node-pako's zlib modules; the host's compiler and libpng build the icon writer
# that draws the installed page's icons.
KELVARAN_WEB_PACKAGES=(cmake make emscripten nodejs node-pako esbuild terser nlohmann-json3-dev rapidjson-dev g++ libpng-dev)

# npm may come with node from elsewhere; Debian's npm only when there is none.
kelvaran_install_npm() {
    command -v npm >/dev/null || kelvaran_install_missing npm
}
