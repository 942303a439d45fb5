#!/usr/bin/env python3
"""The authentication callback flood at full size: a thousand forged "kestrino:" callbacks through
process launches (the handler started by the desktop, or the binary launched again with the
address), where CI sends a few dozen, plus the thousand over the session bus that CI sends too.

    bench/callback_flood.py [--binary path/to/kestrino] [--launches 1000] [--seed N]
                            [--output bench/callback-flood-latest.txt]

It runs the end-to-end case CallbackFloodTest of tests/e2e/test_bad_peers.py with the launch
count raised, and keeps what the case measured: how long the callbacks took to send and whether
the app acted on anything but the first one.
"""

import argparse
import os
import platform
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CASE = ROOT / "tests" / "e2e" / "test_bad_peers.py"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=str(ROOT / "build" / "kestrino"))
    parser.add_argument("--launches", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--output", help="also write the report here")
    args = parser.parse_args()

    env = dict(os.environ, KESTRINO_E2E_CALLBACK_LAUNCHES=str(args.launches))
    if args.seed is not None:
        env["KESTRINO_E2E_FLOOD_SEED"] = str(args.seed)
    started = time.monotonic()
    result = subprocess.run([sys.executable, str(CASE), "--binary", args.binary,
                             "CallbackFloodTest"], env=env, capture_output=True, text=True,
                            timeout=max(600, args.launches * 2))
    seconds = time.monotonic() - started
    keep = ("forged callbacks from seed", "callbacks over the bus", "callbacks through process",
            "... ok", "FAIL", "ERROR", "Ran ", "OK", "Error")
    lines = [line for line in result.stderr.splitlines()
             if any(word in line for word in keep) and not line.startswith("[sandbox]")]
    with open("/proc/loadavg") as loadavg:
        load = loadavg.read().split()[:3]
    report = "\n".join([
        f"callback flood, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, "
        f"{platform.node()}, {os.cpu_count()} CPUs, load {' '.join(load)} at the end",
        f"binary: {args.binary}; {args.launches} callbacks through process launches "
        "(every other one `gio open` through the desktop's handler, the rest the binary "
        "launched again), 1000 over the bus twice",
        *lines,
        f"whole run {seconds:.0f} s, exit status {result.returncode}",
    ]) + "\n"
    sys.stdout.write(report)
    if args.output:
        Path(args.output).write_text(report)
    if result.returncode != 0:
        sys.stderr.write(result.stderr[-6000:])
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
