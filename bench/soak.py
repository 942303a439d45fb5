#!/usr/bin/env python3
"""Soak benchmark: one Kestrino through 200 reloads, 50 downloads and 20 authentications.

    bench/soak.py [--binary path/to/kestrino] [--output FILE] [--reloads N] [--downloads N]
                  [--authentications N]

It runs the end-to-end soak (tests/e2e/test_soak.py, phases in tests/e2e/soak_driver.py) in the
sandbox and prints its report: the time of each phase, the PSS of the whole process tree after
each phase (summed from /proc/<pid>/smaps_rollup the way bench/startup.py sums it, after the same
settle), per process, and the verdicts. The same case runs in CI (ctest -L e2e -R soak); this
script adds the machine's facts and keeps the report.

    bench/soak.py --output bench/soak-latest.txt
"""

import argparse
import os
import platform
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
E2E = HERE.parent / "tests" / "e2e"
CASE = E2E / "test_soak.py"
sys.path.insert(0, str(E2E))

import driver  # noqa: E402


def version(package):
    result = subprocess.run(["pkg-config", "--modversion", package], capture_output=True,
                            text=True)
    return result.stdout.strip() or "?"


def machine_lines(load_at_start):
    model = next((line.split(":", 1)[1].strip()
                  for line in Path("/proc/cpuinfo").read_text().splitlines()
                  if line.startswith("model name")), "?")
    memory = int(Path("/proc/meminfo").read_text().split()[1]) // 1024
    return [
        f"date: {time.strftime('%Y-%m-%d %H:%M:%S %z')}",
        f"machine: {os.cpu_count()} logical CPUs ({model}), {memory} MiB, "
        f"Linux {platform.release()}; display: Xvfb, no window manager",
        "load average (1, 5, 15 min) at the start: {:.2f} {:.2f} {:.2f}, at the end: "
        "{:.2f} {:.2f} {:.2f}".format(*load_at_start, *os.getloadavg()),
        f"WebKitGTK {version('webkitgtk-6.0')}, GTK {version('gtk4')}, "
        f"libadwaita {version('libadwaita-1')}",
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", help="a kestrino binary (default: the newest build*/kestrino)")
    parser.add_argument("--output", help="also write the report to this file")
    parser.add_argument("--reloads", type=int, default=200)
    parser.add_argument("--downloads", type=int, default=50)
    parser.add_argument("--authentications", type=int, default=20)
    args = parser.parse_args()
    try:
        binary = Path(args.binary).resolve() if args.binary else driver.binary()
    except RuntimeError as error:
        sys.exit(str(error))
    load_at_start = os.getloadavg()
    with tempfile.TemporaryDirectory(prefix="kestrino-soak-") as artifacts:
        started = time.monotonic()
        completed = subprocess.run(
            [sys.executable, str(CASE), "--binary", str(binary), "--artifacts", artifacts,
             "--reloads", str(args.reloads), "--downloads", str(args.downloads),
             "--authentications", str(args.authentications)],
            capture_output=True, text=True)
        seconds = time.monotonic() - started
        report_file = Path(artifacts) / "soak.txt"
        report = report_file.read_text() if report_file.exists() else ""
    # unittest's summary: one line per test with its outcome, then the totals.
    outcome = [line for line in completed.stderr.splitlines()
               if line.startswith("test_") or line.startswith(("Ran ", "OK", "FAILED"))]
    out = ["# Kestrino soak (bench/soak.py)", ""] + machine_lines(load_at_start)
    out += [f"binary: {binary}",
            f"counts: {args.reloads} reloads (Ctrl+R), {args.downloads} downloads (save dialog, "
            f"exact bytes checked), {args.authentications} authentication round trips "
            "(authorize link, bridge page to the browser, kestrino://oauth callback, workspace "
            "with the code)",
            f"the case ran {seconds:.0f} s including the sandbox's start and end", ""]
    out += report.splitlines() if report else ["no report: the soak stopped before its end", "",
                                               *completed.stderr.splitlines()[-40:]]
    out += ["", "tests/e2e/test_soak.py:"] + [f"  {line}" for line in outcome]
    text = "\n".join(out) + "\n"
    sys.stdout.write(text)
    if args.output:
        Path(args.output).write_text(text)
    return completed.returncode


if __name__ == "__main__":
    sys.exit(main())
