#!/usr/bin/env python3
"""Startup benchmark: Kestrino against the engine's floor and Chromium --app, in one run.

    bench/startup.py [--runs N] [--binary path/to/kestrino] [--output FILE] [--detail]
                     [--variant 'NAME|ENGINE_FLOOR_ARGS|VAR=VALUE ...']...
                     [--kestrino-variant 'NAME|[KESTRINO_BINARY] [ARGS...]|VAR=VALUE ...']...

Every contender shows the same page: bench/chat_workspace.py, a chat workspace of about 200 KB with
three scrolling panes, served by the end-to-end stand-in service (tests/e2e/sandbox/) at the
workspace address, over HTTPS, on the loopback of a private network namespace, on a private Xvfb.

Contenders, run in alternation (the order rotates every round), each N times cold (a fresh
profile: home, XDG folders, Chromium's user data folder) and N times warm (the same profile again,
right after its cold run):

    kestrino         the real binary, started as a user starts it
    floor-defaults   bench/engine_floor.c: one GTK 4 window, one WebKitGTK web view, engine defaults
    floor-cheapest   the same with hardware acceleration policy NEVER and GSK_RENDERER=cairo
    chromium         Debian's chromium --app=URL (--disable-gpu, fresh --user-data-dir)

Measured for each run, over the whole process tree (every process descended from the spawned one
or in its session: web, network, GPU, zygote and helper processes included):

    load    from spawning the process to the page's load event (the page posts Date.now() of it)
    pss     sum of Pss in /proc/<pid>/smaps_rollup, 5 s after the load was reported
    own     sum of Private_Dirty + Swap there: what each process wrote and shares with no other
            process (PSS and even private move when another process maps the same library pages;
            this does not)
    dirty   sum of Pss_Dirty + SwapPss there: the written pages, each counted once over the
            processes that map it. Written pages are shared only by processes forked from one
            another or by shared memory they pass each other (Chromium's zygote and its
            children, the engine's buffers between its web and UI processes), which Private_Dirty
            leaves out; no other program's process moves it
    private sum of Private_Clean + Private_Dirty there (other processes on the machine do not
            move it, as they move PSS)
    cpu     utime + stime consumed in the 10 s after the load was reported
    idle    utime + stime consumed from 10 s to 20 s after the load was reported

The script installs what it needs from Debian first (the project's own packages, chromium and
libnss3-tools, with sudo unless root), builds Kestrino (build-bench/, unless --binary is given) and
the engine floor, then runs everything in the sandbox. Chromium trusts the sandbox's test
certificate authority through the NSS database in its fresh home, as Kestrino does through the
system trust file that the sandbox replaces; nothing skips certificate checks.

A last part runs build*/bench/kestrino_policy_benchmark (bench/PolicyBenchmark.cpp, built where
Google Benchmark is installed) and checks the address policy's decisions against 2 microseconds.
bench/README.md describes the method in full.
"""

import argparse
import atexit
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
E2E = ROOT / "tests" / "e2e"
sys.path.insert(0, str(E2E))

import sandbox  # noqa: E402

sys.path.insert(0, str(HERE))
import chat_workspace  # noqa: E402

PAGE_MODULE = HERE / "chat_workspace.py"
URL = sandbox.WORKSPACE_URL
WINDOW = (1180, 800)  # Kestrino's default content size; the others get the same
DEBIAN_PACKAGES = ("chromium", "libnss3-tools")
CHROMIUM = "/usr/bin/chromium"
FLOOR_ADWAITA = "engine_floor_adw"  # engine_floor.c with ENGINE_FLOOR_ADWAITA
FLOOR_ADWAITA_ARGS = ("--adw-window", "--header-bar", "--overlays")
POLICY_BENCHMARK = "kestrino_policy_benchmark"
DECISION_TARGET_NS = 2000.0
# Set outside the namespace, read inside (the environment passes through unshare).
PREPARED_ENV = "KESTRINO_BENCH_PREPARED"

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
START_LOAD = os.getloadavg()
SAMPLE_INTERVAL = 0.25
PSS_AFTER = 5.0
CPU_WINDOW = 10.0
IDLE_END = 20.0


def log(message):
    print(f"[bench] {message}", file=sys.stderr, flush=True)


# --- Preparation, outside the namespace (it needs the package archive and the build tools) -----

def run_checked(command, **kwargs):
    log("$ " + " ".join(str(c) for c in command))
    subprocess.run(command, check=True, **kwargs)


def install_packages():
    run_checked(["bash", str(ROOT / "scripts" / "install-deps.sh")])
    missing = [p for p in DEBIAN_PACKAGES
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True).stdout != "install ok installed"]
    if missing:
        as_root = [] if os.geteuid() == 0 else ["sudo"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        run_checked([*as_root, "apt-get", "update", "-q"], env=env)
        run_checked([*as_root, "apt-get", "install", "-y", "-q", "--no-install-recommends",
                     *missing], env=env)


def build(args):
    build_dir = Path(args.build_dir).resolve()
    if args.binary:
        kestrino = Path(args.binary).resolve()
        policy = kestrino.parent / "bench" / POLICY_BENCHMARK
    else:
        run_checked(["cmake", "-S", str(ROOT), "-B", str(build_dir),
                     "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DKESTRINO_BUILD_TESTS=OFF"])
        run_checked(["cmake", "--build", str(build_dir), "--target", "kestrino", "-j",
                     str(os.cpu_count() or 1)])
        kestrino = build_dir / "kestrino"
        policy = build_dir / "bench" / POLICY_BENCHMARK
        # bench/CMakeLists.txt makes the target only where Google Benchmark is installed.
        if subprocess.run(["cmake", "--build", str(build_dir), "--target", POLICY_BENCHMARK, "-j",
                           str(os.cpu_count() or 1)], capture_output=True).returncode != 0:
            log(f"{POLICY_BENCHMARK} not built (package libbenchmark-dev); its part is skipped")
    build_dir.mkdir(parents=True, exist_ok=True)
    floor = build_dir / "engine_floor"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk4", "webkitgtk-6.0"],
                           check=True, capture_output=True, text=True).stdout.split()
    run_checked(["cc", "-O2", "-Wall", "-Wextra", "-Werror", str(HERE / "engine_floor.c"),
                 "-o", str(floor), *flags])
    # The floor with libadwaita's window parts, for variants that ask for them (see variant).
    adwaita = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk4", "webkitgtk-6.0",
                              "libadwaita-1"], capture_output=True, text=True)
    if adwaita.returncode == 0:
        run_checked(["cc", "-O2", "-Wall", "-Wextra", "-Werror", "-DENGINE_FLOOR_ADWAITA",
                     str(HERE / "engine_floor.c"), "-o", str(floor.with_name(FLOOR_ADWAITA)),
                     *adwaita.stdout.split()])
    return kestrino, floor, policy


