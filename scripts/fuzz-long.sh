#!/usr/bin/env bash
# A long fuzzing run for the record (bench/fuzz-latest.txt): builds the fuzz targets as CI does
# and runs each for the given time, several at once.
#
# Usage: fuzz-long.sh [SECONDS_PER_TARGET] [PARALLEL_JOBS]
#   defaults: 900 seconds, one target per processor
#   e.g. scripts/fuzz-long.sh 900 9 | tee bench/fuzz-latest.txt
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-900}"
jobs="${2:-$(nproc)}"
fuzz="${KESTRINO_FUZZ_BUILD_DIR:-$root/build-fuzz}"

cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRINO_FUZZ=ON -DKESTRINO_BUILD_APP=OFF -DKESTRINO_BUILD_TESTS=OFF \
    -DKESTRINO_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$fuzz" -j"$(nproc)" --target fuzz_targets >/dev/null

commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
if [ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]; then
    commit="$commit with uncommitted changes"
fi
echo "Kestrino fuzzing run: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit"
echo "$(nproc) processors, $jobs targets at once, $seconds s per target, $(clang++ --version | head -n 1)"
echo "sanitizers: address, undefined (no recovery); seed corpus: tests/fuzz/corpus"
started=$SECONDS
"$root/tests/fuzz/run-targets.sh" "$fuzz" "$seconds" "$jobs"
echo "fuzz-long: done after $((SECONDS - started)) s"
