#!/usr/bin/env python3
"""Download benchmark: 1 GiB through Kestrino's real save path against curl and the floors under it.

    bench/download_throughput.py --binary path/to/kestrino [--runs N] [--size BYTES]
                                 [--only NAME]... [--perf FOLDER] [--output FILE]
                                 [--no-memory-samples]

Everything runs in the end-to-end sandbox (tests/e2e/sandbox/): private user, network, mount and
PID namespaces under Xvfb, against the stand-in HTTPS service, which serves the file from
bench/download_routes.py (a repeating pattern, streamed in 1 MiB writes; no large file is stored
anywhere but where it is saved). Every client gets the same file from the same server on the same
loopback; the TLS version and cipher the server negotiated are printed for every run.

Contenders, N runs each (default 3), in rounds whose first contender rotates:

    kestrino  the real binary, started once for the whole run. The interaction page's link
              points at the file and gets a real pointer click; the save dialog "ファイルを保存"
              gets the target's full path typed into its name field and Return. The clock starts
              right before that Return and stops when the folder (polled every 50 ms) holds the
              final name, i.e. when the hidden temporary file has been renamed into place.
    floor     bench/download_floor.c: a bare GTK window and WebKitGTK web view loading the file's
              address; the engine's own policy makes the attachment a download, which is given
              a hidden temporary name next to the target and renamed on "finished". Started fresh
              for every run; the clock starts when the benchmark answers its destination question
              (as Kestrino's at the dialog's Return) and stops as Kestrino's does.
    floor-direct (only with --only)
              the same floor, but the download is asked of the network session
              (webkit_network_session_download_uri), as a link with a download attribute makes
              it, instead of a page load that the engine turns into a download.
    soup-8k, soup-64k
              bench/soup_floor.c: libsoup 3 with glib-networking's TLS, the HTTP and TLS stack of
              the engine's network process, without the engine: read in 8 KiB (the engine's
              download block) or 64 KiB blocks and written to the file.
    curl      `curl -s -o FILE URL`.
    The last three are timed from their spawn to their exit with the file complete; they trust
    the sandbox's test CA through the replaced system trust file, as the engine does.

Every saved file is checked for its size and SHA-256 (computed from the pattern) and removed
before the next run; the sandbox's temporary folder must have 2 GiB free. The floors are compiled
with cc and pkg-config into --build-dir (default build-bench/).

Memory is sampled every 200 ms over each client's process tree (for Kestrino and the floor: the
app, the engine's web and network processes and their sandbox helpers) as private memory
(Private_Clean + Private_Dirty of /proc/<pid>/smaps_rollup) and as PSS. A run's growth is the
peak during the transfer minus the value with the page idle before the link is clicked (so the
save dialog counts too); Kestrino's growth from the dialog's answer and 2 s after the file
appeared are printed beside it. PSS shares every mapped library page among all the processes
mapping it on the whole machine, so it moves whenever other engine processes start or stop
anywhere; private memory does not, and the memory target is judged on it.

CPU is utime + stime per process (from /proc, sampled; reaped children through wait4). --perf
records software cpu-clock samples of the Kestrino and floor trees with perf (user space only
where perf_event_paranoid forbids kernel samples).

Targets: median Kestrino throughput at least 0.8 of median curl throughput, and median peak
growth under 64 MiB. The report goes to stdout and to --output (default
bench/download-results-latest.txt). CPU time of the stand-in service is printed for each run:
one core's worth of it would mean the service, not the client, set the pace.
"""

import argparse
import hashlib
import json
import os
import platform
import shutil
import signal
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

import accessibility  # noqa: E402
import download_routes  # noqa: E402
import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import SAVE_TITLE  # noqa: E402

ROUTES = HERE / "download_routes.py"
POLL = 0.05
PSS_EVERY = 4  # polls: 200 ms
SETTLE = 2.0
RUN_TIMEOUT = 600
NEEDED_FREE = 2 << 30
MIB = 1 << 20
TARGET_RATIO = 0.8
# Against the browser a user would compare with, on the same file and server.
CHROMIUM_TARGET_RATIO = 0.8
CHROMIUM = "/usr/bin/chromium"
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
    # Chromium rewrites its command line into one string, its arguments and their paths included.
    return Path(argv[0].split(" ", 1)[0]).name if argv else "?"