# --- The process tree ---------------------------------------------------------------------------

def read_stat(pid):
    """(ppid, session, cpu ticks, start time) of a process, or None if it is gone."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    fields = text.rsplit(")", 1)[1].split()
    # fields[0] is the state (field 3 of stat(5)); utime and stime are fields 14 and 15.
    return int(fields[1]), int(fields[3]), int(fields[11]) + int(fields[12]), int(fields[19])


def tree(root_pid):
    """{(pid, start time): (name, cpu ticks)} for the process and everything it started."""
    stats = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            found = read_stat(int(entry.name))
            if found:
                stats[int(entry.name)] = found
    members = {root_pid} if root_pid in stats else set()
    changed = True
    while changed:
        changed = False
        for pid, (ppid, session, _ticks, _start) in stats.items():
            if pid not in members and (ppid in members or session == root_pid):
                members.add(pid)
                changed = True
    return {(pid, stats[pid][3]): (process_name(pid), stats[pid][2]) for pid in members}


def process_name(pid):
    argv = sandbox.cmdline(pid)
    if len(argv) == 1:
        argv = argv[0].split()  # Chromium rewrites its helpers' command lines as one string
    if not argv:
        return "?"
    name = Path(argv[0]).name
    kind = next((a.split("=", 1)[1] for a in argv if a.startswith("--type=")), None)
    if kind:
        sub = next((a.split("=", 1)[1] for a in argv if a.startswith("--utility-sub-type=")), "")
        name += f" {kind}" + (f" ({sub.split('.')[0]})" if sub else "")
    return name


def memory_kib(pid):
    """(Pss, Private_Clean + Private_Dirty) of a process from smaps_rollup, in KiB."""
    pss = private = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
            elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                private += int(line.split()[1])
    except OSError:
        pass
    return pss, private


def own_kib(pid):
    """(Private_Dirty + Swap, Pss_Dirty + SwapPss) of a process from smaps_rollup, in KiB: the
    pages it wrote (heaps, stacks, relocated library data, buffers) and what of them is swapped
    out; the first only those it alone maps, the second its share of each. Another process
    mapping the same libraries changes PSS and Private_Clean, not these."""
    own = dirty = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(("Private_Dirty:", "Swap:")):
                own += int(line.split()[1])
            elif line.startswith(("Pss_Dirty:", "SwapPss:")):
                dirty += int(line.split()[1])
    except OSError:
        pass
    return own, dirty


# Kinds of mapping for --detail, in report order.
KINDS = ("heap", "engine reservations", "JIT code", "stacks", "graphics buffers",
         "GL driver files", "engine libraries", "other files")
GRAPHICS_PREFIXES = ("/memfd:", "/SYSV", "/dev/shm/", "/dev/dri/", "/dmabuf", "anon_inode:dmabuf")
GL_DRIVER_WORDS = ("/dri/", "libLLVM", "libgallium", "_mesa.so", "libglapi")
ENGINE_LIBRARIES = ("libwebkitgtk-", "libjavascriptcoregtk-")
# A contiguous anonymous range this large is one of the engine's address-space reservations
# (JavaScriptCore's heap and cages, reserved up front and committed in pieces); glibc's arenas
# are 64 MiB each.
RESERVATION_BYTES = 1 << 30


def mapping_kind(name, perms, region_bytes):
    if not name or name == "[heap]":
        if "x" in perms:
            return "JIT code"
        if name == "" and region_bytes >= RESERVATION_BYTES:
            return "engine reservations"
        return "heap"
    if name.startswith("[stack"):
        return "stacks"
    if name.startswith(GRAPHICS_PREFIXES):
        return "graphics buffers"
    if name.startswith("/"):
        if any(word in name for word in GL_DRIVER_WORDS):
            return "GL driver files"
        if any(word in name for word in ENGINE_LIBRARIES):
            return "engine libraries"
        return "other files"
    return "heap"  # [vvar], [vdso], anon_inode:...: a few pages


def kinds_kib(pid):
    """{kind: [own (Private_Dirty + Swap), Pss_Dirty + SwapPss, Pss]} in KiB over a process's
    mappings."""
    try:
        lines = Path(f"/proc/{pid}/smaps").read_text().splitlines()
    except OSError:
        return {}
    mappings = []  # [start, end, perms, name, own, dirty, pss]
    for line in lines:
        words = line.split()
        if not words:
            continue
        if "-" in words[0] and len(words) >= 5 and ":" not in words[0]:
            start, end = (int(v, 16) for v in words[0].split("-"))
            mappings.append([start, end, words[1], " ".join(words[5:]), 0, 0, 0])
        elif mappings and words[0] in ("Private_Dirty:", "Swap:"):
            mappings[-1][4] += int(words[1])
        elif mappings and words[0] in ("Pss_Dirty:", "SwapPss:"):
            mappings[-1][5] += int(words[1])
        elif mappings and words[0] == "Pss:":
            mappings[-1][6] += int(words[1])
    # The extent of each run of adjacent anonymous mappings (a reservation is split into many by
    # the parts committed and the guard pages between them).
    region = [0] * len(mappings)
    index = 0
    while index < len(mappings):
        last = index
        if not mappings[index][3]:
            while (last + 1 < len(mappings) and not mappings[last + 1][3]
                   and mappings[last + 1][0] == mappings[last][1]):
                last += 1
        extent = mappings[last][1] - mappings[index][0]
        for member in range(index, last + 1):
            region[member] = extent
        index = last + 1
    kinds = {}
    for (_start, _end, perms, name, own, dirty, pss), extent in zip(mappings, region):
        entry = kinds.setdefault(mapping_kind(name, perms, extent), [0, 0, 0])
        entry[0] += own
        entry[1] += dirty
        entry[2] += pss
    return kinds


# Other WebKit and Chromium processes on the machine, counted from outside the sandbox (inside,
# /proc shows only the sandbox's): they share the engine's library pages and so move PSS.
OTHERS_ENV = "KESTRINO_BENCH_OTHERS_FILE"


def other_engine_processes(own_root):
    """{kind: count} of WebKit and Chromium processes not descended from own_root, by process
    name (their sandbox helpers and command lines that only mention them are not counted)."""
    parents, kinds = {}, {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        pid = int(entry.name)
        parents[pid] = int(stat[stat.rindex(")") + 2:].split()[1])
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        kind = ("WebKitWebProcess" if comm.startswith("WebKitWebProc") else
                "WebKitNetworkProcess" if comm.startswith("WebKitNetwork") else
                "chromium" if comm.startswith(("chromium", "chrome_")) else None)
        if kind:
            kinds[pid] = kind
    counts = {}
    for pid, kind in kinds.items():
        ancestor = pid
        while ancestor not in (0, 1, own_root) and ancestor in parents:
            ancestor = parents[ancestor]
        if ancestor != own_root:
            counts[kind] = counts.get(kind, 0) + 1
    return counts


def watch_other_engine_processes(path):
    """Outside the sandbox, every 5 s until the run ends: the fewest and most of each kind."""
    atexit.register(lambda: Path(path).unlink(missing_ok=True))

    def watch():
        seen = {}
        while True:
            now = other_engine_processes(os.getpid())
            for kind in ("WebKitWebProcess", "WebKitNetworkProcess", "chromium"):
                count = now.get(kind, 0)
                low, high = seen.get(kind, (count, count))
                seen[kind] = (min(low, count), max(high, count))
            Path(path).write_text(json.dumps(seen))
            time.sleep(5)

    threading.Thread(target=watch, daemon=True).start()


def other_engine_lines():
    path = os.environ.get(OTHERS_ENV)
    if not path or not Path(path).exists():
        return ["other WebKit and Chromium processes on the machine: not counted"]
    seen = json.loads(Path(path).read_text())
    return ["other WebKit and Chromium processes on the machine during the run (outside this "
            "benchmark's sandbox, fewest-most of 5 s samples): "
            + ", ".join(f"{kind} {low}-{high}" for kind, (low, high) in sorted(seen.items()))]


class TreeSampler:
    """Samples the tree's CPU ticks; the CPU of a window is the sum over processes of their last
    value inside the window minus their value at its start (zero for those started later)."""

    def __init__(self, root_pid):
        self.root_pid = root_pid
        self.samples = []  # (seconds after the origin, tree())
        self.origin = None

    def start(self):
        self.origin = time.monotonic()
        self.sample()

    def sample(self):
        self.samples.append((time.monotonic() - self.origin, tree(self.root_pid)))

    def cpu_seconds(self, begin, end, by_name=False):
        first = {}
        last = {}
        for at, members in self.samples:
            if at < begin - 1e-6 or at > end + SAMPLE_INTERVAL / 2:
                continue
            for key, (name, ticks) in members.items():
                first.setdefault(key, (name, ticks if at <= begin + SAMPLE_INTERVAL / 2 else 0))
                last[key] = (name, ticks)
        totals = {}
        for key, (name, ticks) in last.items():
            totals[name] = totals.get(name, 0) + ticks - first[key][1]
        if by_name:
            return {name: ticks / CLOCK_TICKS for name, ticks in totals.items()}
        return sum(totals.values()) / CLOCK_TICKS


def end_tree(root_proc, name):
    """SIGTERM to the process, then to whatever of its tree is left, each by its pid."""
    members = tree(root_proc.pid)
    sandbox.stop_process(root_proc, name)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        alive = [pid for pid, start in members if (read_stat(pid) or (0, 0, 0, -1))[3] == start]
        if not alive:
            return
        time.sleep(0.1)
    for pid in alive:
        sandbox.log(f"{name}: ending leftover process {pid} {sandbox.cmdline(pid)}")
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


# --- Contenders ---------------------------------------------------------------------------------

class Contender:
    def __init__(self, name, argv, env=None, prepare=None):
        self.name, self.argv, self.env, self.prepare = name, argv, env or {}, prepare


def chromium_prepare(box):
    def prepare(profile):
        # Chromium on Linux takes local trust anchors from the NSS database in its home.
        nssdb = profile["home"] / ".pki" / "nssdb"
        if not nssdb.exists():
            nssdb.mkdir(parents=True)
            sandbox.run(["certutil", "-N", "-d", f"sql:{nssdb}", "--empty-password"])
            sandbox.run(["certutil", "-A", "-d", f"sql:{nssdb}", "-n", "Kestrino Test CA",
                         "-t", "C,,", "-i", str(box.tls / "ca.pem")])
    return prepare


def variant(text, floor):
    """NAME|ARGS[|VAR=VALUE ...]: floor-cheapest with more arguments and environment."""
    parts = text.split("|")
    if len(parts) < 2 or not parts[0]:
        sys.exit(f"--variant {text!r}: expected NAME|ARGS[|VAR=VALUE ...]")
    env = {"GSK_RENDERER": "cairo"}
    for assignment in " ".join(parts[2:]).split():
        name, _, value = assignment.partition("=")
        env[name] = value
    arguments = parts[1].split()
    # Only the floor built with libadwaita has its window parts; the plain one links no more than
    # GTK and the engine.
    if any(a in FLOOR_ADWAITA_ARGS for a in arguments):
        floor = Path(floor).with_name(FLOOR_ADWAITA)
    return Contender(parts[0], [str(floor), "--acceleration=never", *arguments, URL], env)


def kestrino_variant(text, kestrino):
    """NAME|[BINARY] [ARGUMENTS...][|VAR=VALUE ...]: Kestrino built otherwise (no binary: the one
    measured), started with other arguments or environment, to measure what one change saves."""
    parts = text.split("|")
    if len(parts) < 2 or not parts[0]:
        sys.exit(f"--kestrino-variant {text!r}: expected NAME|[BINARY] [ARGS...][|VAR=VALUE ...]")
    env = {}
    for assignment in " ".join(parts[2:]).split():
        name, _, value = assignment.partition("=")
        env[name] = value
    words = parts[1].split()
    if words and not words[0].startswith("-"):
        binary, arguments = str(Path(words[0]).resolve()), words[1:]
    else:
        binary, arguments = str(kestrino), words
    return Contender(parts[0], [binary, *arguments], env)


def contenders(box, kestrino, floor, kestrino_args):
    width, height = WINDOW
    return [
        Contender("kestrino", [str(kestrino), *kestrino_args]),
        Contender("floor-defaults", [str(floor), URL]),
        Contender("floor-cheapest", [str(floor), "--acceleration=never", URL],
                  {"GSK_RENDERER": "cairo"}),
        Contender("chromium", [CHROMIUM, "--no-sandbox",  # as root it refuses to start otherwise
                               "--disable-gpu", "--no-first-run", "--disable-background-networking",
                               "--disable-component-update", "--disable-sync",
                               "--password-store=basic", f"--window-size={width},{height}",
                               "--user-data-dir={profile}/chromium", f"--app={URL}"],
                  prepare=chromium_prepare(box)),
    ]


# --- One run ------------------------------------------------------------------------------------

def fresh_profile(box, name):
    base = box.root / "profiles" / name
    shutil.rmtree(base, ignore_errors=True)
    profile = {key: base / key for key in ("home", "config", "data", "cache")}
    for folder in profile.values():
        folder.mkdir(parents=True)
    shutil.copy(box.config_home / "mimeapps.list", profile["config"])
    profile["base"] = base
    return profile


def measure(box, contender, profile, label, timeline=False, screenshots=None, smaps=None,
            kinds=False):
    env = dict(box.env, HOME=str(profile["home"]), XDG_CONFIG_HOME=str(profile["config"]),
               XDG_DATA_HOME=str(profile["data"]), XDG_CACHE_HOME=str(profile["cache"]))
    env.update(contender.env)
    if contender.prepare:
        contender.prepare(profile)
    argv = [a.replace("{profile}", str(profile["base"])) for a in contender.argv]
    after = len(box.reports())
    logs = box.logs / f"{label}.log"
    with open(logs, "wb") as out:
        spawned = time.time()
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                cwd=profile["home"], start_new_session=True)
    try:
        deadline = time.monotonic() + 90
        report = None
        while report is None:
            if proc.poll() is not None:
                raise sandbox.SandboxError(f"{label} exited ({proc.returncode}) before the load; "
                                           f"see {logs}")
            if time.monotonic() > deadline:
                raise TimeoutError(f"{label}: no load report within 90 s")
            for entry in box.reports()[after:]:
                if entry.get("event") == "load":
                    report = entry
                    break
            else:
                time.sleep(0.01)
        if timeline:
            return launch_timeline(box, proc, spawned, report, after, logs,
                                   screenshots / f"{label}.png" if screenshots else None)
        sampler = TreeSampler(proc.pid)
        sampler.start()
        pss = private = own = dirty = None
        by_kind = {}
        while sampler.samples[-1][0] < IDLE_END:
            next_at = len(sampler.samples) * SAMPLE_INTERVAL
            time.sleep(max(0.0, sampler.origin + next_at - time.monotonic()))
            sampler.sample()
            if pss is None and sampler.samples[-1][0] >= PSS_AFTER:
                members = sampler.samples[-1][1]
                pss, private, own, dirty = {}, {}, {}, {}
                for (pid, _start), (name, _ticks) in members.items():
                    process_pss, process_private = memory_kib(pid)
                    pss[name] = pss.get(name, 0) + process_pss
                    private[name] = private.get(name, 0) + process_private
                    process_own, process_dirty = own_kib(pid)
                    own[name] = own.get(name, 0) + process_own
                    dirty[name] = dirty.get(name, 0) + process_dirty
                    if kinds:
                        for kind, values in kinds_kib(pid).items():
                            entry = by_kind.setdefault(name, {}).setdefault(kind, [0.0] * 3)
                            for index, value in enumerate(values):
                                entry[index] += value / 1024.0
                    if smaps:
                        save_smaps(pid, smaps / f"{label}-{name.replace(' ', '_')}-{pid}.smaps")
        detail = report.get("detail") or {}
        result = {
            "load": detail["epochMs"] / 1000.0 - spawned,
            "pss": sum(pss.values()) / 1024.0,
            "private": sum(private.values()) / 1024.0,
            "own": sum(own.values()) / 1024.0,
            "dirty": sum(dirty.values()) / 1024.0,
            "cpu": sampler.cpu_seconds(0.0, CPU_WINDOW),
            "idle": sampler.cpu_seconds(CPU_WINDOW, IDLE_END),
            "pss_by_process": {k: v / 1024.0 for k, v in pss.items()},
            "private_by_process": {k: v / 1024.0 for k, v in private.items()},
            "own_by_process": {k: v / 1024.0 for k, v in own.items()},
            "dirty_by_process": {k: v / 1024.0 for k, v in dirty.items()},
            "kinds_by_process": by_kind,
            "cpu_by_process": sampler.cpu_seconds(0.0, CPU_WINDOW, by_name=True),
            "idle_by_process": sampler.cpu_seconds(CPU_WINDOW, IDLE_END, by_name=True),
            "processes": len(sampler.samples[-1][1]),
            "agent": report.get("userAgent", ""),
        }
    finally:
        end_tree(proc, label)
    return result


# --- Launch timeline ----------------------------------------------------------------------------

# (key, what), in launch order; each is milliseconds after the spawn, absent when not seen.
PHASES = (
    ("main", "main() entered (launch-trace)"),
    ("run", "Kestrino's objects made, g_application_run"),
    ("display-opened", "GDK display opened (GTK's initialisation)"),
    ("app-startup", "GApplication startup done (GTK, libadwaita)"),
    ("app-activate", "GApplication activate"),
    ("network-process", "network process forked (/proc start time, 10 ms ticks)"),
    ("web-process-spawn", "web process asked for (initialize-web-process-extensions)"),
    ("web-process", "web process forked (/proc start time, 10 ms ticks)"),
    ("load-started", "load-changed STARTED"),
    ("window-realize", "first window realized"),
    ("window-map", "first window mapped"),
    ("first-render", "first frame of the window drawn (GdkSurface::render)"),
    ("server-request", "workspace request reached the service"),
    ("fetchStart", "page: fetchStart"),
    ("requestStart", "page: requestStart"),
    ("responseStart", "page: responseStart"),
    ("responseEnd", "page: responseEnd"),
    ("load-committed", "load-changed COMMITTED"),
    ("domInteractive", "page: domInteractive"),
    ("domContentLoadedEventStart", "page: DOMContentLoaded"),
    ("load", "page: load event (the benchmark's figure)"),
    ("first-contentful-paint", "page: first-contentful-paint"),
    ("page-on-screen", "first window frame drawn after first-contentful-paint"),
    ("load-finished", "load-changed FINISHED"),
)
# Until the engine's first frames with the page have reached the window.
TIMELINE_SETTLE = 1.5


def save_smaps(pid, path):
    """A copy of the process's mappings at the moment PSS is read, to see what takes it."""
    try:
        path.write_text(Path(f"/proc/{pid}/smaps").read_text())
    except OSError:
        pass


