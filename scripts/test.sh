#!/usr/bin/env bash
# Builds Kestrino with warnings as errors and runs every test on this machine's Debian release
# (unit tests, checks of the sources and data files, the end-to-end cases with the real binary
# under Xvfb), then the unit and end-to-end tests on the other release (Debian 12 or 13) in a
# fresh root of it (scripts/other-release.sh), then the sanitizers and fuzzing once.
#   KESTRINO_OTHER_RELEASE=0  leaves the other release out
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRINO_TEST_BUILD_DIR:-$root/build-test}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$(nproc)"
if [ "${KESTRINO_OTHER_RELEASE:-1}" != 0 ]; then
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        as_root=(sudo)
    fi
    "${as_root[@]}" "$root/scripts/other-release.sh"
fi
# The same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of
# every fuzz target.
"$root/scripts/fuzz-and-sanitize.sh"
