"""A soak of one running app: many reloads, downloads and authentication round trips, with the
memory of its whole process tree measured after each phase.

The end-to-end case test_soak.py runs a short soak in CI; bench/soak.py runs the full one and
writes its report. Both drive the app the way the other cases do: keys and pointer clicks from
xdotool, the save dialog read through the accessibility bus, the default browser played by the
recorder and the browser's last redirect by `gio open`.

What a leak changes is a process's private memory: the pages it wrote and shares with nobody.
Each process's private memory is read right after every step, and what the soak checks is its
slope over the steps of each repeated phase once a warm-up is over. PSS, summed from
/proc/<pid>/smaps_rollup over the app's process tree (the app, WebKit's web and network
processes, bubblewrap and the D-Bus proxy) the way bench/startup.py sums it after the same settle
time, stays in the report for comparison with the benchmarks, unchecked: it moves with every
other process on the machine that maps the same libraries.
"""

import statistics
import sys
import time
import uuid
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[1] / "bench"))

import sandbox  # noqa: E402
import startup  # noqa: E402  (bench/startup.py: the process tree and its memory)
from driver import (BRIDGE, SAVE_TITLE, Page, authorize_address, is_temporary,  # noqa: E402
                    split_bridge)
from service.interaction_pages import content  # noqa: E402

# Seconds between the last action and a memory measurement: long enough for the engine to drop a
# page it replaced and for the processes to go idle, the same every time.
SETTLE_SECONDS = 5.0
# Sizes the exported files cycle through: a small one, the other cases' one, a larger one.
DOWNLOAD_SIZES = (4_096, 300_000, 1_500_000)
# The folders the downloads cycle through.
DOWNLOAD_FOLDERS = 5
# A fresh action at the end must finish within this; the phases show what is usual.
PROMPT_SECONDS = 10.0
# The phases whose every step should keep nothing, whose slope is checked.
REPEATED = ("reloads", "downloads", "authentications")
# The share of a phase's first steps left out of its slope: they take what is made once (the save
# dialog's own state, the engine's caches and the network process's connection state filling).
WARM_UP_SHARE = 0.25
# The steps after the warm-up are cut into this many stretches, each with a slope of its own: a
# leak raises every one, a one-time step (an allocator's new arena, a cache reaching its size:
# 12 MiB once in the network process somewhere in the reloads) raises one, at most two.
STRETCHES = 3
# A stretch needs this many steps for a slope to mean anything.
STRETCH_STEPS = 4
# The most private memory a process may keep per step after the warm-up, the middle one of its
# stretches' slopes (KiB per step): a leak of a few hundred KiB per step exceeds it; the
# allocator's swings, frames in flight (3.4 MiB each at the window's size) and one-time steps do
# not.
SLOPE_LIMIT_KIB = 192
PSS, PRIVATE, OWN = 2, 3, 4  # fields of Memory.processes


def own_memory_kib(pid):
    """Private_Dirty and Swap from smaps_rollup: memory the process wrote and shares with nobody,
    whether in RAM or swapped out. Unlike PSS and Private_Clean it does not move when other
    processes map the same libraries or leave them."""
    total = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(("Private_Dirty:", "Swap:")):
                total += int(line.split()[1])
    except OSError:
        pass
    return total


def theil_sen(samples):
    """The median of the slopes between every two (step, value) samples, in value per step."""
    pairs = [(b - a) / (j - i) for n, (i, a) in enumerate(samples) for j, b in samples[n + 1:]]
    return statistics.median(pairs) if pairs else None


def slope(samples):
    """What a process keeps per step from (step, value) samples: each sample lowered to the least
    of it and its two neighbours (a sample that caught a frame in flight or a collection about to
    run is not what the process keeps), the Theil-Sen slope of each of STRETCHES stretches, and
    the middle one of those. None for too few samples."""
    per = len(samples) // STRETCHES
    if per < STRETCH_STEPS:
        return None
    values = [v for _step, v in samples]
    floor = [min(values[max(0, i - 1):i + 2]) for i in range(len(values))]
    lowered = [(step, f) for (step, _v), f in zip(samples, floor)]
    return statistics.median(theil_sen(lowered[k * per:(k + 1) * per])
                             for k in range(STRETCHES))


