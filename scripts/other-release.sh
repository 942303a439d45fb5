#!/usr/bin/env bash
# Builds Kestrino and runs its unit and end-to-end tests in a fresh root of the other Debian
# release (Debian 13 from a Debian 12 machine and the reverse), made with mmdebstrap from Debian's
# archive. Needs root.
#
# The root is made once per release and package list: a minimal system on which the project's
# own scripts/install-deps.sh installed the rest, which is what a fresh machine following the
# README does. It is kept under KESTRINO_ROOTS_DIR (default /var/cache/kestrino-roots). Every run
# starts from that pristine copy through an overlay that is thrown away afterwards.
#
# The root is entered with unshare and pivot_root, not chroot: the end-to-end sandbox makes user
# namespaces and mounts /proc in them (as does the engine's bubblewrap), which the kernel refuses
# under a chroot and allows in a mount namespace whose root was pivoted and whose only /proc is
# its own.
#
# Usage: other-release.sh [RELEASE] [-- COMMAND...]
#   RELEASE   bookworm or trixie; the one this machine does not run unless given
#   COMMAND   run in the root's source folder (/src) in place of the build and tests, e.g. bash
#   KESTRINO_OTHER_BUILD_DIR  build folder inside the source tree; build-<RELEASE> unless given
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mirror="http://deb.debian.org/debian"
security="http://deb.debian.org/debian-security"
roots="${KESTRINO_ROOTS_DIR:-/var/cache/kestrino-roots}"

# shellcheck disable=SC1091
here="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
case "${1:-}" in
    bookworm | trixie)
        release="$1"
        shift
        ;;
    *)
        case "$here" in
            bookworm) release=trixie ;;
            trixie) release=bookworm ;;
            *)
                echo "other-release.sh: this machine runs '$here'; name the release" >&2
                exit 2
                ;;
        esac
        ;;
esac
if [ "${1:-}" = "--" ]; then
    shift
fi
command=("$@")
build_name="${KESTRINO_OTHER_BUILD_DIR:-build-$release}"

if [ "$(id -u)" -ne 0 ]; then
    echo "other-release.sh: needs root (mmdebstrap, mounts and pivot_root)" >&2
    exit 2
fi
if ! command -v mmdebstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
fi

# Runs a command in DIR as its root, with /src the source tree, a private /tmp, /run, /dev/shm
# and the machine's network (the root's packages come from the archive).
enter() {
    local dir="$1"
    shift
    unshare --mount --pid --ipc --uts --fork --kill-child=SIGTERM --propagation private -- \
        bash -euo pipefail -c '
        dir="$1"; src="$2"; shift 2
        mount --bind "$dir" "$dir"
        mount -t proc proc "$dir/proc"
        mount -t sysfs sysfs "$dir/sys"
        mount --rbind /dev "$dir/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm"
        mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp"
        mount -t tmpfs -o mode=755 tmpfs "$dir/run"
        mkdir -p "$dir/src" "$dir/.old-root"
        mount --bind "$src" "$dir/src"
        cp /etc/resolv.conf "$dir/etc/resolv.conf"
        cd "$dir"
        pivot_root . .old-root
        cd /
        umount -l /.old-root
        rmdir /.old-root
        cd /src
        exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" "$@"
    ' enter "$dir" "$root" "$@"
}

# The cache key: the release, the archive and the package list that install-deps.sh asks for.
packages="$(bash "$root/scripts/install-deps.sh" --list "$release")"
key="$(printf '%s\n%s\n%s\n%s\n' "$release" "$mirror" "$security" "$packages" |
    sha256sum | cut -c1-16)"
pristine="$roots/$release-$key"
if [ ! -d "$pristine" ]; then
    mkdir -p "$roots"
    making="$roots/.making-$release-$key-$$"
    rm -rf "$making"
    trap 'rm -rf "$making"' EXIT
    echo "other-release: making a $release root in $pristine"
    # With the release's updates and security suites, as an installed machine has them: the
    # engine's own releases reach Debian through the security suite (trixie: WebKitGTK 2.52 in
    # the release, 2.54 in trixie-security).
    mmdebstrap --variant=apt --include=ca-certificates,mount,util-linux "$release" "$making" \
        "deb $mirror $release main" "deb $mirror $release-updates main" \
        "deb $security $release-security main"
    enter "$making" bash scripts/install-deps.sh
    enter "$making" bash -c 'apt-get clean && rm -rf /var/lib/apt/lists/*'
    mv "$making" "$pristine"
    trap - EXIT
fi

# A fresh system for this run: the pristine root under a throw-away overlay.
run="$(mktemp -d /var/tmp/kestrino-other-release.XXXXXX)"
cleanup() {
    umount "$run/merged" 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
mkdir -p "$run/upper" "$run/work" "$run/merged"
mount -t overlay overlay -o "lowerdir=$pristine,upperdir=$run/upper,workdir=$run/work" \
    "$run/merged"

if [ ${#command[@]} -gt 0 ]; then
    enter "$run/merged" "${command[@]}"
    exit
fi

started=$SECONDS
enter "$run/merged" bash -euo pipefail -c '
    build="$1"
    echo "other-release: $(. /etc/os-release && echo "$PRETTY_NAME"), $(g++ --version | head -1)"
    scripts/install-deps.sh
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_WARNINGS_AS_ERRORS=ON
    cmake --build "$build" -j"$(nproc)"
    # The soak (minutes of reloads, downloads and sign-ins against a memory limit) runs once, on
    # the release of the machine itself.
    ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$(nproc)" -L "unit|e2e" -E soak
' build "$build_name"
echo "other-release: $release build and tests done after $((SECONDS - started)) s"
