#!/usr/bin/env bash
# Runs benchmarks inside a root of scripts/other-release.sh, whose overlay is thrown away after
# every run: installs what the benchmarks need beyond the project's packages (Chromium, its
# certificate tool, curl, perf, strace), builds Kestrino into BUILD (as the benchmarks measure it)
# and BUILD-trace (with the launch trace of bench/launch_trace.h), both kept in the source tree so
# that the next run only rebuilds what changed, then runs the command after BUILD.
#
#   scripts/other-release.sh trixie -- bench/in-other-release.sh build-trixie \
#       python3 bench/startup.py --runs 5 --binary build-trixie/kestrino --build-dir build-trixie
#
# Several commands in one run: bash -c '...' as the command.
set -euo pipefail
build="${1:?usage: in-other-release.sh BUILD COMMAND...}"
shift
cd "$(dirname "${BASH_SOURCE[0]}")/.."

export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
# linux-perf is perf's package on Debian 12 and 13 alike; x11-apps (xwd) and imagemagick make
# the screenshots of startup.py --screenshots.
apt-get install -y -q --no-install-recommends chromium libnss3-tools curl linux-perf strace \
    x11-apps imagemagick >/dev/null
# shellcheck disable=SC1091
echo "in-other-release: $(. /etc/os-release && echo "$PRETTY_NAME"), WebKitGTK" \
    "$(pkg-config --modversion webkitgtk-6.0), $(chromium --version 2>/dev/null)"

jobs="${KESTRINO_BENCH_JOBS:-6}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrino -j"$jobs" >/dev/null
cmake -S . -B "$build-trace" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRINO_BUILD_TESTS=OFF \
    -DKESTRINO_LAUNCH_TRACE=ON >/dev/null
cmake --build "$build-trace" --target kestrino -j"$jobs" >/dev/null
echo "in-other-release: built $build/kestrino and $build-trace/kestrino"

if [ $# -gt 0 ]; then
    "$@"
fi
