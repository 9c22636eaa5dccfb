#!/usr/bin/env bash
# End to end, as a person installs and uses pixsav:
#  1. builds it, installs it into a temporary prefix and checks what went
#     where (scripts/package.sh checks the Debian package);
#  2. on a private Xvfb with two screens, Debian's XScreenSaver daemon, run
#     as an unprivileged user (it refuses root), blanks both screens with
#     the installed pixsav --root: each screen must show a slide, and each
#     saver must end by itself soon after the daemon's SIGTERM;
#  3. runs pixsav in a plain window as xscreensaver-settings' preview does
#     (--root --window-id ID): a slide, then a clean end on SIGTERM, and a
#     clean end when the window goes.
# Waits are for conditions, each with a time limit; only the processes this
# script starts are ended, by their ids. Screenshots land in out/e2e/.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022 # the unprivileged user reads what is installed here
started=$(date +%s)
bash scripts/deps.sh xscreensaver xscreensaver-data imagemagick

step() { echo "e2e: $*" >&2; }
fail() {
    echo "e2e: FAILED: $*" >&2
    exit 1
}
# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false at the limit.
wait_until() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
millis() { echo $(($(date +%s%N) / 1000000)); }
# A process has ended once it is gone or a zombie its parent has not reaped.
has_ended() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}
file_has() { grep -q -- "$2" "$1" 2>/dev/null; }
count_in() { grep -c -- "$2" "$1" 2>/dev/null || true; }

build=${PIXSAV_BUILD_DIR:-build}
out=${PIXSAV_E2E_OUT:-out/e2e}
cmake -S . -B "$build" -DPIXSAV_WERROR=ON ${PIXSAV_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -rf "$out"
mkdir -p "$out"

work=$(mktemp -d /tmp/pixsav-e2e.XXXXXX)
chmod 755 "$work"
pids=() # started here; ended by id on the way out
cleanup() {
    local status=$?
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -eq 0 ]; then
        rm -rf "$work"
    else
        step "logs and files kept in $work"
    fi
}
trap cleanup EXIT
# reap PID: waits for a process started here and forgets it; its status.
reap() {
    local status=0 pid kept=()
    wait "$1" || status=$?
    for pid in "${pids[@]}"; do
        [ "$pid" = "$1" ] || kept+=("$pid")
    done
    pids=("${kept[@]}")
    return "$status"
}

# --- 1. The installed layout -------------------------------------------------
prefix=$work/prefix
step "installing into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

expected=(
    libexec/xscreensaver/pixsav
    share/xscreensaver/config/pixsav.xml
    share/applications/pixsav.desktop
    share/man/man6/pixsav.6.gz
)
[ -x "$prefix/bin/pixsav" ] || fail "no bin/pixsav"
for program in "$prefix"/bin/*; do
    name=${program##*/}
    [ -x "$program" ] || fail "bin/$name is not executable"
    "$program" --help >/dev/null || fail "bin/$name --help fails"
    expected+=("bin/$name")
    # Every program has its manual page: the saver in section 6, tools in 1.
    [ "$name" = pixsav ] || expected+=("share/man/man1/$name.1.gz")
done
# The sound module the saver loads when something plays.
modules=("$prefix"/lib*/pixsav/pixsav-sound.so "$prefix"/lib/*/pixsav/pixsav-sound.so)
module=
for m in "${modules[@]}"; do
    [ -f "$m" ] && module=$m
done
[ -n "$module" ] || fail "no pixsav/pixsav-sound.so in the library folder"
expected+=("${module#"$prefix"/}")
demos=("$prefix"/share/pixsav/demo-*.bmp)
[ -f "${demos[0]}" ] || fail "no demo pictures in share/pixsav"
for demo in "${demos[@]}"; do
    expected+=("${demo#"$prefix"/}")
done
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$installed" != "$wanted" ]; then
    diff <(echo "$wanted") <(echo "$installed") >&2 || true
    fail "the installed files differ from the layout above (< expected, > installed)"
fi
[ "$(readlink -f "$prefix/libexec/xscreensaver/pixsav")" = "$(readlink -f "$prefix/bin/pixsav")" ] ||
    fail "libexec/xscreensaver/pixsav does not lead to bin/pixsav"
for page in "$prefix"/share/man/man*/*.gz; do
    zcat "$page" | groff -man -ww -z 2>"$work/groff.txt" || fail "${page#"$prefix"/} does not render"
    [ ! -s "$work/groff.txt" ] || fail "${page#"$prefix"/}: $(cat "$work/groff.txt")"
done
xmllint --noout "$prefix/share/xscreensaver/config/pixsav.xml"
desktop-file-validate "$prefix/share/applications/pixsav.desktop"

# --- The X server, the user and their settings ---------------------------
if [ "$(id -u)" -eq 0 ]; then
    user=pixsav-e2e
    if ! id "$user" >/dev/null 2>&1; then
        step "creating the unprivileged user $user"
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    fi
    as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --)