KINDS = ("private", "pss")


def memory_kib(pid):
    """(private, PSS) KiB of a process: Private_Clean + Private_Dirty, and Pss."""
    private = pss = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                private += int(line.split()[1])
            elif line.startswith("Pss:"):
                pss = int(line.split()[1])
    except OSError:
        pass
    return private, pss


def tree_memory(root_pid):
    """{kind: {name: KiB}} over the tree, processes of one name summed."""
    totals = {kind: {} for kind in KINDS}
    for pid in tree(root_pid):
        name = name_of(pid)
        for kind, kib in zip(KINDS, memory_kib(pid)):
            totals[kind][name] = totals[kind].get(name, 0) + kib
    return totals


def cpu_ticks(pids):
    return sum((_stat(pid) or (0, 0))[1] for pid in pids)


def cpu_by_pid(pids, into):
    """Remembers the last CPU ticks seen of each pid (a process that exits keeps its last)."""
    for pid in pids:
        found = _stat(pid)
        if found:
            name = name_of(pid)
            # An exited, unreaped process has no command line left; keep the name seen before.
            if name == "?" and pid in into:
                name = into[pid][0]
            into[pid] = (name, found[1])
    return into


# --- The runs ----------------------------------------------------------------------------------

def growth(now, base):
    """(total MiB, {name: MiB}) of now against base, both {name: KiB}."""
    return (sum(now.values()) - sum(base.values())) / 1024, {
        k: (now.get(k, 0) - base.get(k, 0)) / 1024 for k in sorted(set(base) | set(now))}


class Sampler:
    """Memory (every PSS_EVERY polls) and CPU of a process tree during one transfer.

    Both private memory and PSS are kept. PSS divides every shared page among all the processes
    on the machine that map it, so it moves when other engine processes start or end anywhere on
    the machine; private memory is the tree's own."""

    def __init__(self, root_pid, enabled):
        self.root_pid, self.enabled = root_pid, enabled
        self.pids = tree(root_pid)
        self.base = tree_memory(root_pid)
        self.answer_base = None
        self.peak = {kind: self.base[kind] for kind in KINDS}
        self.cpu0 = cpu_by_pid(self.pids, {})
        self.cpu1 = {}
        self.polls = 0

    def mark_answer(self):
        """A second baseline, right before the destination is given: what the save dialog took
        is then apart from what the transfer takes."""
        self.pids |= tree(self.root_pid)
        self.answer_base = tree_memory(self.root_pid)

    def poll(self):
        self.polls += 1
        if self.polls % PSS_EVERY == 0:
            self.pids |= tree(self.root_pid)
            cpu_by_pid(self.pids, self.cpu1)
            if self.enabled:
                self._sample()

    def _sample(self):
        sample = tree_memory(self.root_pid)
        for kind in KINDS:
            if sum(sample[kind].values()) > sum(self.peak[kind].values()):
                self.peak[kind] = sample[kind]

    def end(self):
        cpu_by_pid(self.pids, self.cpu1)
        # The last samples before the file appeared may have missed the end of the transfer.
        self._sample()
        cpu_names = {}
        for pid, (name, ticks) in self.cpu1.items():
            spent = ticks - self.cpu0.get(pid, (name, 0))[1]
            cpu_names[name] = cpu_names.get(name, 0) + spent / CLOCK_TICKS
        measured = {"client_cpu": sum(cpu_names.values()), "cpu_by_name": cpu_names,
                    "baseline_mib": {k: sum(self.base[k].values()) / 1024 for k in KINDS}}
        for kind in KINDS:
            measured[f"{kind}_growth"] = growth(self.peak[kind], self.base[kind])
            if self.answer_base is not None:
                measured[f"{kind}_answer_growth"] = growth(self.peak[kind],
                                                           self.answer_base[kind])
        return measured


