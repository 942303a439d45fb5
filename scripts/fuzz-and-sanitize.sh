#!/usr/bin/env bash
# The memory and input checks of CI: the unit tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), then every fuzz target built with clang's libFuzzer
# (build-fuzz) for a fixed time each from its seed corpus. Fails on a failing test or on any
# crash, sanitizer report or broken invariant of a fuzz target.
#
# Usage: fuzz-and-sanitize.sh [SECONDS_PER_TARGET]
#   SECONDS_PER_TARGET  also KESTRINO_FUZZ_SECONDS; 20 unless given
#   KESTRINO_FUZZ_JOBS  fuzz targets run at once; one per processor unless given
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-${KESTRINO_FUZZ_SECONDS:-20}}"
jobs="${KESTRINO_FUZZ_JOBS:-$(nproc)}"
asan="${KESTRINO_ASAN_BUILD_DIR:-$root/build-asan}"
fuzz="${KESTRINO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
started=$SECONDS

# The logic and its unit tests only: the desktop layer is not built here. Unoptimised, which
# builds fastest and hides nothing from the sanitizers; line tables for readable reports.
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O0 -g1" \
    -DKESTRINO_SANITIZE=ON -DKESTRINO_BUILD_APP=OFF -DKESTRINO_WARNINGS_AS_ERRORS=ON
cmake --build "$asan" -j"$(nproc)"
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    ctest --test-dir "$asan" -L unit --output-on-failure --timeout 120 -j"$(nproc)"
echo "sanitizers: unit tests done after $((SECONDS - started)) s"

cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRINO_FUZZ=ON -DKESTRINO_BUILD_APP=OFF -DKESTRINO_BUILD_TESTS=OFF \
    -DKESTRINO_WARNINGS_AS_ERRORS=ON
cmake --build "$fuzz" -j"$(nproc)" --target fuzz_targets
"$root/tests/fuzz/run-targets.sh" "$fuzz" "$seconds" "$jobs"
echo "fuzz-and-sanitize: done after $((SECONDS - started)) s"