else
    user=$(id -un)
    as_user=()
fi

# The server's cookie is known before its display number, so the server
# reads it from a placeholder entry; the clients get one for the number.
auth=$work/xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$auth"
xauth -q -f "$auth" add :0 . "$cookie"
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -auth "$auth" -nolisten tcp -noreset -dpi 96 \
    -screen 0 1024x768x24 -screen 1 640x480x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec {display_fd}>&-
wait_until 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=:$(head -1 "$work/display")
xauth -q -f "$auth" add "$display" . "$cookie"
chown "$user" "$auth"
export DISPLAY=$display XAUTHORITY=$auth
step "Xvfb on $display, running the saver as $user"

home=$work/home
mkdir -p "$home"
chown "$user" "$home"
# The user's command line prefix. Background starts spell it out, not through
# a function, so that $! is the started program's own id (every step execs).
as_user+=(env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" XAUTHORITY="$auth"
    PIXSAV_TEST_TRACE=1)
run_user() { "${as_user[@]}" "$@"; }
# The demo pictures, a slide every 1.5 s, each drawn at once.
run_user "$prefix/bin/pixsav-settings" add-image "${demos[@]}" >/dev/null
run_user "$prefix/bin/pixsav-settings" set speed 100 >/dev/null
run_user "$prefix/bin/pixsav-settings" set transitions off >/dev/null

# check_slide PNG: the caption in white on the black band along the bottom,
# and a picture of many colours in the middle.
check_slide() {
    local band colours
    band=$(convert "$1" -gravity south -crop 100%x4%+0+0 +repage -colorspace gray \
        -format '%[fx:maxima] %[fx:mean]' info:) || return 1
    colours=$(convert "$1" -gravity center -crop 40%x40%+0+0 +repage -format '%k %[fx:standard_deviation]' info:) ||
        return 1
    awk -v band="$band" -v colours="$colours" 'BEGIN {
        split(band, b, " "); split(colours, c, " ");
        exit !(b[1] > 0.9 && b[2] < 0.2 && c[1] > 500 && c[2] > 0.05) }'
}
# shoot_until_slide SOURCE-OPTIONS... PNG: screenshots until one shows a slide.
shoot_until_slide() {
    local png=${*: -1}
    import "${@:1:$#-1}" "$png" 2>>"$work/import.log" && check_slide "$png"
}

# --- 2. XScreenSaver blanks both screens with pixsav --root -----------------
cat >"$home/.xscreensaver" <<EOF
mode:		one
selected:	0
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
timeout:	1:00:00
cycle:		0
programs:	\\
	"Pixwell Screen Saver"  $prefix/bin/pixsav --root  \\n\\

EOF
chown "$user" "$home/.xscreensaver"
log=$work/xscreensaver.log
"${as_user[@]}" xscreensaver -no-splash -verbose >"$log" 2>&1 &
daemon=$!
pids+=($daemon)
wait_until 20 run_user xscreensaver-command -time >/dev/null 2>&1 ||
    fail "the XScreenSaver daemon did not come up: $(tail -5 "$log")"