class Profiler:
    """perf record (software cpu-clock samples, call graphs by frame pointer) of some pids."""

    def __init__(self, folder, name, pids):
        self.proc = None
        if folder is None:
            return
        out = Path(folder) / f"{name}.data"
        self.proc = subprocess.Popen(
            ["perf", "record", "-q", "-e", "cpu-clock", "-F", "499", "-g", "-o", str(out),
             "-p", ",".join(str(p) for p in sorted(pids))],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.proc is not None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                sandbox.stop_process(self.proc, "perf")


class Bench:
    def __init__(self, root, binary, size, floors):
        self.binary, self.size, self.floors = binary, size, floors
        self.box = sandbox.Sandbox(root, route_modules=[ROUTES, driver.INTERACTION_ROUTES])
        self.app = self.window = self.driver = self.dialogs = None
        self.exports = None
        self.service_pid = None
        self.sample_memory = True
        self.perf_folder = None

    def start(self, with_app):
        self.box.start()
        # The save dialog is read through the accessibility bus.
        accessibility.join_bus(self.box)
        self.service_pid = self.box.service_pid
        self.exports = self.box.home / "exports"
        self.exports.mkdir(parents=True)
        free = shutil.disk_usage(self.exports).free
        if free < NEEDED_FREE:
            raise sandbox.SandboxError(f"{self.exports}: {free / MIB:.0f} MiB free, "
                                       f"{NEEDED_FREE / MIB:.0f} MiB needed")
        if not with_app:
            return
        mark = len(self.box.reports())
        self.app = self.box.launch(self.binary, ["--skip-updates"])
        self.box.wait_for_report("load", after=mark, timeout=60, app=self.app)
        self.window = self.app.window(timeout=30)
        self.driver = driver.PageDriver(self.box, self.app, self.window)
        self.dialogs = accessibility.AppDialogs(self.box, self.app, self.window)

    def stop(self):
        self.box.stop()

    def fresh_page(self):
        return self.driver.go(self.driver.current_page(), "/app/kestrino/e2e/interaction")

    def url_path(self, token, name):
        return f"/app/kestrino/bench/download/{token}/{name}?size={self.size}"

    def url(self, token, name):
        return f"https://{sandbox.WORKSPACE_HOST}{self.url_path(token, name)}"

    def tls_of(self, token):
        for entry in self.box.requests():
            if entry.get("bench_transfer") == token and entry.get("state") == "tls":
                return f"{entry['version']} {entry['cipher']}"
        return "?"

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

    def prepare(self, tool, index):
        folder = self.exports / f"{tool}-{index}"
        folder.mkdir()
        return folder, folder / f"gib-{index}.bin", uuid.uuid4().hex

    def transfer(self, folder, target, start, sampler, alive):
        """Polls until the folder holds the final name; returns (elapsed, temporary first seen)."""
        temporary_seen = None
        while True:
            names = os.listdir(folder)
            if target.name in names:
                return time.monotonic() - start, temporary_seen
            if temporary_seen is None and any(n.startswith(".") for n in names):
                temporary_seen = time.monotonic() - start
            if time.monotonic() - start > RUN_TIMEOUT:
                raise TimeoutError(f"{target} not there after {RUN_TIMEOUT} s; folder holds "
                                   f"{os.listdir(folder)}")
            alive()
            sampler.poll()
            time.sleep(POLL)

    def finish(self, tool, folder, target, token, expected_sha, elapsed, service_cpu0, measured,
               **extra):
        service_cpu = (cpu_ticks([self.service_pid]) - service_cpu0) / CLOCK_TICKS
        leftovers = sorted(n for n in os.listdir(folder) if n != target.name)
        size, checksum_ok = self.check_file(target, expected_sha)
        shutil.rmtree(folder)
        return {"tool": tool, "elapsed": elapsed, "size": size, "checksum_ok": checksum_ok,
                "service_cpu": service_cpu, "tls": self.tls_of(token), "leftovers": leftovers,
                **measured, **extra}

    def kestrino_run(self, index, expected_sha):
        folder, target, token = self.prepare("kestrino", index)
        page = self.fresh_page()
        self.driver.set_link(page, "link", self.url_path(token, target.name))
        time.sleep(SETTLE)
        sampler = Sampler(self.app.pid, self.sample_memory)
        self.driver.click(page, "link")
        dialog = self.dialogs.wait(SAVE_TITLE, timeout=30)
        dialog.keys("ctrl+a")
        dialog.type(str(target))
        dialog.focus()
        sampler.mark_answer()
        profiler = Profiler(self.perf_folder, f"kestrino-{index}", sampler.pids)
        service_cpu0 = cpu_ticks([self.service_pid])
        start = time.monotonic()
        self.box.xdotool("key", "--clearmodifiers", "Return")

        elapsed, temporary_seen = self.transfer(
            folder, target, start, sampler, lambda: self.app.check_running(target.name))
        profiler.stop()
        measured = sampler.end()
        time.sleep(SETTLE)
        after = tree_memory(self.app.pid)
        for kind in KINDS:
            measured[f"{kind}_after_growth"] = growth(after[kind], sampler.base[kind])
        shown = sorted(self.dialogs.shown().values())
        return self.finish("kestrino", folder, target, token, expected_sha, elapsed,
                           service_cpu0, measured, temporary_seen=temporary_seen,
                           dialogs_after=shown)

    def floor_run(self, index, expected_sha, tool="floor", start_with="load"):
        folder, target, token = self.prepare(tool, index)
        proc = subprocess.Popen([str(self.floors["floor"]), f"--start={start_with}",
                                 self.url(token, target.name), str(target)],
                                env=self.box.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                cwd=self.box.home, start_new_session=True)
        try:
            line = sandbox.read_line(proc.stdout, 60, "download_floor")
            if line != "decide":
                raise sandbox.SandboxError(f"download_floor printed {line!r}")
            # The same idle time as Kestrino's page gets before its link is clicked.
            time.sleep(SETTLE)
            sampler = Sampler(proc.pid, self.sample_memory)
            profiler = Profiler(self.perf_folder, f"{tool}-{index}", sampler.pids)
            service_cpu0 = cpu_ticks([self.service_pid])
            start = time.monotonic()
            proc.stdin.write(b"\n")
            proc.stdin.flush()

            def alive():
                if proc.poll() is not None and target.name not in os.listdir(folder):
                    raise sandbox.SandboxError(f"download_floor exited ({proc.returncode})")

            elapsed, temporary_seen = self.transfer(folder, target, start, sampler, alive)
            profiler.stop()
            measured = sampler.end()
            done = sandbox.read_line(proc.stdout, 30, "download_floor")
            if not done.startswith("done "):
                raise sandbox.SandboxError(f"download_floor printed {done!r}")
            proc.wait(30)
        finally:
            sandbox.stop_process(proc, "download_floor")
        return self.finish(tool, folder, target, token, expected_sha, elapsed, service_cpu0,
                           measured, temporary_seen=temporary_seen, printed=done)

    def command_run(self, tool, command, index, expected_sha):
        """A client that fetches the file by itself: the clock runs from its spawn to its exit
        with the file complete."""
        folder, target, token = self.prepare(tool, index)
        service_cpu0 = cpu_ticks([self.service_pid])
        start = time.monotonic()
        proc = subprocess.Popen(command(self.url(token, target.name), target), env=self.box.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        sampler = Sampler(proc.pid, self.sample_memory)
        usage = None
        while True:
            # wait4, not poll(): the reaped child's own CPU time comes with it.
            pid, status, rusage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                proc.returncode = os.waitstatus_to_exitcode(status)
                usage = rusage
                if proc.returncode != 0:
                    raise sandbox.SandboxError(
                        f"{tool} failed ({proc.returncode}): {proc.stdout.read().decode()} "
                        f"{proc.stderr.read().decode(errors='replace')}")
            if usage and target.name in os.listdir(folder) and target.stat().st_size >= self.size:
                elapsed = time.monotonic() - start
                break
            if time.monotonic() - start > RUN_TIMEOUT:
                sandbox.stop_process(proc, tool)
                raise TimeoutError(f"{tool}: not done after {RUN_TIMEOUT} s")
            sampler.poll()
            time.sleep(POLL)
        printed = proc.stdout.read().decode(errors="replace").strip()
        proc.stdout.close()
        proc.stderr.close()
        measured = sampler.end()
        measured["client_cpu"] = usage.ru_utime + usage.ru_stime
        measured["cpu_by_name"] = {tool: measured["client_cpu"]}
        if printed:
            measured["printed"] = printed
        return self.finish(tool, folder, target, token, expected_sha, elapsed, service_cpu0,
                           measured)

    def curl_run(self, index, expected_sha):
        return self.command_run("curl", lambda url, target: ["curl", "-s", "-o", str(target), url],
                                index, expected_sha)

    def chromium_run(self, index, expected_sha):
        """Chromium --app on the attachment's address, saving without a question into the run's
        folder (its preference), as a user's browser with a download folder set does. The clock
        runs from the service starting to send the body to the final name in the folder
        (Chromium writes a .crdownload file and renames it), so Chromium's own launch is not in
        it, as Kestrino's is not."""
        folder, target, token = self.prepare("chromium", index)
        profile = self.box.root / "chromium-downloads" / str(index)
        shutil.rmtree(profile, ignore_errors=True)
        home, data = profile / "home", profile / "user-data"
        (data / "Default").mkdir(parents=True)
        (data / "Default" / "Preferences").write_text(json.dumps(
            {"download": {"default_directory": str(folder), "prompt_for_download": False,
                          "directory_upgrade": True},
             "savefile": {"default_directory": str(folder)}}))
        # Chromium on Linux takes local trust anchors from the NSS database in its home.
        nssdb = home / ".pki" / "nssdb"
        nssdb.mkdir(parents=True)
        sandbox.run(["certutil", "-N", "-d", f"sql:{nssdb}", "--empty-password"])
        sandbox.run(["certutil", "-A", "-d", f"sql:{nssdb}", "-n", "Kestrino Test CA",
                     "-t", "C,,", "-i", str(self.box.tls / "ca.pem")])
        command = [CHROMIUM, *(["--no-sandbox"] if os.geteuid() == 0 else []),
                   "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", "--disable-quic",
                   "--password-store=basic", f"--user-data-dir={data}",
                   f"--app={self.url(token, target.name)}"]
        service_cpu0 = cpu_ticks([self.service_pid])
        proc = subprocess.Popen(command, env=dict(self.box.env, HOME=str(home)),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, cwd=home, start_new_session=True)
        try:
            sampler = Sampler(proc.pid, self.sample_memory)
            spawned = time.monotonic()
            while True:
                names = os.listdir(folder)
                if target.name in names and not any(n.endswith(".crdownload") for n in names):
                    done_wall = time.time()
                    break
                if proc.poll() is not None:
                    raise sandbox.SandboxError(f"chromium exited ({proc.returncode})")
                if time.monotonic() - spawned > RUN_TIMEOUT:
                    raise TimeoutError(f"chromium: {target} not there after {RUN_TIMEOUT} s")
                sampler.poll()
                time.sleep(POLL)
            measured = sampler.end()
        finally:
            members = tree(proc.pid)
            sandbox.stop_process(proc, "chromium")
            for pid in members:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        started = [e["time"] for e in self.box.requests()
                   if e.get("bench_transfer") == token and e.get("state") == "started"]
        if not started:
            raise sandbox.SandboxError("chromium: the service never started sending the file")
        shutil.rmtree(profile, ignore_errors=True)
        return self.finish("chromium", folder, target, token, expected_sha,
                           done_wall - started[0], service_cpu0, measured)

    def soup_run(self, block):
        def run(index, expected_sha):
            return self.command_run(
                f"soup-{block // 1024}k",
                lambda url, target: [str(self.floors["soup"]), f"--block={block}", url,
                                     str(target)], index, expected_sha)
        return run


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


def median_of(runs, key):
    return statistics.median(r[key] for r in runs)


def report(results, args, binary, load_before):
    gib = args.size / (1 << 30)
    lines = [f"Download benchmark, {time.strftime('%Y-%m-%d %H:%M:%S %z')}",
             *machine_lines(binary),
             # Other work on the machine takes cores from the engine's network process first.
             f"load average (1, 5, 15 min): {load_before} before the runs, {loadavg()} after",
             f"file: {args.size} bytes ({args.size / MIB:.0f} MiB), HTTPS over loopback in the "
             f"e2e sandbox; {args.runs} runs each, alternating, the first of a round rotating"
             + ("; no memory samples during transfers" if args.no_memory_samples else "")
             + ("; perf recording the kestrino and floor trees (their timings are perturbed)"
                if args.perf else ""), ""]
    for r in results:
        mark = "ok" if r["size"] == args.size and r["checksum_ok"] else "WRONG"
        lines.append(f"{r['tool']:<9} run {r['index']}: {r['elapsed']:7.3f} s  "
                     f"{mib_per_s(args.size, r['elapsed']):7.1f} MiB/s  size {r['size']} "
                     f"sha256 {'ok' if r['checksum_ok'] else 'MISMATCH'} [{mark}]  "
                     f"CPU s: service {r['service_cpu']:.2f}, client {r['client_cpu']:.2f}  "
                     f"{r['tls']}")
        pad = " " * 17
        if len(r["cpu_by_name"]) > 1:
            cpu = ", ".join(f"{k} {v:.2f}" for k, v in sorted(r["cpu_by_name"].items()))
            lines.append(f"{pad}client CPU s by process: {cpu}")
        for kind in KINDS:
            total, by_name = r[f"{kind}_growth"]
            parts = [f"{kind} before {r['baseline_mib'][kind]:.1f} MiB, peak growth "
                     f"{total:+.1f} ({', '.join(f'{k} {v:+.1f}' for k, v in by_name.items())})"]
            if f"{kind}_answer_growth" in r:
                parts.append(f"from the dialog's answer {r[f'{kind}_answer_growth'][0]:+.1f}")
            if f"{kind}_after_growth" in r:
                parts.append(f"2 s after {r[f'{kind}_after_growth'][0]:+.1f}")
            lines.append(f"{pad}{', '.join(parts)} MiB")
        if "printed" in r:
            lines.append(f"{pad}printed: {r['printed']}")
        if "temporary_seen" in r:
            seen = r["temporary_seen"]
            lines.append(f"{pad}hidden temporary file first seen "
                         + (f"{seen:.2f} s after the answer" if seen is not None else "never"))
        if r["leftovers"] or r.get("dialogs_after"):
            lines.append(f"{pad}left in the folder: {r['leftovers']}, dialogs shown after: "
                         f"{r.get('dialogs_after', [])}")
    tools = list(dict.fromkeys(r["tool"] for r in results))
    by_tool = {tool: [r for r in results if r["tool"] == tool] for tool in tools}
    rate = {tool: mib_per_s(args.size, median_of(runs, "elapsed"))
            for tool, runs in by_tool.items()}
    lines += ["", "medians:"]
    for tool, runs in by_tool.items():
        names = sorted({k for r in runs for k in r["cpu_by_name"]})
        cpu = ", ".join(f"{k} {statistics.median(r['cpu_by_name'].get(k, 0) for r in runs) / gib:.2f}"
                        for k in names)
        lines.append(f"  {tool:<9} {median_of(runs, 'elapsed'):7.3f} s  {rate[tool]:7.1f} MiB/s  "
                     f"client CPU s/GiB: {cpu}")
    for tool in tools:
        if tool != "curl" and "curl" in rate:
            lines.append(f"  throughput ratio {tool}/curl: {rate[tool] / rate['curl']:.3f}")
    if "kestrino" in rate and "floor" in rate:
        lines.append(f"  throughput ratio kestrino/floor: {rate['kestrino'] / rate['floor']:.3f}")
    if "kestrino" in rate and "chromium" in rate:
        lines.append(f"  throughput ratio kestrino/chromium: "
                     f"{rate['kestrino'] / rate['chromium']:.3f} (target at least "
                     f"{CHROMIUM_TARGET_RATIO})")
    for tool in tools:
        runs = by_tool[tool]
        for kind in KINDS:
            key = f"{kind}_answer_growth" if f"{kind}_answer_growth" in runs[0] else None
            text = (f"  {tool:<9} {kind} peak growth: median "
                    f"{statistics.median(r[f'{kind}_growth'][0] for r in runs):.1f} MiB, worst "
                    f"{max(r[f'{kind}_growth'][0] for r in runs):.1f}")
            if key:
                text += (f"; from the dialog's answer median "
                         f"{statistics.median(r[key][0] for r in runs):.1f}, worst "
                         f"{max(r[key][0] for r in runs):.1f}")
            lines.append(text)
    if "kestrino" in rate and "curl" in rate:
        ratio = rate["kestrino"] / rate["curl"]
        ours = by_tool["kestrino"]
        private = statistics.median(r["private_growth"][0] for r in ours)
        pss = statistics.median(r["pss_growth"][0] for r in ours)
        lines += [f"  target: kestrino/curl >= {TARGET_RATIO}: "
                  f"{'MET' if ratio >= TARGET_RATIO else 'NOT MET'} ({ratio:.3f})",
                  f"  target: kestrino memory growth < {TARGET_GROWTH_MIB} MiB (private, median "
                  f"of peaks): {'MET' if private < TARGET_GROWTH_MIB else 'NOT MET'} "
                  f"({private:.1f}; PSS {pss:.1f})",
                  "  kestrino growth 2 s after the file appeared: private "
                  f"{statistics.median(r['private_after_growth'][0] for r in ours):.1f} MiB, PSS "
                  f"{statistics.median(r['pss_after_growth'][0] for r in ours):.1f} MiB"]
    all_ok = all(r["size"] == args.size and r["checksum_ok"] for r in results)
    lines.append(f"  every saved file had the right size and checksum: {'yes' if all_ok else 'NO'}")
    return "\n".join(lines) + "\n"


def build_floors(build_dir):
    build_dir.mkdir(parents=True, exist_ok=True)
    floors = {}
    for name, source, packages in (("floor", "download_floor.c", ["gtk4", "webkitgtk-6.0"]),
                                   ("soup", "soup_floor.c", ["libsoup-3.0"])):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", *packages], check=True,
                               capture_output=True, text=True).stdout.split()
        floors[name] = build_dir / source.removesuffix(".c")
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-Werror", str(HERE / source), "-o",
                        str(floors[name]), *flags], check=True)
    return floors