class Memory:
    """One measurement of the tree: PSS, private (clean and dirty) and own memory (private dirty
    and swapped) per process, in KiB."""

    def __init__(self, label, app_pid):
        self.label = label
        self.processes = []  # (name, pid, pss, private, own)
        for (pid, _start), (name, _ticks) in sorted(startup.tree(app_pid).items()):
            pss, private = startup.memory_kib(pid)
            self.processes.append((name, pid, pss, private, own_memory_kib(pid)))

    @property
    def pss(self):
        return sum(p[2] for p in self.processes)

    @property
    def private(self):
        return sum(p[3] for p in self.processes)

    def by_name(self, field=2):
        """{process name: KiB} of one field (PSS, PRIVATE or OWN)."""
        totals = {}
        for process in self.processes:
            totals[process[0]] = totals.get(process[0], 0) + process[field]
        return totals


class Phase:
    def __init__(self, name, count):
        self.name, self.count = name, count
        self.durations = []  # seconds per step
        self.trace = []  # Memory right after each step, without a settle
        self.seconds = 0.0
        self.memory = None

    def slope(self, name, field=OWN):
        """KiB per step of one field of the processes of this name over the steps after the
        warm-up, or None for a phase too short to tell."""
        start = int(len(self.trace) * WARM_UP_SHARE)
        return slope([(step, m.by_name(field)[name]) for step, m in enumerate(self.trace)
                      if step >= start and name in m.by_name(field)])

    def line(self):
        steps = self.durations
        timing = (f"{self.seconds:7.1f} s, per step median {statistics.median(steps):.2f} s, "
                  f"max {max(steps):.2f} s") if steps else f"{self.seconds:7.1f} s"
        return f"{self.name:15} {self.count:4} steps {timing}"