def gl_mapping_kib(pid):
    """(Pss, Private_Clean + Private_Dirty) in KiB of a process's mappings of Mesa's driver
    (every Gallium driver is one file linked to libLLVM) and of libLLVM."""
    pss = private = 0
    counting = False
    try:
        lines = Path(f"/proc/{pid}/smaps").read_text().splitlines()
    except OSError:
        return 0, 0
    for line in lines:
        head = line.split(None, 1)[0]
        if "-" in head and not head.endswith(":"):
            counting = "libLLVM" in line or "_dri.so" in line
        elif counting and head == "Pss:":
            pss += int(line.split()[1])
        elif counting and head in ("Private_Clean:", "Private_Dirty:"):
            private += int(line.split()[1])
    return pss, private


def launch_timeline(box, proc, spawned, report, after, logs, screenshot=None):
    """The launch's phases of one run, then the process tree ended: no memory or CPU figures.
    With screenshot (a path), the screen as the run left it is saved there as PNG."""
    deadline = time.monotonic() + TIMELINE_SETTLE
    while time.monotonic() < deadline:
        time.sleep(0.05)
    if screenshot:
        dump = screenshot.with_suffix(".xwd")
        sandbox.run(["xwd", "-root", "-silent", "-out", str(dump)], env=box.x_env(), timeout=30)
        # ImageMagick 7 (Debian 13) names it magick, 6 (Debian 12) convert.
        sandbox.run([shutil.which("magick") or "convert", f"xwd:{dump}", f"png:{screenshot}"],
                    timeout=60)
        dump.unlink()
    members = tree(proc.pid)
    ms = lambda epoch_s: round((epoch_s - spawned) * 1000.0, 1)  # noqa: E731
    phases = {}
    detail = report.get("detail") or {}
    phases["load"] = ms(detail["epochMs"] / 1000.0)
    for name, epoch_ms in (detail.get("phases") or {}).items():
        phases[name] = ms(epoch_ms / 1000.0)
    for entry in box.reports()[after:]:
        if entry.get("event") == "paint" and entry.get("detail", {}).get("name"):
            phases.setdefault(entry["detail"]["name"], ms(entry["detail"]["epochMs"] / 1000.0))
    for entry in box.requests():
        if entry.get("path") == "/app/kestrino" and entry.get("time", 0) >= spawned:
            phases.setdefault("server-request", ms(entry["time"]))
    root_start = next((start for pid, start in members if pid == proc.pid), None)
    if root_start is not None:
        for (_pid, start), (name, _ticks) in sorted(members.items(), key=lambda m: m[0][1]):
            kind = ("network-process" if "NetworkProcess" in name or "(network)" in name else
                    "web-process" if "WebProcess" in name or "renderer" in name else None)
            if kind:
                phases.setdefault(kind, round((start - root_start) * 1000.0 / CLOCK_TICKS, 1))
    renders = []
    for line in logs.read_text(errors="replace").splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "launch-trace":
            at = ms(int(words[2]) / 1e6)
            if words[1] == "render":
                renders.append(at)
                phases.setdefault("first-render", at)
            else:
                phases.setdefault(words[1], at)
    paint = phases.get("first-contentful-paint")
    if paint is not None:
        later = [at for at in renders if at >= paint]
        if later:
            phases["page-on-screen"] = later[0]
    # Which processes have the GL driver mapped (Mesa's software rasteriser pulls in libLLVM).
    gl = {}
    for (pid, _start), (name, _ticks) in members.items():
        pss, private = gl_mapping_kib(pid)
        if pss or private:
            gl[name] = (pss / 1024.0, private / 1024.0)
    end_tree(proc, "timeline")
    return {"load": phases["load"] / 1000.0, "phases": phases, "gl": gl,
            "viewport": (detail.get("width"), detail.get("height"), report.get("visibility"))}


