#!/usr/bin/env bash
# The Debian package as Debian builds it, from a clean checkout of the
# committed tree (HEAD): dpkg-buildpackage with the distribution's flags,
# then
#  - lintian, failing on any error or warning, on the .deb and the .changes;
#  - hardening-check on every installed program (PIE, stack protector,
#    fortify, RELRO, BIND_NOW);
#  - the files and the dependencies: what `cmake --install` puts under /usr,
#    the package of every library a program loads, the caption font;
#  - the autopkgtest commands (debian/tests) on the unpacked package, each
#    program's --version against the package's version, and apt's check
#    that the package installs.
# The suite itself is not run again (DEB_BUILD_OPTIONS=nocheck): CI has run
# it already. Usage: scripts/package.sh [OUT-FOLDER] (default out/package).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
bash scripts/deps.sh debhelper lintian devscripts git man-db

step() { echo "package: $*" >&2; }
fail() {
    echo "package: FAILED: $*" >&2
    exit 1
}

out=$(realpath -m "${1:-out/package}")
work=$(mktemp -d /tmp/pixsav-package.XXXXXX)
cleanup() {
    local status=$?
    if [ "$status" -eq 0 ]; then
        rm -rf "$work"
    else
        step "the build and its log kept in $work"
    fi
}
trap cleanup EXIT

step "building the package from a clean checkout of $(git rev-parse --short HEAD)"
git clone --quiet --no-hardlinks . "$work/pixsav"
(cd "$work/pixsav" && dpkg-checkbuilddeps)
(cd "$work/pixsav" &&
    DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
    fail "dpkg-buildpackage failed: $(tail -20 "$work/build.log")"
# The distribution's flags stand: no compile line of the build changes the
# optimisation level or undoes the fortification.
if grep -E -- ' -(O[013s]|Ofast|U_FORTIFY_SOURCE|D_FORTIFY_SOURCE=[01])( |$)' "$work/build.log" >"$work/flags.txt"; then
    fail "the build overrides the distribution's flags: $(head -3 "$work/flags.txt")"
fi
grep -q -- ' -O2 .*-D_FORTIFY_SOURCE=2' "$work/build.log" || fail "the build log shows no compile line with the distribution's flags"
version=$(cd "$work/pixsav" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=$work/pixsav_${version}_${arch}.deb
changes=$work/pixsav_${version}_${arch}.changes
[ -f "$deb" ] && [ -f "$changes" ] || fail "no $deb and $changes"

step "lintian"
# Everything lintian reports is on stdout; stderr has only its own troubles
# (and, run as root, that it is).
lintian --fail-on error,warning --info "$changes" "$deb" 2>"$work/lintian.err" | tee "$work/lintian.txt" ||
    fail "lintian reports errors or warnings (above): $(cat "$work/lintian.err")"

root=$work/root
dpkg-deb -x "$deb" "$root"
step "hardening-check"
# Control-flow protection is not among Debian 12's default flags.
hardening-check --nocfprotection "$root"/usr/bin/* || fail "a program lacks a hardening feature (above)"

step "the package's files and dependencies"
# What cmake --install puts under /usr (the layout scripts/e2e.sh checks),
# and the package's own documents.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=(
    usr/libexec/xscreensaver/pixsav
    usr/share/xscreensaver/config/pixsav.xml
    usr/share/applications/pixsav.desktop
    usr/share/man/man6/pixsav.6.gz
    "usr/lib/$multiarch/pixsav/pixsav-sound.so"
    usr/share/doc/pixsav/copyright usr/share/doc/pixsav/changelog.gz usr/share/doc/pixsav/README.md.gz
)
for program in "$work"/pixsav/docs/man/*.[1-9]; do
    name=$(basename "$program")
    expected+=("usr/bin/${name%.*}" "usr/share/man/man${name##*.}/$name.gz")
done
for picture in "$work"/pixsav/resources/demo-*.bmp; do
    expected+=("usr/share/pixsav/$(basename "$picture")")
done
packaged=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort -u)
if [ "$packaged" != "$wanted" ]; then
    diff <(echo "$wanted") <(echo "$packaged") >&2 || true
    fail "the package's files differ from the installed layout (< expected, > packaged)"
fi
[ "$(readlink -f "$root/usr/libexec/xscreensaver/pixsav")" = "$(readlink -f "$root/usr/bin/pixsav")" ] ||
    fail "/usr/libexec/xscreensaver/pixsav does not lead to /usr/bin/pixsav"
desktop-file-validate "$root/usr/share/applications/pixsav.desktop" || fail "the desktop entry is not valid (above)"
xmllint --noout "$root/usr/share/xscreensaver/config/pixsav.xml" || fail "the XScreenSaver description is not XML"
for page in "$root"/usr/share/man/man*/*.gz; do
    warnings=$(zcat "$page" | MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null) || fail "${page#"$root"} does not render"
    [ -z "$warnings" ] || fail "${page#"$root"}: $warnings"
done
depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ +//; s/[ (].*//' | sort -u)
depends_on() { grep -qFx -- "$1" <<<"$depends_names"; }
module=$root/usr/lib/$multiarch/pixsav/pixsav-sound.so
for program in "$root"/usr/bin/* "$module"; do
    for lib in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
        path=$(ldd "$program" | awk -v lib="$lib" '$1 == lib { print $3 }')
        [ -n "$path" ] || fail "${program##*/} needs $lib, which is not found"
        owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true)
        owner=${owner%%:*}
        [ -n "$owner" ] || fail "no Debian package holds $path"
        depends_on "$owner" || fail "${program##*/} loads $lib from $owner, not in Depends: $depends"
    done
done
depends_on fonts-dejavu-core || fail "the caption font is not in Depends: $depends"

step "the autopkgtest commands on the unpacked package"
for program in "$root"/usr/bin/*; do
    said=$("$program" --version)
    [ "$said" = "${program##*/} $version" ] || fail "${program##*/} --version says '$said', the package is $version"
done
mkdir -p "$work/autopkgtest"
for test in $(sed -n 's/^Tests: *//p' "$work/pixsav/debian/tests/control"); do
    PATH=$root/usr/bin:$PATH PIXSAV_TEST_ROOT=$root AUTOPKGTEST_TMP=$work/autopkgtest \
        sh "$work/pixsav/debian/tests/$test" || fail "debian/tests/$test failed"
done
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || fail "apt cannot install the package: $(tail -3 "$work/apt.log")"

mkdir -p "$out"
cp "$deb" "$changes" "$work/lintian.txt" "$out/"
step "passed in $(($(date +%s) - started)) s; the package in $out"
