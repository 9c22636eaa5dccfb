#!/usr/bin/env bash
# Installs the Debian packages pixsav builds, tests and runs with, when any
# is missing, and any further packages named as arguments. Uses sudo when
# not run as root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxtst-dev libzstd-dev
    libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont
    libvips-dev libheif1 libvips-tools time
    libgtk-3-dev libgtk-layer-shell-dev libwayland-dev
    xvfb xauth x11-utils
    at-spi2-core python3-pyatspi dbus-daemon
    sway grim wtype phoc weston
    groff-base libxml2-utils desktop-file-utils
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
