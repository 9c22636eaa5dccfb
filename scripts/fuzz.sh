#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the sanitizers, and runs
# each for SECONDS (default 60) from its committed seed corpus and findings.
# A finding stops the run with a non-zero status; the input is left in
# build-fuzz/findings/ to be committed under fuzz/TARGET/regressions/.
#
#   scripts/fuzz.sh            every target, 60 s each
#   scripts/fuzz.sh 3600 bmp   one target for an hour
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(bmp edge registry)
build=${PIXSAV_FUZZ_BUILD_DIR:-build-fuzz}
# libFuzzer comes with clang's runtime libraries.
bash scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B "$build" -DPIXSAV_BUILD_FUZZ=ON -DPIXSAV_SANITIZE=ON \
    -DPIXSAV_BUILD_TESTS=OFF -DPIXSAV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_bmp fuzz_edge fuzz_regtext >/dev/null
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
    case "$target" in
    bmp) binary=fuzz/bmp/fuzz_bmp ;;
    edge) binary=fuzz/edge/fuzz_edge ;;
    registry) binary=fuzz/registry/fuzz_regtext ;;
    *) echo "fuzz.sh: no target '$target' (bmp, edge, registry)" >&2; exit 2 ;;
    esac
    # The run grows a corpus of its own; the committed one stays as it is.
    work="$build/corpus-$target"
    mkdir -p "$work"
    inputs=("fuzz/$target/corpus")
    [[ -d "fuzz/$target/regressions" ]] && inputs+=("fuzz/$target/regressions")
    echo "fuzz: $target for $seconds s"
    "$build/$binary" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$work" "${inputs[@]}" 2>"$build/fuzz-$target.log" || {
        echo "fuzz.sh: $target found a fault:" >&2
        grep -E "ERROR|SUMMARY|Test unit written|==[0-9]+==" "$build/fuzz-$target.log" | head -n 20 >&2
        exit 1
    }
    grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$build/fuzz-$target.log" | sed "s/^/fuzz: $target /"
done