def format_timeline(results, names, args):
    out = ["# Kestrino launch timeline (bench/startup.py --timeline)", ""]
    out += machine_lines()
    out += [f"page: {URL}, window {WINDOW[0]}x{WINDOW[1]}; {args.runs} runs per contender and "
            "mode, alternating; medians of milliseconds after the spawn (runs that saw the "
            "phase / all runs when some did not)"]
    modes = [m for m in ("cold", "warm") if (names[0], m) in results]
    for mode in modes:
        out += ["", f"## {mode}", "", f"{'phase':52}" + "".join(f"{n:>18}" for n in names)]
        for key, what in PHASES:
            cells = []
            for name in names:
                runs = results[(name, mode)]
                seen = [r["phases"][key] for r in runs if key in r["phases"]]
                cell = "" if not seen else f"{statistics.median(seen):.0f}"
                if seen and len(seen) < len(runs):
                    cell += f" ({len(seen)}/{len(runs)})"
                cells.append(f"{cell:>18}")
            if any(c.strip() for c in cells):
                out.append(f"{what[:51]:52}" + "".join(cells))
        viewports = {name: sorted({tuple(r["viewport"]) for r in results[(name, mode)]})
                     for name in names}
        out.append("GL driver (Mesa's *_dri.so and libLLVM) mapped, PSS / private MB, median:")
        for name in names:
            runs = results[(name, mode)]
            mapped = sorted({p for r in runs for p in r["gl"]})
            parts = [f"{p} {statistics.median(r['gl'].get(p, (0, 0))[0] for r in runs):.1f} / "
                     f"{statistics.median(r['gl'].get(p, (0, 0))[1] for r in runs):.1f}"
                     for p in mapped]
            out.append(f"  {name}: {', '.join(parts) or 'none'}")
        out.append("viewport (width, height, visibility) at load: " + ", ".join(f"{n} {v}" for n, v in viewports.items()))
        out += ["", f"load, each run ({mode}), seconds:"]
        for name in names:
            out.append(f"  {name:16}" + " ".join(f"{r['load']:.3f}" for r in results[(name, mode)]))
    out += ["", "ratio of medians, launch to load (row / column):"]
    for mode in modes:
        out.append(f"{mode:16}" + "".join(f"{n:>16}" for n in names))
        for row in names:
            out.append(f"{row:16}" + "".join(
                f"{median(results[(row, mode)], 'load') / median(results[(c, mode)], 'load'):>16.2f}"
                for c in names))
    return "\n".join(out) + "\n"


