#!/usr/bin/env bash
# Builds Kestrino with warnings as errors and runs every test: unit tests, checks of the sources
# and data files, and the end-to-end cases with the real binary under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRINO_TEST_BUILD_DIR:-$root/build-test}"

started=$SECONDS
# The last line says how it went, also when a step fails.
summary() {
    local status=$?
    if [ "$status" -eq 0 ]; then
        echo "test.sh: all passed in $((SECONDS - started)) s (ctest's summary is above the fuzzing)"
    else
        echo "test.sh: FAILED (exit status $status) after $((SECONDS - started)) s; ctest's" \
            "list of failed tests is above" >&2
    fi
}
trap summary EXIT

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$(nproc)"
# The same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of
# every fuzz target.
"$root/scripts/fuzz-and-sanitize.sh"
