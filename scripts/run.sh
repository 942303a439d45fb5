#!/usr/bin/env bash
# Builds Kestrino and opens it on this desktop, showing the bundled demo workspace that a local
# stand-in service serves inside a private network namespace.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh" --run
# The application alone: the tests' tools are not installed for it.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_BUILD_TESTS=OFF
cmake --build "$root/build" --target kestrino -j"$(nproc)"
exec "$root/scripts/sandbox-demo.sh" "$root/build/kestrino" "$@"