# --- Report -------------------------------------------------------------------------------------

# (key, column heading, format); the legend in format_report says what each one is.
METRICS = (("load", "load s", "{:.3f}"), ("pss", "PSS MB", "{:.0f}"),
           ("dirty", "dirty MB", "{:.0f}"), ("own", "own MB", "{:.0f}"),
           ("private", "private MB", "{:.0f}"),
           ("cpu", "CPU s", "{:.2f}"),
           ("idle", "idle CPU s", "{:.2f}"))
RATIO_METRICS = (("load", "launch to load"), ("pss", "PSS 5 s after load"),
                 ("dirty", "dirty memory (Pss_Dirty + SwapPss) 5 s after load"),
                 ("own", "own memory (Private_Dirty + Swap) 5 s after load"),
                 ("cpu", "CPU in the 10 s after load"))

# (metric, mode, numerator, denominator, most allowed)
TARGETS = (("load", "cold", "kestrino", "chromium", 1.0),
           ("load", "cold", "kestrino", "floor-cheapest", 1.1),
           ("pss", "cold", "kestrino", "chromium", 0.6),
           ("pss", "cold", "kestrino", "floor-cheapest", 1.0),
           ("pss", "warm", "kestrino", "chromium", 0.6),
           ("pss", "warm", "kestrino", "floor-cheapest", 1.0),
           ("dirty", "cold", "kestrino", "chromium", 0.6),
           ("dirty", "warm", "kestrino", "chromium", 0.6))


