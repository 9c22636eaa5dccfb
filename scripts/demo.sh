#!/usr/bin/env bash
# Installs what is missing, builds pixsav and shows the demo: the saver in
# a window of its own when there is a display, otherwise a headless run that
# writes every slide and a contact sheet of one picture through the nine
# effects. The demo keeps its own optimised build in build-release/, beside
# the tests' build in build/, so either script can run first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${PIXSAV_DEMO_BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIXSAV_BUILD_TESTS=OFF -DPIXSAV_BUILD_BENCH=OFF \
    ${PIXSAV_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)" --target pixsav pixsav-render pixsav-fx pixsav-settings

if [ -n "${DISPLAY:-}" ] && [ -z "${PIXSAV_HEADLESS:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Showing the demo in a window (close it or press Escape to stop)." >&2
    exec "$build/saver/main/pixsav" --demo
fi

out=${PIXSAV_DEMO_OUT:-out/demo}
rm -rf "$out"
mkdir -p "$out"
echo "No display: rendering the demo show headless into $out" >&2
"$build/tools/render/pixsav-render" --demo --size 640x480 --ticks 18 --out "$out" \
    --contact-sheet "$out/contact-sheet.png"
echo "Wrote $out/tick-*.bmp (every slide), $out/show.txt and $out/contact-sheet.png" >&2
