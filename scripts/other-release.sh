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
# The build and tests are made with build settings other than the defaults (another service's
# hosts, a feed on a host of its own, a throwaway key, another version and build number), so that
# a run shows the whole suite passing for a build configured for any service and version.
#
# Usage: other-release.sh [--bare] [--default-settings] [RELEASE] [-- COMMAND...]
#   RELEASE   bookworm or trixie; the one this machine does not run unless given
#   --default-settings  builds with the default settings (the stand-in's names, 1.0.0) instead
#   COMMAND   run in the root's source folder (/src) in place of the build and tests, e.g. bash
#   --bare    a root as a fresh machine has it (mmdebstrap's "important" variant: none of the
#             project's packages), for following the README as a new user would; needs COMMAND.
#             It is copied afresh for the run, not overlaid, so that scripts/test.sh can overlay
#             its own root inside it; this machine's X sockets (/tmp/.X11-unix) and its cache of
#             roots (so scripts/test.sh inside reuses a root made here) are shared with it.
#   KESTRINO_OTHER_BUILD_DIR  build folder inside the source tree; build-<RELEASE> unless given
#             (build-<RELEASE>-default-settings with --default-settings).
#             It, and everything in it, is given back to the owner of the source tree at the end:
#             nothing in the tree stays root's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mirror="http://deb.debian.org/debian"
security="http://deb.debian.org/debian-security"
roots="${KESTRINO_ROOTS_DIR:-/var/cache/kestrino-roots}"

# shellcheck disable=SC1091
here="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
bare=0
if [ "${1:-}" = --bare ]; then
    bare=1
    shift
fi
settings=other
if [ "${1:-}" = --default-settings ]; then
    settings=default
    shift