def machine_lines():
    def command_output(command):
        try:
            return subprocess.run(command, capture_output=True, text=True,
                                  timeout=30).stdout.strip()
        except (OSError, subprocess.TimeoutExpired):
            return "?"

    model = "?"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    memory = Path("/proc/meminfo").read_text().splitlines()[0].split()[1]
    render_nodes = sorted(p.name for p in Path("/dev/dri").glob("renderD*")) \
        if Path("/dev/dri").is_dir() else []
    debian = Path("/etc/debian_version").read_text().strip() \
        if Path("/etc/debian_version").exists() else "?"
    return [
        f"date: {time.strftime('%Y-%m-%d %H:%M:%S %z')}",
        f"machine: {os.cpu_count()} logical CPUs ({model}), {int(memory) // 1024} MiB, "
        f"Linux {platform.release()}, Debian {debian}",
        f"GPU render nodes: {', '.join(render_nodes) or 'none'}; display: Xvfb, no window manager",
        "load average (1, 5, 15 min) at the start: {:.2f} {:.2f} {:.2f}, at the end: "
        "{:.2f} {:.2f} {:.2f}".format(*START_LOAD, *os.getloadavg()),
        f"WebKitGTK {command_output(['pkg-config', '--modversion', 'webkitgtk-6.0'])}, "
        f"GTK {command_output(['pkg-config', '--modversion', 'gtk4'])}, "
        f"libadwaita {command_output(['pkg-config', '--modversion', 'libadwaita-1'])}, "
        f"{command_output([CHROMIUM, '--version'])}",
    ]