class Soak:
    """Drives one app through the phases. `case` is the InteractionCase that launched it."""

    def __init__(self, case, out=print):
        self.case = case
        self.box, self.driver, self.dialogs = case.box, case.driver, case.dialogs
        self.app, self.window = case.app, case.window
        self.out = out
        self.phases = []
        self.folders = []
        self.saved = []  # (path, bytes expected)
        self.seconds = 0.0

    # Memory.

    def measure(self, label):
        time.sleep(SETTLE_SECONDS)
        memory = Memory(label, self.app.pid)
        self.out(f"[soak] PSS {label}: {memory.pss / 1024:.1f} MiB over "
                 f"{len(memory.processes)} processes")
        return memory

    # Steps.

    def reload(self, timeout=30):
        """Ctrl+R; returns the new document once its load report came."""
        page = self.driver.current_page()
        mark = self.driver.mark()
        self.driver.keys("ctrl+r")
        load = self.driver.wait_load(mark, page.href, timeout)
        if load["detail"]["instance"] == page.instance:
            raise AssertionError("Ctrl+R: the load report came from the same document")
        return Page(load)

    def download(self, index):
        """One exported file through the save dialog into a chosen place; checks its bytes and
        that nothing temporary is left beside it."""
        folder = self.folders[index % len(self.folders)]
        size = DOWNLOAD_SIZES[index % len(DOWNLOAD_SIZES)]
        name = f"export-{index:03}.zip"
        target = folder / name
        expected = content(name, size)
        page = self.driver.current_page()
        self.driver.set_link(page, "link", f"/app/kestrino/e2e/files/{uuid.uuid4().hex}/{name}"
                                           f"?size={size}&type=application/zip")
        self.driver.click(page, "link")
        dialog = self.dialogs.wait(SAVE_TITLE)
        dialog.keys("ctrl+a")
        dialog.enter_location(target)
        self.dialogs.wait_gone(dialog)

        def saved():
            return (target.is_file() and target.stat().st_size == len(expected)
                    and not [p for p in folder.iterdir() if is_temporary(p.name)])
        sandbox.wait_until(saved, 30, f"{name} saved in full, nothing temporary beside it")
        if target.read_bytes() != expected:
            raise AssertionError(f"{target}: the saved bytes differ from what was sent")
        self.saved.append((target, expected))

    def authenticate(self, index):
        """The page's authorize link goes to the browser as the bridge page; the callback from
        the desktop loads the workspace with its code."""
        authorize = authorize_address(f"soak{index}")
        page = self.driver.current_page()
        opened = len(self.box.opened())
        self.driver.set_link(page, "link", authorize)
        self.driver.click(page, "link")
        handed = sandbox.wait_until(lambda: self.box.opened()[opened:], 20,
                                    "the bridge address handed to the default browser")
        bridge, items = split_bridge(handed[0])
        if bridge != BRIDGE:
            raise AssertionError(f"handed to the browser: {handed[0]}")
        if items != [("authorize", authorize)]:
            raise AssertionError(f"the bridge address carries {items}")

        code = f"soak{index}"
        callback = f"kestrino://oauth?code={code}"
        mark = self.driver.mark()
        if self.box.open_address(callback) != 0:
            raise AssertionError("gio open of the callback failed")
        self.driver.wait_load(mark, f"{sandbox.WORKSPACE_URL}?code={code}")
        if len(self.box.opened()) != opened + 1:
            raise AssertionError(f"more than the bridge went to the browser: "
                                 f"{self.box.opened()[opened:]}")
        self.driver.wait_handlers_gone(callback)

    # The run.

    def run_phase(self, name, count, step):
        phase = Phase(name, count)
        started = time.monotonic()
        for index in range(count):
            begun = time.monotonic()
            try:
                step(index)
            except Exception as error:
                raise AssertionError(f"{name} {index + 1} of {count}: {error}") from error
            phase.durations.append(time.monotonic() - begun)
            phase.trace.append(Memory(name, self.app.pid))
            if (index + 1) % 25 == 0:
                self.out(f"[soak] {name}: {index + 1} of {count}, "
                         f"{time.monotonic() - started:.0f} s")
        phase.seconds = time.monotonic() - started
        phase.memory = self.measure(f"after {name}")
        self.phases.append(phase)
        return phase

    def run(self, reloads, downloads, authentications):
        """Every phase in turn; returns the report's lines. Raises at the first failed step."""
        base = self.box.home / "soak"
        self.folders = [base / f"folder-{n}" for n in range(DOWNLOAD_FOLDERS)]
        for folder in self.folders:
            folder.mkdir(parents=True, exist_ok=True)
        started = time.monotonic()
        first = Phase("first load", 1)
        first.memory = self.measure("after the first load")
        self.phases.append(first)
        self.run_phase("reloads", reloads, lambda _i: self.reload())
        self.run_phase("downloads", downloads, self.download)
        self.run_phase("authentications", authentications, self.authenticate)

        # Still responsive: a fresh reload, and the page it loads answers.
        final = Phase("final", 1)
        begun = time.monotonic()
        page = self.reload(timeout=PROMPT_SECONDS)
        self.driver.ping(page, timeout=PROMPT_SECONDS)
        final.durations.append(time.monotonic() - begun)
        final.seconds = final.durations[0]
        final.memory = self.measure("at the end")
        self.phases.append(final)
        self.seconds = time.monotonic() - started
        return self.report()

    # Checks and the report.

    def temporary_files(self):
        """Temporary download files left in a folder it saved into, or anywhere in the home."""
        places = set(self.folders) | {self.box.home}
        found = set()
        for place in places:
            found.update(str(p) for p in place.rglob("*") if is_temporary(p.name))
        return sorted(found)

    def changed_files(self):
        return [str(path) for path, expected in self.saved
                if not path.is_file() or path.read_bytes() != expected]

    def slopes(self, field=OWN):
        """{(phase, process name): KiB per step} of the repeated phases long enough to tell."""
        found = {}
        for phase in self.phases:
            if phase.name not in REPEATED:
                continue
            for name in sorted({n for m in phase.trace for n in m.by_name()}):
                value = phase.slope(name, field)
                if value is not None:
                    found[(phase.name, name)] = value
        return found

    def growth(self):
        """The tree's PSS at the end against after the first load, for the report."""
        first, last = self.phases[0].memory, self.phases[-1].memory
        return (last.pss - first.pss) / first.pss

    def trace_lines(self):
        """Every sample right after a step: phase, step, process, pid, PSS, private, own (KiB)."""
        lines = ["phase\tstep\tprocess\tpid\tpss_kib\tprivate_kib\town_kib"]
        for phase in self.phases:
            for step, memory in enumerate(phase.trace):
                lines += [f"{phase.name}\t{step}\t{name}\t{pid}\t{pss}\t{private}\t{own}"
                          for name, pid, pss, private, own in memory.processes]
        return lines

    def report(self):
        lines = ["phases (wall time; PSS of the tree after a "
                 f"{SETTLE_SECONDS:.0f} s settle):"]
        for phase in self.phases:
            m = phase.memory
            lines.append(f"  {phase.line():75} PSS {m.pss / 1024:7.1f} MiB, "
                         f"private {m.private / 1024:7.1f} MiB")
        names = sorted({n for p in self.phases for n in p.memory.by_name()})
        # PSS also counts a share of every library page the process maps, which moves as other
        # processes on the machine map or drop the same libraries; own memory does not.
        for field, what in ((PSS, "PSS"), (OWN, "own memory (private dirty and swapped)")):
            lines += ["", f"{what} per process after each phase's settle (MiB):",
                      f"  {'':28}" + "".join(f"{p.name:>16}" for p in self.phases)]
            for name in names:
                cells = "".join(f"{p.memory.by_name(field).get(name, 0) / 1024:16.1f}"
                                for p in self.phases)
                lines.append(f"  {name:28}{cells}")
        traced = [p for p in self.phases if p.name in REPEATED and p.trace]
        warm_up = ", ".join(f"{p.name} {int(len(p.trace) * WARM_UP_SHARE)}" for p in traced)
        for field, what in ((PSS, "PSS per step (for information)"),
                            (OWN, f"own memory per step (checked: at most {SLOPE_LIMIT_KIB} KiB)")):
            lines += ["", f"{what} after the warm-up ({warm_up} steps): of the samples right "
                          "after each step, each lowered to the least of it and its neighbours, "
                          f"the middle one of {STRETCHES} stretches' Theil-Sen slopes (KiB):",
                      f"  {'':28}" + "".join(f"{p.name:>16}" for p in traced)]
            for name in names:
                values = [p.slope(name, field) for p in traced]
                cells = "".join(f"{v:16.1f}" if v is not None else f"{'-':>16}" for v in values)
                lines.append(f"  {name:28}{cells}")
        lines += ["", "processes at the end (name, pid; PSS, private, own in KiB):"]
        lines += [f"  {n:28} {pid:7} {pss:9} {priv:9} {own:9}"
                  for n, pid, pss, priv, own in self.phases[-1].memory.processes]

        def verdict(ok):
            return "met" if ok else "NOT met"

        final = self.phases[-1].seconds
        left = self.temporary_files()
        changed = self.changed_files()
        slopes = self.slopes()
        steepest = max(slopes.items(), key=lambda item: item[1], default=None)
        lines += ["", f"whole run: {self.seconds:.0f} s",
                  f"PSS of the tree at the end against after the first load: "
                  f"{self.growth():+.1%} (for information: it moves with what else runs)",
                  f"a fresh reload at the end, answered: {final:.2f} s "
                  f"(at most {PROMPT_SECONDS:.0f} s): {verdict(final <= PROMPT_SECONDS)}",
                  f"temporary download files left where it saved: {len(left)}: "
                  f"{verdict(not left)}",
                  f"saved files changed afterwards: {len(changed)}: {verdict(not changed)}"]
        if steepest:
            (phase, name), value = steepest
            over = sorted(f"{n} in the {p} ({v:+.1f})" for (p, n), v in slopes.items()
                          if v > SLOPE_LIMIT_KIB)
            lines.append(f"own memory per step after the warm-up, steepest: {name} in the "
                         f"{phase}, {value:+.1f} KiB (at most {SLOPE_LIMIT_KIB} KiB): "
                         f"{verdict(not over)}" + (f": {', '.join(over)}" if over else ""))
        return lines