fi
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
if [ "$bare" = 1 ] && [ ${#command[@]} -eq 0 ]; then
    echo "other-release.sh: --bare needs a COMMAND" >&2
    exit 2
fi
# One folder per choice of settings, so that neither keeps the other's cached values.
if [ "$settings" = other ]; then
    build_name="${KESTRINO_OTHER_BUILD_DIR:-build-$release}"
else
    build_name="${KESTRINO_OTHER_BUILD_DIR:-build-$release-default-settings}"
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "other-release.sh: needs root (mmdebstrap, mounts and pivot_root)" >&2
    exit 2
fi
if ! command -v mmdebstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
fi

# shellcheck disable=SC2016  # the script inside is expanded by the shell that runs it
# Runs a command in DIR as its root, with /src the source tree, a private /tmp, /run, /dev/shm
# and the machine's network (the root's packages come from the archive). With --bare, the X
# sockets and the cache of roots are this machine's.
enter() {
    local dir="$1"
    shift
    unshare --mount --pid --ipc --uts --fork --kill-child=SIGTERM --propagation private -- \
        bash -euo pipefail -c '
        dir="$1"; src="$2"; bare="$3"; roots="$4"; shift 4
        mount --bind "$dir" "$dir"
        mount -t proc proc "$dir/proc"
        mount -t sysfs sysfs "$dir/sys"
        mount --rbind /dev "$dir/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm"
        mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp"
        mount -t tmpfs -o mode=755 tmpfs "$dir/run"
        mkdir -p "$dir/src" "$dir/.old-root"
        mount --bind "$src" "$dir/src"
        if [ "$bare" = 1 ]; then
            if [ -d /tmp/.X11-unix ]; then
                mkdir -p "$dir/tmp/.X11-unix"
                mount --bind /tmp/.X11-unix "$dir/tmp/.X11-unix"
            fi
            mkdir -p "$dir/var/cache/kestrino-roots"
            mount --bind "$roots" "$dir/var/cache/kestrino-roots"
        fi
        cp /etc/resolv.conf "$dir/etc/resolv.conf"
        cd "$dir"
        pivot_root . .old-root
        cd /
        umount -l /.old-root
        rmdir /.old-root
        cd /src
        # No __pycache__ of root in the source tree.
        exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" PYTHONDONTWRITEBYTECODE=1 "$@"
    ' enter "$dir" "$root" "$bare" "$roots" "$@"
}

# Makes the cached root $1 once: mmdebstrap with the options up to "--" and the release's updates
# and security suites, as an installed machine has them (the engine's own releases reach Debian
# through the security suite: trixie has WebKitGTK 2.52 in the release, 2.54 in trixie-security);
# then the command after "--", if any, run inside it.
make_root() {
    local pristine="$1" options=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    if [ -d "$pristine" ]; then
        return 0
    fi
    mkdir -p "$roots"
    making="$roots/.making-$(basename "$pristine")-$$"
    rm -rf "$making"
    trap 'rm -rf "$making"' EXIT
    echo "other-release: making a $release root in $pristine"
    mmdebstrap "${options[@]}" "$release" "$making" \
        "deb $mirror $release main" "deb $mirror $release-updates main" \
        "deb $security $release-security main"
    if [ $# -gt 0 ]; then
        enter "$making" "$@"
    fi
    mv "$making" "$pristine"
    trap - EXIT
}

if [ "$bare" = 1 ]; then
    key="$(printf '%s\n%s\n%s\nimportant\n' "$release" "$mirror" "$security" |
        sha256sum | cut -c1-16)"
    pristine="$roots/$release-bare-$key"
    make_root "$pristine" --variant=important
    run="$(mktemp -d /var/tmp/kestrino-bare.XXXXXX)"
    trap 'rm -rf "$run"' EXIT
    trap 'exit 143' TERM INT
    cp -a "$pristine" "$run/root"
    enter "$run/root" "${command[@]}"
    exit
fi

# The cache key: the release, the archive and the package list that install-deps.sh asks for.
packages="$(bash "$root/scripts/install-deps.sh" --list "$release")"
key="$(printf '%s\n%s\n%s\n%s\n' "$release" "$mirror" "$security" "$packages" |
    sha256sum | cut -c1-16)"
pristine="$roots/$release-$key"
make_root "$pristine" --variant=apt --include=ca-certificates,mount,util-linux -- \
    bash -c 'scripts/install-deps.sh && apt-get clean && rm -rf /var/lib/apt/lists/*'

# A fresh system for this run: the pristine root under a throw-away overlay.
run="$(mktemp -d /var/tmp/kestrino-other-release.XXXXXX)"
owner="$(stat -c %u:%g "$root")"
cleanup() {
    umount "$run/merged" 2>/dev/null || true
    rm -rf "$run"
    # What root made in the source tree goes back to the tree's owner.
    if [ -e "$root/$build_name" ]; then
        chown -R "$owner" "$root/$build_name"
    fi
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
# shellcheck disable=SC2016  # expanded inside the root
enter "$run/merged" bash -euo pipefail -c '
    build="$1" settings="$2"
    echo "other-release: $(. /etc/os-release && echo "$PRETTY_NAME"), $(g++ --version | head -1)"
    scripts/install-deps.sh
    options=()
    if [ "$settings" = other ]; then
        # A key whose private half is thrown away at once: the updater cases use a key of their
        # own; this one only makes the application build trust some key, as a release does.
        key="$(openssl genpkey -algorithm ed25519 | openssl pkey -pubout -outform DER |
            tail -c 32 | base64 -w0)"
        options=(-DKESTRINO_SERVICE_HOST=workspace.example.org
            -DKESTRINO_AUTHORIZATION_HOST=login.example.net
            -DKESTRINO_UPDATE_FEED_URL=https://downloads.example.com/kestrino/feed.json
            -DKESTRINO_UPDATE_PUBLIC_KEY="$key" -DKESTRINO_VERSION=3.1.4 -DKESTRINO_BUILD_NUMBER=271)
    fi
    echo "other-release: build settings: $settings${options[*]:+ (${options[*]})}"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_WARNINGS_AS_ERRORS=ON \
        "${options[@]}"
    cmake --build "$build" -j"$(nproc)"
    # The soak (minutes of reloads, downloads and authentications, memory read after every step)
    # runs once, on the release of the machine itself.
    status=0
    ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$(nproc)" \
        -L "unit|e2e|lint" -E soak || status=$?
    scripts/ctest-skips.sh "$build"
    exit "$status"
' build "$build_name" "$settings"
echo "other-release: $release build and tests done after $((SECONDS - started)) s"
