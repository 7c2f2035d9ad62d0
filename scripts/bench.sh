#!/usr/bin/env bash
# Builds and runs every benchmark program, one after another, and keeps each one's results as JSON in
# bench-results/<UTC time>-<commit>/bench_<name>.json, or in the folder given as the first argument.
# Further arguments go to every benchmark (for example --benchmark_filter=Frame).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DPARTYGAME_BENCHMARKS=ON
cmake --build build --parallel "$(nproc)"

out="bench-results/$(date -u +%Y%m%dT%H%M%SZ)-$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    out="$1"
    shift
fi
mkdir -p "$out"

shopt -s nullglob
programs=(build/bench/bench_*)
if [ ${#programs[@]} -eq 0 ]; then
    echo "bench: no benchmark programs in build/bench" >&2
    exit 1
fi
for program in "${programs[@]}"; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    echo "== $name"
    "$program" --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@"
done
echo "bench: results in $out"
