#!/usr/bin/env bash
# Soak run: the headless saver (pixsav-render) over a few dozen generated
# pictures of mixed sizes and depths plus the hostile corpus, built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Passes when no run finds a
# fault or a leak at exit and memory stays flat: the peak of a run of many
# cycles through every slide is within a margin of the peak of one cycle.
#
#   scripts/soak.sh                       36 pictures, 500 cycles on 800 x 600
#                                         (about an hour; more with --cycles)
#   scripts/soak.sh --pictures 12 --cycles 3
#                                         the short form CI runs (about 20 s)
#   scripts/soak.sh --build DIR           use (or make) that sanitizer build
#   scripts/soak.sh --size WxH            another screen size
set -euo pipefail
cd "$(dirname "$0")/.."
pictures=36
cycles=500
build=build-sanitize
size=800x600
while [[ $# -gt 0 ]]; do
    case "$1" in
    --pictures) pictures=$2; shift 2 ;;
    --cycles) cycles=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "soak.sh: unknown option '$1'" >&2; exit 2 ;;
    esac
done
if [[ ! -x "$build/tools/render/pixsav-render" ]]; then
    cmake -S . -B "$build" -DPIXSAV_WERROR=ON -DPIXSAV_SANITIZE=ON -DPIXSAV_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target pixsav-render >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/pixsav-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
# A small quarantine, so freed blocks do not pass for growth.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash scripts/deps.sh python3
python3 scripts/make-soak-pictures.py "$work/pictures" "$pictures"
# The list written as a hand-edited file would be: add-image refuses the
# hostile files, but a list may still name them.
list=("$work"/pictures/*.bmp "$PWD"/tests/hostile/corpus/*.bmp)
mkdir -p "$XDG_CONFIG_HOME/pixsav"
{
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale Software\\PixSav\\Config]\n'
    printf '"EnableTransitions"=dword:00000001\n"NumImages"=dword:%08x\n' "${#list[@]}"
    for i in "${!list[@]}"; do
        printf '"Image%d"="%s"\n' $((i + 1)) "${list[$i]}"
    done
} >"$XDG_CONFIG_HOME/pixsav/registry.reg"
slides=$(( ${#list[@]} * 9 ))

# Peak memory (KB) of a run of N ticks; the run's stderr goes to $work/LABEL.err.
run() {
    local ticks=$1 label=$2
    /usr/bin/time -f "%M" -o "$work/$label.rss" \
        "$build/tools/render/pixsav-render" --size "$size" --ticks "$ticks" --time 1700000000 \
        --contact-sheet "$work/$label.png" 2>"$work/$label.err" || {
        echo "soak.sh: the $label run failed:" >&2
        tail -n 40 "$work/$label.err" >&2
        exit 1
    }
    tail -n 1 "$work/$label.rss"
}

echo "soak: $slides slides, 1 cycle, then $cycles cycles"
start=$(date +%s)
once=$(run "$slides" once)
many=$(run $((slides * cycles)) many)
echo "soak: peak memory $once KB after one cycle, $many KB after $cycles ($(( $(date +%s) - start )) s)"
# Every slide keeps its processed picture, so the first cycle sets the level;
# after it a margin of 5 % and 16 MB covers allocator noise.
limit=$(( once + once / 20 + 16384 ))
if (( many > limit )); then
    echo "soak.sh: memory grew from $once KB to $many KB over $cycles cycles" >&2
    exit 1
fi
# Each unreadable file is reported once per run, not once per slide.
hostile_lines=$(grep -c "tests/hostile/corpus/" "$work/many.err" || true)
reported=$(grep -o "tests/hostile/corpus/[^:]*" "$work/many.err" | sort | uniq -d | wc -l)
if (( reported > 0 )); then
    echo "soak.sh: a file was reported more than once in a run" >&2
    exit 1
fi
echo "soak: passed ($hostile_lines files reported once each)"
