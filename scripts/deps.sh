#!/usr/bin/env bash
# The Debian packages pixsav builds, tests and runs with: the one list, from
# which debian/control's Build-Depends are written.
#
#   scripts/deps.sh [PACKAGE...]      installs every package below that is
#                                     missing, and any further PACKAGEs
#                                     (through sudo when not run as root)
#   scripts/deps.sh --build-depends   prints debian/control's Build-Depends
#   scripts/deps.sh --check-control [FILE]
#                                     fails when FILE (debian/control) does
#                                     not hold exactly those Build-Depends
set -euo pipefail

# What the package build needs (Build-Depends).
build=(
    cmake pkg-config
    libfreetype-dev libfontconfig-dev libpng-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libzstd-dev
    libsdl2-dev libsdl2-mixer-dev
    libvips-dev
    libgtk-3-dev libgtk-layer-shell-dev libwayland-dev
)
# What its tests need on top (Build-Depends <!nocheck>): GoogleTest, the
# caption font, a private X server with its test extension, and the checkers of the installed files.
check=(
    libgtest-dev libgmock-dev
    fonts-dejavu-core
    libxtst-dev xvfb xauth x11-utils
    groff-base libxml2-utils desktop-file-utils
)
# Only for working on the tree: the compiler, the benchmarks, the photo
# formats and timings they use, the MIDI soundfont, the Wayland tests'
# compositors (sway, phoc, weston) and tools, and the accessibility bus and
# reader of the dialog's screen-reader test (those tests skip without them).
develop=(
    build-essential
    libbenchmark-dev libheif1 libvips-tools time
    timgm6mb-soundfont
    sway grim wtype phoc weston
    at-spi2-core python3-pyatspi dbus-daemon
)

# "a, b <!nocheck>, ..." as debian/control writes the field, one a line.
build_depends() {
    local p lines=(" debhelper-compat (= 13)")
    for p in "${build[@]}"; do
        lines+=(" $p")
    done
    for p in "${check[@]}"; do
        lines+=(" $p <!nocheck>")
    done
    local n=${#lines[@]} i
    for ((i = 0; i < n; ++i)); do
        if ((i + 1 < n)); then
            echo "${lines[i]},"
        else
            echo "${lines[i]}"
        fi
    done
}

case "${1:-}" in
--build-depends)
    echo "Build-Depends:"
    build_depends
    exit 0
    ;;
--check-control)
    control=${2:-$(dirname "$0")/../debian/control}
    # The field as written: its first line and the indented lines after it.
    have=$(awk '/^Build-Depends:/ { on = 1; print; next } on && /^ / { print; next } { on = 0 }' "$control")
    want=$({
        echo "Build-Depends:"
        build_depends
    })
    if [ "$have" != "$want" ]; then
        echo "$control: Build-Depends differ from scripts/deps.sh's list (< control, > deps.sh):" >&2
        diff <(echo "$have") <(echo "$want") >&2 || true
        echo "write them with: bash scripts/deps.sh --build-depends" >&2
        exit 1
    fi
    exit 0
    ;;
esac

packages=("${build[@]}" "${check[@]}" "${develop[@]}" "$@")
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
