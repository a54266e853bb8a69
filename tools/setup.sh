# Sourced by ./play and ./test: installs the Debian packages that are missing, and only those.
kelvaran_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}" >&2
    $sudo apt-get update -qq >&2 || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

KELVARAN_BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev)
# The browser page: Debian's emscripten, and node to serve it.
KELVARAN_WEB_PACKAGES=(cmake make emscripten nodejs)

# npm may come with node from elsewhere; Debian's npm only when there is none.
kelvaran_install_npm() {
    command -v npm >/dev/null || kelvaran_install_missing npm
}
