#!/usr/bin/env bash
# Prints why each test of ctest's last run in BUILD was skipped: ctest's summary lists a skipped
# test without its reason, which the test printed on a "SKIPPED: " line (tests/e2e/driver.py).
# Prints nothing when nothing was skipped.
#
# Usage: ctest-skips.sh BUILD
set -euo pipefail
log="${1:?usage: ctest-skips.sh BUILD}/Testing/Temporary/LastTest.log"
if [ ! -f "$log" ]; then
    exit 0
fi
skipped="$(awk '
    / Test: / { name = $NF }
    /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "  " name ": " $0 }
' "$log" | sort -u)"
if [ -n "$skipped" ]; then
    echo "skipped, and why:"
    echo "$skipped"
fi
