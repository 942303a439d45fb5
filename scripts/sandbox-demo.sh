#!/usr/bin/env bash
# Runs a kestrino binary against the local stand-in service, on your own display, until it exits.
#
#   scripts/sandbox-demo.sh path/to/kestrino [args...]
#
# The app runs in private user, network and mount namespaces (tests/e2e/sandbox/): the service
# hosts resolve to a stand-in HTTPS service on the namespace's loopback, a test certificate
# authority is trusted there only, and it gets its own session bus and fresh XDG folders. Links
# it hands to the default browser or mail client are printed here instead of opened. No root
# needed; only the display's filesystem socket (/tmp/.X11-unix/X<n> or the Wayland socket) is
# used, since the namespace cannot reach the abstract X socket or TCP.
set -euo pipefail

if [[ $# -lt 1 || $1 == -h || $1 == --help ]]; then
    echo "usage: $0 path/to/kestrino [args...]" >&2
    exit 2
fi
binary=$1
shift
if [[ ! -x $binary || -d $binary ]]; then
    echo "$0: $binary is not an executable file" >&2
    exit 2
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "$0: neither DISPLAY nor WAYLAND_DISPLAY is set: run it from a desktop session" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec python3 "$here/../tests/e2e/sandbox" run --caller-display -- "$(realpath "$binary")" "$@"
