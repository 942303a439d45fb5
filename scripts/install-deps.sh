#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kestrino need. Packages that
# are already there are not asked for again, so a prepared machine needs no package archive.
set -euo pipefail

packages=(
    # build
    g++ cmake make pkg-config clang-format
    libwebkitgtk-6.0-dev libgtk-4-dev libadwaita-1-dev liburiparser-dev uuid-dev libicu-dev
    libsodium-dev libsoup-3.0-dev
    libgtest-dev libgmock-dev
    # fuzz targets: clang's libFuzzer and sanitizer runtimes
    clang libclang-rt-14-dev
    # run: TLS for the web view, its sandbox, fonts for the Japanese interface
    glib-networking bubblewrap xdg-dbus-proxy fonts-noto-cjk
    # tests and the demo: stand-in service, private namespace, display and session bus
    python3 openssl iproute2 util-linux xvfb xauth xdotool x11-apps x11-utils imagemagick openbox
    dbus dbus-bin dbus-daemon at-spi2-core desktop-file-utils appstream python3-gi
    # spell checking in the tests' English texts
    hunspell-en-us
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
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