t0=$(millis)
run_user xscreensaver-command -select 1 >/dev/null
forked() { [ "$(count_in "$log" "forked \"$prefix/bin/pixsav --root\" in pid")" -ge 2 ]; }
wait_until 20 forked || fail "XScreenSaver did not start pixsav on both screens: $(tail -5 "$log")"
mapfile -t savers < <(sed -n "s|.*forked \"$prefix/bin/pixsav --root\" in pid \([0-9]*\).*|\1|p" "$log")
drawn() { [ "$(count_in "$log" 'pixsav-trace: slide drawn')" -ge 2 ]; }
wait_until 20 drawn || fail "no slide on the screens: $(tail -5 "$log")"
step "first slides $(($(millis) - t0)) ms after -select 1 (pids ${savers[*]})"
for screen in 0 1; do
    wait_until 20 shoot_until_slide -display "$display.$screen" -window root "$out/screen-$screen.png" ||
        fail "screen $screen shows no slide (see $out/screen-$screen.png)"
done
step "both screens show a slide"

# Selecting the mode again makes the daemon kill both savers and start new
# ones: each old one ends by its SIGTERM, which the daemon takes as a display
# mode's normal end (it logs any other end as "exited abnormally").
run_user xscreensaver-command -select 1 >/dev/null
reforked() { [ "$(count_in "$log" "forked \"$prefix/bin/pixsav --root\" in pid")" -ge 4 ]; }
wait_until 20 reforked || fail "XScreenSaver did not start pixsav again: $(tail -5 "$log")"
for pid in "${savers[@]}"; do
    wait_until 5 has_ended "$pid" || fail "pixsav $pid still runs 5 s after the daemon restarted the mode"
done
normal_ends() { [ "$(count_in "$log" 'pixsav) exited normally with SIGTERM')" -ge 2 ]; }
wait_until 5 normal_ends || fail "the daemon did not see both savers end by SIGTERM: $(grep -E 'exited' "$log" | tail -3)"
mapfile -t savers < <(sed -n "s|.*forked \"$prefix/bin/pixsav --root\" in pid \([0-9]*\).*|\1|p" "$log" | tail -2)
step "the daemon restarted the mode and saw both savers end normally (pids ${savers[*]})"

run_user xscreensaver-command -deactivate >/dev/null
t0=$(millis)
for pid in "${savers[@]}"; do
    wait_until 5 has_ended "$pid" || fail "pixsav $pid still runs 5 s after the daemon's SIGTERM"
done
step "both savers ended $(($(millis) - t0)) ms after -deactivate"
ended() { [ "$(count_in "$log" 'pixsav-trace: WM_DESTROY')" -ge 2 ]; }
wait_until 5 ended || fail "a saver did not end through WM_DESTROY: $(tail -5 "$log")"
if grep -E '^pixsav:|X Error|BadWindow|BadDrawable|Sanitizer|core dumped|exited abnormally' "$log" >&2; then
    fail "the savers complained"
fi
run_user xscreensaver-command -exit >/dev/null
wait_until 10 has_ended "$daemon" || fail "the daemon did not exit"
reap "$daemon" || true

# --- 3. The preview: a plain window of our own -------------------------------
window_log=$work/window.txt
"$build/tests/x11/pixsav-test-window" 480 360 >"$window_log" &
window_pid=$!
pids+=($window_pid)
wait_until 10 test -s "$window_log" || fail "the preview window did not appear"
window=$(head -1 "$window_log")
# preview_run LOG: pixsav as xscreensaver-settings starts it; sets $preview.
preview_run() {
    "${as_user[@]}" XSCREENSAVER_WINDOW="$window" "$prefix/bin/pixsav" --root --window-id "$window" 2>"$1" &
    preview=$!
    pids+=($preview)
    wait_until 20 file_has "$1" 'slide drawn' || fail "no slide in the preview: $(cat "$1")"
}
# preview_end LOG HOW STATUS: the saver ends by itself with STATUS (143, as
# the shell reports an end by SIGTERM, after its SIGTERM; 0 when its window
# went), having said nothing but the trace.
preview_end() {
    local status=0
    wait_until 5 has_ended "$preview" || fail "the preview still runs 5 s after $2"
    reap "$preview" || status=$?
    [ "$status" -eq "$3" ] || fail "the preview ended with status $status after $2, not $3: $(cat "$1")"
    file_has "$1" 'pixsav-trace: WM_DESTROY' || fail "the preview did not end through WM_DESTROY after $2"
    if grep -v '^pixsav-trace: ' "$1" >&2; then
        fail "the preview complained after $2"
    fi
}
preview_run "$work/preview-1.log"
wait_until 20 shoot_until_slide -window "$window" "$out/preview.png" ||
    fail "the preview window shows no slide (see $out/preview.png)"
kill -TERM "$preview"
t0=$(millis)
preview_end "$work/preview-1.log" "its SIGTERM" 143
step "the preview showed a slide and ended $(($(millis) - t0)) ms after its SIGTERM"

preview_run "$work/preview-2.log"
kill -TERM "$window_pid" # the window goes with its client
t0=$(millis)
preview_end "$work/preview-2.log" "its window went" 0
step "the preview ended $(($(millis) - t0)) ms after its window went"

step "passed in $(($(date +%s) - started)) s; screenshots in $out"
