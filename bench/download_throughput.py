#!/usr/bin/env python3
"""Download benchmark: 1 GiB through Kestrino's real save path against curl, on loopback.

    bench/download_throughput.py --binary path/to/kestrino [--runs N] [--size BYTES]
                                 [--output FILE] [--no-memory-samples]

Everything runs in the end-to-end sandbox (tests/e2e/sandbox.py): the real binary in private
user, network, mount and PID namespaces under Xvfb, against the stand-in HTTPS service, which
serves the file from bench/download_routes.py (a repeating pattern, streamed; no large file is
stored anywhere but where it is saved).

One app is started and kept for the whole run. Kestrino and curl then take turns, N times each
(default 3), Kestrino first in every round:

    kestrino  the interaction page's link points at the file and gets a real pointer click; the
              save dialog "ファイルを保存" gets the target's full path typed into its name field
              and Return. The clock starts right before that Return and stops when the folder
              (polled every 50 ms) holds the final name, i.e. when the hidden temporary file has
              been renamed into place.
    curl      `curl -s -o FILE https://workspace.kestrino.test/...` with the sandbox's
              environment (it trusts the sandbox's test CA through the replaced system trust
              file). The clock starts right before the spawn and stops at the first 50 ms poll
              that finds curl exited and the file complete.

Every saved file is checked for its size and SHA-256 (computed from the pattern) and removed
before the next run; the sandbox's temporary folder must have 2 GiB free.

Memory is the sum of Pss in /proc/<pid>/smaps_rollup over the app's process tree (the app, the
WebKit web and network processes and their sandbox helpers), sampled every 200 ms. The growth of a
run is the peak during the transfer minus the value with the page idle right before the link is
clicked (so the save dialog counts too); the growth after a run is the value 2 s after the file
appeared, against the same baseline.

Targets: median Kestrino throughput at least 0.8 of median curl throughput, and median peak PSS
growth under 64 MiB. The report goes to stdout and to --output (default
bench/download-results-latest.txt). CPU time of the stand-in service is reported for each run:
one core's worth of it means the service, not the client, set the pace.
"""

import argparse
import hashlib
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time
import traceback
import uuid
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
E2E = ROOT / "tests" / "e2e"
sys.path.insert(0, str(E2E))
sys.path.insert(0, str(HERE))

import interaction_driver  # noqa: E402
import sandbox  # noqa: E402
import download_routes  # noqa: E402

SAVE_TITLE = "ファイルを保存"
ROUTES = HERE / "download_routes.py"
POLL = 0.05
PSS_EVERY = 4  # polls: 200 ms
SETTLE = 2.0
RUN_TIMEOUT = 600
NEEDED_FREE = 2 << 30
MIB = 1 << 20
TARGET_RATIO = 0.8
TARGET_GROWTH_MIB = 64
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def log(message):
    print(f"[bench] {message}", file=sys.stderr, flush=True)


# --- Processes ---------------------------------------------------------------------------------

def _stat(pid):
    """(ppid, cpu ticks) or None once gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[1]), int(fields[11]) + int(fields[12])


def tree(root_pid):
    """The pids of the process and all its descendants."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            found = _stat(int(entry.name))
            if found:
                parents[int(entry.name)] = found[0]
    members = {root_pid} if root_pid in parents else set()
    changed = True
    while changed:
        changed = False
        for pid, ppid in parents.items():
            if pid not in members and ppid in members:
                members.add(pid)
                changed = True
    return members


def name_of(pid):
    argv = sandbox.cmdline(pid)
    return Path(argv[0]).name if argv else "?"


