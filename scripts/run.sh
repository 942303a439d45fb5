#!/usr/bin/env bash
# Builds Kestrino and opens it on this desktop, showing the bundled demo workspace that a local
# stand-in service serves inside a private network namespace.
#
# Usage: run.sh [--build-only] [args for kestrino...]
#   --build-only  installs what building needs and builds build/kestrino, and opens nothing: for
#                 a machine without a desktop session
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build_only=0
if [ "${1:-}" = --build-only ]; then
    build_only=1
    shift
fi
# Said before anything is installed or built: the demo opens a window.
if [ "$build_only" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no desktop session here (neither DISPLAY nor WAYLAND_DISPLAY is set): run it" \
        "from a terminal of your desktop, or build alone with: scripts/run.sh --build-only" >&2
    exit 2
fi

"$root/scripts/install-deps.sh" --run
# The application alone: the tests' tools are not installed for it.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_BUILD_TESTS=OFF
cmake --build "$root/build" --target kestrino -j"$(nproc)"
if [ "$build_only" = 1 ]; then
    echo "run.sh: built $root/build/kestrino; from a desktop session, scripts/run.sh opens it"
    exit 0
fi
exec "$root/scripts/sandbox-demo.sh" "$root/build/kestrino" "$@"