def median(results, metric):
    return statistics.median(r[metric] for r in results) if results else float("nan")


def format_report(results, names, args):
    out = ["# Kestrino startup benchmark (bench/startup.py)", ""]
    out += machine_lines()
    out.append(f"page: {URL} ({len(chat_workspace.PAGE)} bytes of HTML, three scrolling panes), "
               f"window {WINDOW[0]}x{WINDOW[1]}; {args.runs} runs per contender and mode, "
               "alternating; medians (min-max)")
    out += ["",
            "load: process spawn to the page's load event; PSS, dirty (Pss_Dirty + SwapPss: the "
            "written pages, each once over the processes mapping it), own (Private_Dirty + Swap: "
            "what each process alone maps) and private (Private_Clean + Private_Dirty): the whole "
            "process tree 5 s after load; CPU: utime + stime of the tree in the 10 s after load; "
            "idle CPU: the same from 10 s to 20 s after load"]
    out += other_engine_lines()
    # --modes may have left one out.
    modes = [m for m in ("cold", "warm") if (names[0], m) in results]
    for mode in modes:
        out += ["", f"## {mode}", "", f"{'':16}" + "".join(f"{h:>22}" for _k, h, _f in METRICS)]
        for name in names:
            runs = results[(name, mode)]
            cells = []
            for metric, _heading, fmt in METRICS:
                values = [r[metric] for r in runs]
                cell = (fmt.format(statistics.median(values)) + " ("
                        + fmt.format(min(values)) + "-" + fmt.format(max(values)) + ")")
                cells.append(f"{cell:>22}")
            out.append(f"{name:16}" + "".join(cells))
        for metric, label in RATIO_METRICS:
            out += ["", f"ratio of medians, {label} ({mode}; row / column):",
                    f"{'':16}" + "".join(f"{n:>16}" for n in names)]
            for row in names:
                cells = []
                for column in names:
                    denominator = median(results[(column, mode)], metric)
                    value = median(results[(row, mode)], metric) / denominator \
                        if denominator else float("inf")
                    cells.append(f"{value:>16.2f}")
                out.append(f"{row:16}" + "".join(cells))
    out += ["", "## targets", ""]
    for metric, mode, numerator, denominator, most in TARGETS:
        if (numerator, mode) not in results or (denominator, mode) not in results:
            continue
        ratio = median(results[(numerator, mode)], metric) / median(results[(denominator, mode)],
                                                                    metric)
        verdict = "met" if ratio <= most else "NOT met"
        out.append(f"{metric} {mode}: {numerator} / {denominator} = {ratio:.2f} "
                   f"(at most {most:.1f}): {verdict}")
    for mode in ("cold", "warm"):
        if ("kestrino", mode) not in results or ("floor-cheapest", mode) not in results:
            continue
        cpu = median(results[("kestrino", mode)], "cpu")
        out.append(f"cpu {mode}: kestrino {cpu:.2f} s in the 10 s after load (at most 1.0 s): "
                   f"{'met' if cpu <= 1.0 else 'NOT met'}")
        idle = median(results[("kestrino", mode)], "idle")
        floor_idle = median(results[("floor-cheapest", mode)], "idle")
        out.append(f"idle {mode}: kestrino {idle:.2f} s, floor-cheapest {floor_idle:.2f} s "
                   f"from 10 s to 20 s after load (no more than the engine's own, within one "
                   f"clock tick of {1 / CLOCK_TICKS:.2f} s): "
                   f"{'met' if idle <= floor_idle + 1.0 / CLOCK_TICKS else 'NOT met'}")
    if args.detail:
        out += ["", "## per process (medians over runs, by process name)"]
        for mode in modes:
            for name in names:
                runs = results[(name, mode)]
                out.append(f"{mode} {name}:")
                for key, label in (("pss_by_process", "PSS MB"),
                                   ("dirty_by_process", "dirty MB"),
                                   ("own_by_process", "own MB"),
                                   ("private_by_process", "private MB"),
                                   ("cpu_by_process", "CPU s"),
                                   ("idle_by_process", "idle CPU s")):
                    processes = sorted({p for r in runs for p in r[key]})
                    parts = [f"{p} {statistics.median(r[key].get(p, 0.0) for r in runs):.2f}"
                             for p in processes]
                    out.append(f"  {label}: " + ", ".join(parts))
                processes = sorted({p for r in runs for p in r.get("kinds_by_process", {})})
                for process in processes:
                    parts = []
                    for kind in KINDS:
                        values = [r["kinds_by_process"].get(process, {}).get(kind, [0.0] * 3)
                                  for r in runs]
                        medians = [statistics.median(v[i] for v in values) for i in range(3)]
                        if max(medians) >= 0.05:
                            parts.append(f"{kind} " + "/".join(f"{m:.1f}" for m in medians))
                    out.append(f"  {process}, own/dirty/PSS MB by kind: " + ", ".join(parts))
    return "\n".join(out) + "\n"


# --- The policy's decisions (Google Benchmark) ---------------------------------------------------

def policy_report(binary, folder):
    out = ["", "## address policy decisions (bench/PolicyBenchmark.cpp, Google Benchmark)", ""]
    if not binary.is_file():
        out.append(f"not run: {binary} was not built (Google Benchmark, libbenchmark-dev, missing)")
        return "\n".join(out) + "\n"
    results = folder / "policy.json"
    completed = subprocess.run([str(binary), "--benchmark_repetitions=5",
                                "--benchmark_report_aggregates_only=true",
                                f"--benchmark_out={results}", "--benchmark_out_format=json"],
                               capture_output=True, text=True)
    if completed.returncode != 0:
        out.append(f"{binary.name} failed ({completed.returncode}): {completed.stderr.strip()}")
        return "\n".join(out) + "\n"
    data = json.loads(results.read_text())
    out.append("median of 5 repetitions, CPU time per call:")
    medians = [b for b in data["benchmarks"] if b.get("aggregate_name") == "median"]
    for entry in medians:
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[entry["time_unit"]]
        nanoseconds = entry["cpu_time"] * scale
        name = entry["run_name"]
        verdict = ""
        if name.split("/")[0] in ("isWorkspace", "external", "navigationDecision"):
            verdict = "  (under 2 us: " + ("met" if nanoseconds < DECISION_TARGET_NS else
                                           "NOT met") + ")"
        out.append(f"  {name:44} {nanoseconds:12.0f} ns{verdict}")
    return "\n".join(out) + "\n"


