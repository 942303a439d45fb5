#!/usr/bin/env bash
# Builds Kestrino with warnings as errors and runs every test on this machine's Debian release
# (unit tests, checks of the sources, scripts and data files, the end-to-end cases with the real
# binary under Xvfb), then the unit and end-to-end tests on the other release (Debian 12 or 13) in
# a fresh root of it, built for another service and version (scripts/other-release.sh), then the
# sanitizers and fuzzing once.
#   KESTRINO_OTHER_RELEASE=0  leaves the other release (and its other build settings) out
#
# What needs root (installing packages, the other release's root) is asked for once, at the
# start, through sudo when you are not root. The last lines recap each step: ctest's own summary
# of each of the two ctest runs, and whether the sanitizers and fuzzing passed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRINO_TEST_BUILD_DIR:-$root/build-test}"
other="${KESTRINO_OTHER_RELEASE:-1}"
# shellcheck disable=SC1091
here="$(. /etc/os-release && echo "$PRETTY_NAME")"

started=$SECONDS
step="the start"
recap=()
keeper=""
output="$(mktemp "${TMPDIR:-/tmp}/kestrino-test.XXXXXX")"
# The last lines say how it went, also when a step fails.
summary() {
    local status=$?
    if [ -n "$keeper" ]; then
        kill "$keeper" 2>/dev/null || true
    fi
    rm -f "$output"
    echo
    for line in "${recap[@]}"; do
        echo "test.sh: $line"
    done
    if [ "$status" -eq 0 ]; then
        echo "test.sh: all passed in $((SECONDS - started)) s"
    else
        echo "test.sh: FAILED in $step (exit status $status) after $((SECONDS - started)) s;" \
            "what failed is in that step's output above (for a ctest run: the last" \
            "\"tests passed\" summary above lists its failed tests)" >&2
    fi
}
trap summary EXIT

# Runs a ctest command line, its output also kept; adds ctest's summary line to the recap under
# the name $1, then prints why each skipped test was skipped.
ctest_step() {
    local name="$1" build_dir="$2"
    shift 2
    step="$name"
    local status=0
    "$@" 2>&1 | tee "$output" || status=$?
    local line
    line="$(grep -E '^[0-9]+% tests passed' "$output" | tail -1 || true)"
    recap+=("$name: ${line:-no ctest summary}")
    if [ -n "$build_dir" ]; then
        "$root/scripts/ctest-skips.sh" "$build_dir"
    fi
    return "$status"
}

# Root, asked for now rather than minutes into the run.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    needs=()
    missing="$("$root/scripts/install-deps.sh" --missing)"
    if [ -n "$missing" ]; then
        needs+=("installing $(wc -l <<<"$missing") Debian packages with apt-get")
    fi
    if [ "$other" != 0 ]; then
        needs+=("making and entering the other release's root (mmdebstrap, mounts, pivot_root)")
    fi
    if [ ${#needs[@]} -gt 0 ]; then
        what="$(printf '%s; ' "${needs[@]}")"
        if ! command -v sudo >/dev/null; then
            echo "test.sh: needs root for ${what%; }, and there is no sudo: run it as root" \
                "(or, for the other release, KESTRINO_OTHER_RELEASE=0 scripts/test.sh)" >&2
            exit 2
        fi
        echo "test.sh: asking for sudo once, now, for ${what%; }"
        if ! sudo -v; then
            echo "test.sh: sudo refused: your user needs sudo rights for ${what%; }; or run it" \
                "as root (or, for the other release, KESTRINO_OTHER_RELEASE=0 scripts/test.sh)" >&2
            exit 2
        fi
        # Kept fresh while the run lasts, so that no password prompt comes in the middle of it.
        (while sleep 60; do sudo -n -v 2>/dev/null || exit 0; done) &
        keeper=$!
        as_root=(sudo)
    fi
fi

step="installing the packages"
"$root/scripts/install-deps.sh"
step="the build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$(nproc)"
ctest_step "ctest on $here ($build)" "$build" \
    ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$(nproc)"
if [ "$other" != 0 ]; then
    ctest_step "ctest on the other release, built with other settings (scripts/other-release.sh)" \
        "" "${as_root[@]}" "$root/scripts/other-release.sh"
else
    recap+=("the other release and its other build settings: left out (KESTRINO_OTHER_RELEASE=0)")
fi
# The same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of
# every fuzz target.
ctest_step "sanitizers and fuzzing (scripts/fuzz-and-sanitize.sh; its ctest is the sanitizers')" \
    "${KESTRINO_ASAN_BUILD_DIR:-$root/build-asan}" "$root/scripts/fuzz-and-sanitize.sh"
