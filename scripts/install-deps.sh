#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestrino need, on Debian 12
# (bookworm) or Debian 13 (trixie). Packages that are already there are not asked for again, so a
# prepared machine needs no package archive.
#
# Usage: install-deps.sh [--run]    install what this machine lacks: everything, or with --run
#                                   only what building and running the application need
#        install-deps.sh --list [CODENAME] [--run]
#                                   print the packages for CODENAME (default: this machine's
#                                   release), one a line, and install nothing
#        install-deps.sh --missing [--run]
#                                   print the packages this machine lacks, and install nothing
set -euo pipefail

this_release() {
    # shellcheck disable=SC1091
    (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# What building and running the application need, then (unless the second argument is "run")
# what its tests, the Debian package and the fuzz targets need besides.
packages_for() {
    local release="$1" set="${2:-all}"
    case "$release" in
        bookworm | trixie) ;;
        *)
            echo "install-deps.sh: release '$release' is not one Kestrino is built on" \
                "(bookworm or trixie)" >&2
            return 1
            ;;
    esac
    # The same names on both releases. clang-format-19 is the formatter of the format check on
    # both (bookworm carries it beside its default 14). libclang-rt-dev follows each release's
    # default clang (14 on bookworm, 19 on trixie), which the fuzz targets are built with.
    # build and run (gstreamer1.0-libav: the package's H.264 and AAC decoders), with the demo's
    # private namespace, stand-in service and session bus
    printf '%s\n' \
        g++ cmake make pkg-config \
        libwebkitgtk-6.0-dev libgtk-4-dev libadwaita-1-dev liburiparser-dev uuid-dev libicu-dev \
        libsodium-dev libsoup-3.0-dev libglib2.0-bin \
        glib-networking gstreamer1.0-libav bubblewrap xdg-dbus-proxy fonts-noto-cjk \
        python3 openssl iproute2 util-linux dbus dbus-bin dbus-daemon
    if [ "$set" = run ]; then
        return 0
    fi
    # tests, checks (the formatter, the Python and shell checkers), the Debian package
    # (dpkg-shlibdeps, lintian), the fuzz targets and the other release's root for the tests
    # (mmdebstrap)
    printf '%s\n' \
        clang-format-19 pyflakes3 shellcheck libgtest-dev libgmock-dev \
        clang libclang-rt-dev \
        xvfb xauth xdotool x11-apps x11-utils imagemagick at-spi2-core desktop-file-utils appstream \
        dpkg-dev file lintian mmdebstrap python3-gi openbox hunspell-en-us \
        pulseaudio gstreamer1.0-pulseaudio notification-daemon
}

set=all
arguments=()
for argument in "$@"; do
    if [ "$argument" = --run ]; then
        set=run
    else
        arguments+=("$argument")
    fi
done
if [ "${arguments[0]:-}" = "--list" ]; then
    packages_for "${arguments[1]:-$(this_release)}" "$set"
    exit 0
fi

list="$(packages_for "$(this_release)" "$set")"
mapfile -t packages <<<"$list"

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
if [ "${arguments[0]:-}" = "--missing" ]; then
    if [ ${#missing[@]} -gt 0 ]; then
        printf '%s\n' "${missing[@]}"
    fi
    exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