def pss_kib(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss(root_pid):
    """{name: PSS KiB} over the tree, processes of one name summed."""
    totals = {}
    for pid in tree(root_pid):
        name = name_of(pid)
        totals[name] = totals.get(name, 0) + pss_kib(pid)
    return totals


def cpu_ticks(pids):
    return sum((_stat(pid) or (0, 0))[1] for pid in pids)


def cpu_by_pid(pids, into):
    """Remembers the last CPU ticks seen of each pid (a process that exits keeps its last)."""
    for pid in pids:
        found = _stat(pid)
        if found:
            into[pid] = (name_of(pid), found[1])
    return into


# --- The runs ----------------------------------------------------------------------------------

class Bench:
    def __init__(self, root, binary, size):
        self.binary, self.size = binary, size
        self.box = sandbox.Sandbox(root, route_modules=[ROUTES, interaction_driver.ROUTES])
        self.app = self.window = self.driver = self.dialogs = None
        self.exports = None
        self.service_pid = None
        self.sample_memory = True

    def start(self):
        self.box.start()
        # The save dialog is read through the accessibility bus, which the sandbox turns off.
        self.box.env.pop("GTK_A11Y", None)
        self.box.env.pop("NO_AT_BRIDGE", None)
        self.service_pid = next(p.pid for n, p in self.box._children if n == "service")
        self.exports = self.box.home / "exports"
        self.exports.mkdir(parents=True)
        free = shutil.disk_usage(self.exports).free
        if free < NEEDED_FREE:
            raise sandbox.SandboxError(f"{self.exports}: {free / MIB:.0f} MiB free, "
                                       f"{NEEDED_FREE / MIB:.0f} MiB needed")
        mark = len(self.box.reports())
        self.app = self.box.launch(self.binary, ["--skip-updates"])
        self.box.wait_for_report("load", after=mark, timeout=60, app=self.app)
        self.window = self.app.window(timeout=30)
        self.driver = interaction_driver.PageDriver(self.box, self.app, self.window)
        self.dialogs = interaction_driver.AppDialogs(self.box, self.app, self.window)

    def stop(self):
        self.box.stop()

    def fresh_page(self):
        loads = [r for r in self.box.reports()
                 if r.get("event") == "load" and r.get("host") == sandbox.WORKSPACE_HOST]
        return self.driver.go(interaction_driver.Page(loads[-1]),
                              "/app/kestrino/e2e/interaction")

    def url_path(self, name):
        return f"/app/kestrino/bench/download/{uuid.uuid4().hex}/{name}?size={self.size}"

    def check_file(self, path, expected_sha):
        size = path.stat().st_size
        digest = None
        if size == self.size:
            h = hashlib.sha256()
            with open(path, "rb") as f:
                while chunk := f.read(8 * MIB):
                    h.update(chunk)
            digest = h.hexdigest()
        return size, digest == expected_sha

    def kestrino_run(self, index, expected_sha):
        folder = self.exports / f"kestrino-{index}"
        folder.mkdir()
        target = folder / f"gib-{index}.bin"
        page = self.fresh_page()
        self.driver.set_link(page, self.url_path(target.name))
        time.sleep(SETTLE)
        base = tree_pss(self.app.pid)
        baseline = sum(base.values())
        self.driver.click(page, "link")
        dialog = self.dialogs.wait(SAVE_TITLE, timeout=30)
        dialog.keys("ctrl+a")
        dialog.type(str(target))
        dialog.focus()
        app_pids = tree(self.app.pid)
        service_cpu0 = cpu_ticks([self.service_pid])
        cpu0 = cpu_by_pid(app_pids, {})
        start = time.monotonic()
        self.box.xdotool("key", "--clearmodifiers", "Return")
        peak, peak_by_name, polls = baseline, base, 0
        cpu1 = {}
        temporary_seen = None
        while True:
            names = os.listdir(folder)
            if target.name in names:
                elapsed = time.monotonic() - start
                break
            if temporary_seen is None and any(n.startswith(".kestrino-") for n in names):
                temporary_seen = time.monotonic() - start
            if time.monotonic() - start > RUN_TIMEOUT:
                raise TimeoutError(f"{target} not there after {RUN_TIMEOUT} s; folder holds "
                                   f"{os.listdir(folder)}")
            if not self.app.running():
                raise sandbox.SandboxError(f"the app exited ({self.app.proc.returncode}); "
                                           f"stderr:\n{self.app.stderr()[-3000:]}")
            polls += 1
            if self.sample_memory and polls % PSS_EVERY == 0:
                sample = tree_pss(self.app.pid)
                app_pids |= tree(self.app.pid)
                cpu_by_pid(app_pids, cpu1)
                if sum(sample.values()) > peak:
                    peak, peak_by_name = sum(sample.values()), sample
            time.sleep(POLL)
        service_cpu = (cpu_ticks([self.service_pid]) - service_cpu0) / CLOCK_TICKS
        cpu_by_pid(app_pids, cpu1)
        cpu_names = {}
        for pid, (name, ticks) in cpu1.items():
            spent = ticks - cpu0.get(pid, (name, 0))[1]
            cpu_names[name] = cpu_names.get(name, 0) + spent / CLOCK_TICKS
        app_cpu = sum(cpu_names.values())
        # The last samples before the file appeared may have missed the end of the transfer.
        sample = tree_pss(self.app.pid)
        if sum(sample.values()) > peak:
            peak, peak_by_name = sum(sample.values()), sample
        time.sleep(SETTLE)
        after = sum(tree_pss(self.app.pid).values())
        leftovers = sorted(n for n in os.listdir(folder) if n != target.name)
        shown = sorted(self.dialogs.shown().values())
        size, checksum_ok = self.check_file(target, expected_sha)
        shutil.rmtree(folder)
        return {
            "tool": "kestrino", "elapsed": elapsed, "size": size, "checksum_ok": checksum_ok,
            "baseline_mib": baseline / 1024, "peak_growth_mib": (peak - baseline) / 1024,
            "after_growth_mib": (after - baseline) / 1024,
            "peak_by_name": {k: (peak_by_name.get(k, 0) - base.get(k, 0)) / 1024
                             for k in sorted(set(base) | set(peak_by_name))},
            "service_cpu": service_cpu, "client_cpu": app_cpu, "cpu_by_name": cpu_names,
            "temporary_seen": temporary_seen,
            "leftovers": leftovers, "dialogs_after": shown,
        }

    def curl_run(self, index, expected_sha):
        folder = self.exports / f"curl-{index}"
        folder.mkdir()
        target = folder / f"gib-{index}.bin"
        url = f"https://{sandbox.WORKSPACE_HOST}{self.url_path(target.name)}"
        service_cpu0 = cpu_ticks([self.service_pid])
        start = time.monotonic()
        proc = subprocess.Popen(["curl", "-s", "-o", str(target), url], env=self.box.env,
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        client_ticks = 0
        while True:
            if proc.poll() is not None and target.name in os.listdir(folder) \
                    and target.stat().st_size >= self.size:
                elapsed = time.monotonic() - start
                break
            if proc.poll() is not None and proc.returncode != 0:
                raise sandbox.SandboxError(f"curl failed ({proc.returncode}): "
                                           f"{proc.stderr.read().decode(errors='replace')}")
            if time.monotonic() - start > RUN_TIMEOUT:
                sandbox.stop_process(proc, "curl")
                raise TimeoutError(f"curl: not done after {RUN_TIMEOUT} s")
            if proc.poll() is None:
                client_ticks = (_stat(proc.pid) or (0, client_ticks))[1]
            time.sleep(POLL)
        proc.stderr.close()
        service_cpu = (cpu_ticks([self.service_pid]) - service_cpu0) / CLOCK_TICKS
        size, checksum_ok = self.check_file(target, expected_sha)
        shutil.rmtree(folder)
        return {"tool": "curl", "elapsed": elapsed, "size": size, "checksum_ok": checksum_ok,
                "service_cpu": service_cpu,
                # The last poll before curl exited: a lower bound of its own CPU time.
                "client_cpu": client_ticks / CLOCK_TICKS}


# --- The report --------------------------------------------------------------------------------

def machine_lines(binary):
    def output(command):
        try:
            return subprocess.run(command, capture_output=True, text=True,
                                  timeout=10).stdout.strip()
        except (OSError, subprocess.TimeoutExpired):
            return "?"

    cpu = next((line.split(":", 1)[1].strip() for line in
                Path("/proc/cpuinfo").read_text().splitlines() if line.startswith("model name")),
               "?")
    webkit = output(["dpkg-query", "-W", "-f", "${Version}", "libwebkitgtk-6.0-4"])
    curl = output(["curl", "--version"]).splitlines()[:1]
    return [f"machine: {cpu}, {os.cpu_count()} CPUs, Linux {platform.release()}",
            f"binary: {binary}", f"WebKitGTK 6.0: {webkit}", f"{curl[0] if curl else 'curl ?'}",
            f"python (stand-in service): {platform.python_version()}"]


def mib_per_s(size, seconds):
    return size / MIB / seconds


def loadavg():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def report(results, args, binary, load_before):
    lines = [f"Download benchmark, {time.strftime('%Y-%m-%d %H:%M:%S %z')}",
             *machine_lines(binary),
             # Other work on the machine takes cores from the engine's network process first.
             f"load average (1, 5, 15 min): {load_before} before the runs, {loadavg()} after",
             f"file: {args.size} bytes ({args.size / MIB:.0f} MiB), HTTPS over loopback in the "
             f"e2e sandbox; {args.runs} runs each, alternating"
             + ("; no PSS samples during transfers" if args.no_memory_samples else ""), ""]
    for r in results:
        mark = "ok" if r["size"] == args.size and r["checksum_ok"] else "WRONG"
        line = (f"{r['tool']:<8} run {r['index']}: {r['elapsed']:7.3f} s  "
                f"{mib_per_s(args.size, r['elapsed']):7.1f} MiB/s  size {r['size']} "
                f"sha256 {'ok' if r['checksum_ok'] else 'MISMATCH'} [{mark}]  "
                f"CPU s: service {r['service_cpu']:.2f}, client {r['client_cpu']:.2f}")
        lines.append(line)
        if r["tool"] == "kestrino":
            by_name = ", ".join(f"{k} {v:+.1f}" for k, v in r["peak_by_name"].items())
            lines.append(f"{'':<8}        PSS before {r['baseline_mib']:.1f} MiB, peak growth "
                         f"{r['peak_growth_mib']:+.1f} MiB ({by_name}), 2 s after "
                         f"{r['after_growth_mib']:+.1f} MiB")
            cpu = ", ".join(f"{k} {v:.2f}" for k, v in sorted(r["cpu_by_name"].items()))
            lines.append(f"{'':<8}        client CPU s by process: {cpu}")
            seen = r["temporary_seen"]
            lines.append(f"{'':<8}        hidden temporary file first seen "
                         + (f"{seen:.2f} s after Return" if seen is not None else "never"))
            if r["leftovers"] or r["dialogs_after"]:
                lines.append(f"{'':<8}        left in the folder: {r['leftovers']}, "
                             f"dialogs shown after: {r['dialogs_after']}")
    ours = [r for r in results if r["tool"] == "kestrino"]
    theirs = [r for r in results if r["tool"] == "curl"]
    k_time = statistics.median(r["elapsed"] for r in ours)
    c_time = statistics.median(r["elapsed"] for r in theirs)
    k_rate, c_rate = mib_per_s(args.size, k_time), mib_per_s(args.size, c_time)
    ratio = k_rate / c_rate
    growth = statistics.median(r["peak_growth_mib"] for r in ours)
    worst = max(r["peak_growth_mib"] for r in ours)
    after = statistics.median(r["after_growth_mib"] for r in ours)
    all_ok = all(r["size"] == args.size and r["checksum_ok"] for r in results)
    lines += ["", "medians:",
              f"  kestrino  {k_time:.3f} s  {k_rate:.1f} MiB/s",
              f"  curl      {c_time:.3f} s  {c_rate:.1f} MiB/s",
              f"  throughput ratio kestrino/curl: {ratio:.3f} (target >= {TARGET_RATIO}): "
              f"{'MET' if ratio >= TARGET_RATIO else 'NOT MET'}",
              f"  PSS peak growth during the transfer: {growth:.1f} MiB (worst run {worst:.1f}; "
              f"target < {TARGET_GROWTH_MIB}): "
              f"{'MET' if growth < TARGET_GROWTH_MIB else 'NOT MET'}",
              f"  PSS growth 2 s after the file appeared: {after:.1f} MiB",
              f"  every saved file had the right size and checksum: {'yes' if all_ok else 'NO'}"]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True, help="the kestrino binary to measure")
    parser.add_argument("--runs", type=int, default=3, help="runs of each (default 3)")
    parser.add_argument("--size", type=int, default=download_routes.GIB,
                        help="bytes to transfer (default 1 GiB)")
    parser.add_argument("--output", default=str(HERE / "download-results-latest.txt"))
    parser.add_argument("--no-memory-samples", action="store_true",
                        help="no PSS samples during the transfer (to see what sampling costs)")
    args = parser.parse_args()
    binary = Path(args.binary).resolve()
    if not binary.is_file():
        parser.error(f"{binary}: no such file")
    if not shutil.which("curl"):
        parser.error("curl is required")

    root = sandbox.enter_namespace()  # outside, this re-runs the script inside and exits
    expected = download_routes.expected_sha256(args.size)
    log(f"expected sha256 of {args.size} bytes: {expected}")
    bench = Bench(root, binary, args.size)
    bench.sample_memory = not args.no_memory_samples
    results = []
    load_before = loadavg()
    try:
        bench.start()
        for index in range(1, args.runs + 1):
            for run in (bench.kestrino_run, bench.curl_run):
                result = run(index, expected)
                result["index"] = index
                results.append(result)
                log(f"{result['tool']} run {index}: {result['elapsed']:.3f} s, "
                    f"{mib_per_s(args.size, result['elapsed']):.1f} MiB/s, "
                    f"checksum {'ok' if result['checksum_ok'] else 'MISMATCH'}"
                    + (f", PSS peak growth {result['peak_growth_mib']:+.1f} MiB"
                       if "peak_growth_mib" in result else ""))
        text = report(results, args, binary, load_before)
    except BaseException:
        text = ("Download benchmark: FAILED before it finished\n"
                + "".join(f"{r['tool']} run {r['index']}: {r['elapsed']:.3f} s\n" for r in results)
                + traceback.format_exc())
        raise
    finally:
        bench.stop()
        if "text" in locals():
            sys.stdout.write(text)
            Path(args.output).write_text(text)
            log(f"written to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