CONTENDERS = ("kestrino", "floor", "floor-direct", "chromium", "soup-8k", "soup-64k", "curl")
# Measured unless --only says otherwise; floor-direct only when asked for.
DEFAULT_CONTENDERS = ("kestrino", "floor", "chromium", "soup-8k", "soup-64k", "curl")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True, help="the kestrino binary to measure")
    parser.add_argument("--runs", type=int, default=3, help="runs of each (default 3)")
    parser.add_argument("--size", type=int, default=download_routes.GIB,
                        help="bytes to transfer (default 1 GiB)")
    parser.add_argument("--only", action="append", choices=CONTENDERS,
                        help="measure only these (repeatable; default all but floor-direct)")
    parser.add_argument("--build-dir", default=str(ROOT / "build-bench"),
                        help="where the floors are compiled (default build-bench/)")
    parser.add_argument("--perf", metavar="FOLDER",
                        help="perf record the kestrino and floor process trees into FOLDER")
    parser.add_argument("--output", default=str(HERE / "download-results-latest.txt"))
    parser.add_argument("--no-memory-samples", action="store_true",
                        help="no memory samples during the transfer (to see what sampling costs)")
    args = parser.parse_args()
    binary = Path(args.binary).resolve()
    if not binary.is_file():
        parser.error(f"{binary}: no such file")
    if not shutil.which("curl"):
        parser.error("curl is required")
    contenders = args.only or list(DEFAULT_CONTENDERS)

    root = sandbox.enter_namespace()  # outside, this re-runs the script inside and exits
    floors = build_floors(Path(args.build_dir).resolve())
    expected = download_routes.expected_sha256(args.size)
    log(f"expected sha256 of {args.size} bytes: {expected}")
    bench = Bench(root, binary, args.size, floors)
    bench.sample_memory = not args.no_memory_samples
    if args.perf:
        Path(args.perf).mkdir(parents=True, exist_ok=True)
        bench.perf_folder = Path(args.perf)
    runners = {"kestrino": bench.kestrino_run, "floor": bench.floor_run,
               "floor-direct": lambda index, sha: bench.floor_run(index, sha, "floor-direct",
                                                                  "download"),
               "chromium": bench.chromium_run, "soup-8k": bench.soup_run(8 << 10), "soup-64k": bench.soup_run(64 << 10),
               "curl": bench.curl_run}
    results = []
    load_before = loadavg()
    try:
        bench.start(with_app="kestrino" in contenders)
        for index in range(1, args.runs + 1):
            # Rotate who goes first, so no contender always follows the same one.
            shift = (index - 1) % len(contenders)
            for tool in contenders[shift:] + contenders[:shift]:
                result = runners[tool](index, expected)
                result["index"] = index
                results.append(result)
                log(f"{result['tool']} run {index}: {result['elapsed']:.3f} s, "
                    f"{mib_per_s(args.size, result['elapsed']):.1f} MiB/s, "
                    f"checksum {'ok' if result['checksum_ok'] else 'MISMATCH'}, "
                    f"CPU {result['client_cpu']:.1f} s, private peak growth "
                    f"{result['private_growth'][0]:+.1f} MiB, PSS "
                    f"{result['pss_growth'][0]:+.1f} MiB, {result['tls']}")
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