# --- Main ---------------------------------------------------------------------------------------

def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5, help="runs per contender and mode")
    parser.add_argument("--binary", help="a kestrino binary (default: build it in --build-dir)")
    parser.add_argument("--build-dir", default=str(ROOT / "build-bench"))
    parser.add_argument("--kestrino-arg", action="append", default=[],
                        help="an argument for kestrino (repeatable); none by default, as a user "
                             "starts it")
    parser.add_argument("--only", action="append", default=[],
                        help="run only this contender (repeatable; variants always run)")
    parser.add_argument("--variant", action="append", default=[],
                        help="NAME|ARGS[|VAR=VALUE ...]: one more contender, floor-cheapest with "
                             "these engine_floor arguments and environment, to measure what an "
                             "engine setting saves (repeatable)")
    parser.add_argument("--kestrino-variant", action="append", default=[],
                        help="NAME|[BINARY] [ARGS...]|VAR=VALUE ...: Kestrino built or started "
                             "otherwise, or with more environment (repeatable)")
    parser.add_argument("--output", help="also write the report to this file")
    parser.add_argument("--detail", action="store_true",
                        help="add PSS, own memory and CPU per process name to the report, and "
                             "each process's own memory and PSS by kind of mapping")
    parser.add_argument("--json", help="write every run's numbers to this file")
    parser.add_argument("--timeline", action="store_true",
                        help="the launch's phases only (no memory or CPU): the signals of "
                             "bench/launch_trace.h from the floor and from a Kestrino built with "
                             "KESTRINO_LAUNCH_TRACE, the processes' start times, the page's "
                             "navigation and paint timing")
    parser.add_argument("--screenshots", metavar="FOLDER",
                        help="with --timeline: a PNG of the screen after every run (1.5 s after "
                             "load), named after the run, to compare what contenders show")
    parser.add_argument("--smaps", metavar="FOLDER",
                        help="without --timeline: every process's /proc/<pid>/smaps when its PSS "
                             "is read, named after the run and the process")
    parser.add_argument("--modes", default="cold,warm", help="cold, warm or both (cold,warm)")
    return parser.parse_args()


def main():
    args = parse_args()
    if args.runs < 1:
        sys.exit("--runs must be at least 1")
    if not os.environ.get(sandbox.ROOT_ENV):
        install_packages()
        kestrino, floor, policy = build(args)
        os.environ[PREPARED_ENV] = json.dumps([str(kestrino), str(floor), str(policy)])
        others = Path(tempfile.gettempdir()) / f"kestrino-bench-others-{os.getpid()}.json"
        os.environ[OTHERS_ENV] = str(others)
        watch_other_engine_processes(others)
    root = sandbox.enter_namespace()  # outside, this re-runs the command inside and exits
    kestrino, floor, policy = (Path(p) for p in json.loads(os.environ[PREPARED_ENV]))

    with sandbox.Sandbox(root, route_modules=[PAGE_MODULE], screen="1920x1200x24") as box:
        every = contenders(box, kestrino, floor, args.kestrino_arg)
        chosen = [c for c in every if not args.only or c.name in args.only]
        chosen += [variant(text, floor) for text in args.variant]
        chosen += [kestrino_variant(text, kestrino) for text in args.kestrino_variant]
        names = [c.name for c in chosen]
        modes = [m for m in ("cold", "warm") if m in args.modes.split(",")]
        results = {(c.name, mode): [] for c in chosen for mode in modes}
        screenshots = Path(args.screenshots).resolve() if args.screenshots else None
        if screenshots:
            screenshots.mkdir(parents=True, exist_ok=True)
        smaps = Path(args.smaps).resolve() if args.smaps else None
        if smaps:
            smaps.mkdir(parents=True, exist_ok=True)
        for round_index in range(args.runs):
            # A different contender goes first each round, so none always follows the same one.
            shift = round_index % len(chosen)
            order = chosen[shift:] + chosen[:shift]
            profiles = {c.name: fresh_profile(box, c.name) for c in order}
            for mode in modes:
                for contender in order:
                    label = f"{contender.name}-{mode}-{round_index + 1}"
                    result = measure(box, contender, profiles[contender.name], label,
                                     timeline=args.timeline, screenshots=screenshots,
                                     smaps=smaps, kinds=args.detail)
                    results[(contender.name, mode)].append(result)
                    if args.timeline:
                        log(f"{label}: load {result['load']:.3f} s")
                    else:
                        log(f"{label}: load {result['load']:.3f} s, PSS {result['pss']:.0f} MB, "
                            f"dirty {result['dirty']:.0f} MB, own {result['own']:.0f} MB, "
                            f"CPU {result['cpu']:.2f} s, idle {result['idle']:.2f} s, "
                            f"{result['processes']} processes")
                    time.sleep(1.0)  # let the machine settle before the next launch
        if args.timeline:
            report = format_timeline(results, names, args)
        else:
            report = format_report(results, names, args)
    if not args.timeline:
        report += policy_report(policy, root)
    sys.stdout.write(report)
    if args.output:
        Path(args.output).write_text(report)
    if args.json:
        Path(args.json).write_text(json.dumps(
            {f"{name} {mode}": runs for (name, mode), runs in results.items()}, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
