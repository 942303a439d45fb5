#!/usr/bin/env python3
"""A window that is already there: Kestrino running with its window closed, started again by hand,
against cold starts of Kestrino and Chromium --app.

    bench/reopen.py [--rounds N] [--binary path/to/kestrino] [--output FILE]
    bench/reopen.py --modes login --login-variant 'before|OTHER_BINARY' --idle --timeline

Each time is from spawning the command to the X server's first screen update after which a part
of the workspace (5,953 elements' page) shows what it showed before: bench/screen_probe.c's
"until" mode, on DAMAGE and a comparison of the rectangle's pixels.

    reopen        Kestrino launched, five letters typed into the composer as a draft, its window
                  closed with Ctrl+W (the application stays), then `kestrino` run again; the
                  reference is the main column (log and composer) with the draft, every pixel,
                  so a reload or a lost draft never matches (and the service's request log must
                  show no second workspace request)
    login         Kestrino started as its login entry starts it (`kestrino --hidden`: the page
                  loads, no window is shown), then `kestrino` run by hand 3 s after the load;
                  the reference is the channel list of a first launch, 2 % may differ, as for
                  cold (nobody could type a draft into a window never shown), and the service's
                  log must show no second workspace request
    cold          a fresh profile; the reference is the same program's channel list from a first
                  launch in this run, of which 2 % of the pixels may differ

--login-variant 'NAME|BINARY|VAR=VALUE ...' adds another Kestrino (or the same one with more
environment; no binary: the one measured) to every login round (the first of each round
rotates), so a change is measured against the tree without it in the same run. --idle measures
the hidden start's process tree's CPU over a minute, 5 s after its load, before it is shown.
--timeline, with binaries built with -DKESTRINO_LAUNCH_TRACE=ON, prints for each login round the
milliseconds from the second command's spawn to each launch-trace mark the running instance
prints after it (activate, the window's first realize and map, its surface's renders).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import interaction  # noqa: E402
import startup  # noqa: E402
from startup import log, sandbox  # noqa: E402

PAGE = "s6000"
TIMEOUT_MS = 20000
# A fresh start need not draw every pixel as the reference launch did (text antialiasing,
# Chromium's tiles): 2 % of the column may differ. A reopened window must match exactly.
COLD_PERMILLE = 20


def column(box, probe, report):
    detail = report["detail"]
    origin = interaction.viewport(box, probe, detail)
    g, c = detail["log"], detail["composer"]
    x, y = origin[0] + round(g["x"]), origin[1] + round(g["y"])
    return origin, (x, y, round(g["width"]), round(c["y"] + c["height"] - g["y"]))


def sidebar(box, probe, report):
    """The channel list (the page's first 240 CSS pixels, never scrolled): where a cold start
    shows the same thing every time, while the log's scroll position after load may differ."""
    origin = interaction.viewport(box, probe, report["detail"])
    return (origin[0], origin[1], 240, min(600, round(report["detail"]["height"])))


def snap(box, probe, rect, name):
    path = box.root / f"{name}.pixels"
    interaction.probe(box, probe, "save", *rect, path)
    return path


def env_for(box, contender, profile):
    env = dict(box.env, HOME=str(profile["home"]), XDG_CONFIG_HOME=str(profile["config"]),
               XDG_DATA_HOME=str(profile["data"]), XDG_CACHE_HOME=str(profile["cache"]))
    env.update(contender.env)
    return env


def timed_spawn(box, probe, rect, want, permille, argv, env, cwd, logs):
    """Seconds from spawning argv to the rectangle showing the pixels saved in `want` (all of
    them, or all but `permille` thousandths), the thousandths that differed, and the process."""
    watcher = subprocess.Popen([str(probe), "until", *(str(v) for v in rect), str(want),
                                str(permille), str(TIMEOUT_MS)], env=box.x_env(),
                               stdout=subprocess.PIPE, text=True)
    if watcher.stdout.readline().strip() != "ready":
        raise sandbox.SandboxError("screen_probe until did not start")
    with open(logs, "ab") as out:
        spawned = time.time()
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                cwd=cwd, start_new_session=True)
    answer = watcher.stdout.readline().split()
    watcher.wait(30)
    if answer[:1] != ["matched"]:
        return None, int(answer[1]) if len(answer) > 1 else None, proc
    return int(answer[1]) / 1e6 - spawned, int(answer[2]), proc


def workspace_requests(box):
    return sum(1 for r in box.requests() if r.get("path") == "/app/kestrino")


def viewport(report):
    detail = report.get("detail") or {}
    return f"{detail.get('width')}x{detail.get('height')}"


def reference(box, probe, contender, label):
    profile = startup.fresh_profile(box, contender.name)
    proc, report, _ = interaction.launch(box, contender, profile, label)
    log(f"{label}: viewport {viewport(report)} at its load")
    try:
        time.sleep(3.0)
        rect = sidebar(box, probe, report)
        return (rect, snap(box, probe, rect, label)), viewport(report)
    finally:
        startup.end_tree(proc, label)


def cold(box, probe, contender, rect, want, label):
    profile = startup.fresh_profile(box, contender.name)
    if contender.prepare:
        contender.prepare(profile)
    argv = [a.replace("{profile}", str(profile["base"])) for a in contender.argv]
    seconds, differing, proc = timed_spawn(box, probe, rect, want, COLD_PERMILLE, argv,
                                           env_for(box, contender, profile), profile["home"],
                                           box.logs / f"{label}.log")
    startup.end_tree(proc, label)
    return seconds, differing


def reopen(box, probe, contender, label):
    profile = startup.fresh_profile(box, contender.name)
    proc, report, _ = interaction.launch(box, contender, profile, label)
    try:
        time.sleep(2.0)
        origin, rect = column(box, probe, report)
        c = report["detail"]["composer"]
        x, y = origin[0] + round(c["x"]) + 4, origin[1] + round(c["y"]) + 4
        interaction.probe(box, probe, "keys", x, y, round(c["width"]) - 8, 20, x + 40, y + 10, 5,
                          1)
        time.sleep(1.0)
        want = snap(box, probe, rect, label)
        requests, loads = workspace_requests(box), len(box.reports())
        box.xdotool("key", "ctrl+w")
        sandbox.wait_until(lambda: sandbox.run([str(probe), "locate"], env=box.x_env(),
                                               check=False).returncode != 0 or None, 10,
                           "the window to close")
        time.sleep(1.0)
        seconds, _differing, second = timed_spawn(box, probe, rect, want, 0, contender.argv,
                                      env_for(box, contender, profile), profile["home"],
                                      box.logs / f"{label}-again.log")
        try:
            second.wait(15)
        except subprocess.TimeoutExpired:
            startup.end_tree(second, label + "-again")
        reloaded = workspace_requests(box) - requests
        new_loads = sum(1 for r in box.reports()[loads:] if r.get("event") == "load")
        return seconds, reloaded, new_loads, second.returncode
    finally:
        startup.end_tree(proc, label)


def trace_marks(path, since):
    """[(event, ms after `since`)] of the launch-trace lines in a log, from `since` on."""
    marks = []
    for line in path.read_text(errors="replace").splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "launch-trace":
            ms = int(words[2]) / 1000 - since * 1000
            if ms >= 0:
                marks.append((words[1], ms))
    return marks


def runtimes(proc):
    """{process name: nanoseconds on a CPU} over the tree, from /proc/PID/schedstat."""
    used = {}
    for (pid, _start), (name, _ticks) in startup.tree(proc.pid).items():
        try:
            ns = int(Path(f"/proc/{pid}/schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            continue
        used[name] = used.get(name, 0) + ns
    return used


def hidden_idle_cpu(proc):
    """CPU seconds of the process tree over a minute, 5 s from now."""
    time.sleep(interaction.IDLE_AFTER)
    start = startup.tree(proc.pid)
    time.sleep(interaction.IDLE_SECONDS)
    end = startup.tree(proc.pid)
    used = sum(t - start.get(key, (None, 0))[1] for key, (_n, t) in end.items())
    return used / startup.CLOCK_TICKS


def login(box, probe, contender, rect, want, label, idle=False):
    """Started hidden, as the login entry does, then by hand: (seconds, workspace requests and
    load events after the hidden start, the second command's exit status, the page's visibility
    and viewport at its load, the running instance's trace marks after the second spawn, idle
    CPU seconds)."""
    hidden = startup.Contender(**{**vars(contender), "argv": contender.argv + ["--hidden"]})
    profile = startup.fresh_profile(box, contender.name)
    proc, report, _ = interaction.launch(box, hidden, profile, label)
    try:
        idle_seconds = hidden_idle_cpu(proc) if idle else None
        time.sleep(3.0)
        requests, loads = workspace_requests(box), len(box.reports())
        before = runtimes(proc)
        started = time.time()
        hidden_marks = {}
        for line in (box.logs / f"{label}.log").read_text(errors="replace").splitlines():
            if line.startswith("launch-trace "):
                hidden_marks[line.split()[1]] = hidden_marks.get(line.split()[1], 0) + 1
        log(f"{label}: launch-trace marks before the show: {hidden_marks}")
        seconds, _differing, second = timed_spawn(box, probe, rect, want, COLD_PERMILLE,
                                                  contender.argv, env_for(box, contender, profile),
                                                  profile["home"], box.logs / f"{label}-again.log")
        # What each process of the running instance spent on a CPU for the show (the probe
        # answers at the match; the screen is then still for a while).
        after = runtimes(proc)
        busy = [(f"cpu-ms {name}", (ns - before.get(name, 0)) / 1e6) for name, ns in after.items()]
        try:
            second.wait(15)
        except subprocess.TimeoutExpired:
            startup.end_tree(second, label + "-again")
        reloaded = workspace_requests(box) - requests
        new_loads = sum(1 for r in box.reports()[loads:] if r.get("event") == "load")
        # The spawn's own clock is inside timed_spawn, after the probe's start: the marks are
        # from a little before the spawn, the screen's time from it.
        marks = trace_marks(box.logs / f"{label}.log", started) + busy
        return (seconds, reloaded, new_loads, second.returncode,
                f"{report.get('visibility')} {viewport(report)}", marks, idle_seconds)
    finally:
        startup.end_tree(proc, label)


def timeline_line(marks, seconds):
    """The first of each mark (renders: the first three), then the screen's match."""
    seen, renders = [], 0
    for event, ms in marks:
        if event == "render":
            renders += 1
            if renders <= 3:
                seen.append((f"render{renders}", ms))
        elif event not in (e for e, _ in seen):
            seen.append((event, ms))
    if seconds is not None:
        seen.append(("on-screen", seconds * 1000))
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--binary")
    parser.add_argument("--build-dir", default=str(startup.ROOT / "build-bench"))
    parser.add_argument("--output")
    parser.add_argument("--modes", default="reopen,login,cold",
                        help="comma-separated: reopen, login, cold")
    parser.add_argument("--login-variant", action="append", default=[],
                        metavar="NAME|BINARY|VAR=VALUE ...",
                        help="another Kestrino binary for the login rounds")
    parser.add_argument("--idle", action="store_true",
                        help="CPU of the hidden start over a minute before it is shown")
    parser.add_argument("--timeline", action="store_true",
                        help="the running instance's launch-trace marks after the second spawn")
    args = parser.parse_args()
    modes = set(args.modes.split(","))
    if not os.environ.get(sandbox.ROOT_ENV):
        startup.install_packages()
        interaction.install_extra()
        kestrino, _floor, _policy = startup.build(args)
        screen_probe = interaction.build_probe(args.build_dir)
        os.environ[startup.PREPARED_ENV] = json.dumps([str(kestrino), str(screen_probe)])
    root = sandbox.enter_namespace()
    kestrino, screen_probe = (Path(p) for p in json.loads(os.environ[startup.PREPARED_ENV]))
    variants = [(v.split("|") + ["", ""])[:3] for v in args.login_variant]
    logins = ["kestrino"] + [name for name, _binary, _env in variants]
    results = {"kestrino reopen": []} if "reopen" in modes else {}
    if "login" in modes:
        results.update({f"{name} login": [] for name in logins})
    if "cold" in modes:
        results.update({"kestrino cold": [], "chromium cold": []})
    checks, login_checks = [], {name: [] for name in logins}
    timelines, idles = {name: [] for name in logins}, {name: [] for name in logins}
    with sandbox.Sandbox(root, route_modules=[startup.PAGE_MODULE], screen="1920x1200x24") as box:
        box.post(f"/bench/page?size={PAGE}")
        every = {c.name: c for c in startup.contenders(box, kestrino, kestrino, [])}
        for name, binary, env in variants:
            base = every["kestrino"]
            every[name] = startup.Contender(
                name, [binary or base.argv[0], *base.argv[1:]],
                {**base.env, **dict(pair.split("=", 1) for pair in env.split())})
        refs, shown = {}, {}
        for name in ("kestrino", "chromium") if "cold" in modes else ("kestrino",):
            refs[name], shown[name] = reference(box, screen_probe, every[name],
                                                f"{name}-reference")
        for index in range(args.rounds):
            if "reopen" in modes:
                seconds, reloaded, loads, status = reopen(box, screen_probe, every["kestrino"],
                                                          f"reopen-{index + 1}")
                results["kestrino reopen"].append(seconds)
                checks.append((reloaded, loads, status))
                log(f"reopen {index + 1}: {seconds} s, {reloaded} workspace requests, {loads} "
                    f"loads, second command exited {status}")
            if "login" in modes:
                rect, want = refs["kestrino"]
                turn = index % len(logins)
                for name in logins[turn:] + logins[:turn]:
                    seconds, reloaded, loads, status, visibility, marks, idle = login(
                        box, screen_probe, every[name], rect, want, f"{name}-login-{index + 1}",
                        args.idle)
                    results[f"{name} login"].append(seconds)
                    login_checks[name].append((reloaded, loads, status, visibility))
                    timelines[name].append(timeline_line(marks, seconds))
                    idles[name].append(idle)
                    log(f"{name} login {index + 1}: {seconds} s, {reloaded} workspace requests, "
                        f"{loads} loads, second command exited {status}, page {visibility} at "
                        f"its load, idle {idle} s; marks {timelines[name][-1]}")
            if "cold" in modes:
                for name in ("kestrino", "chromium"):
                    rect, want = refs[name]
                    seconds, differing = cold(box, screen_probe, every[name], rect, want,
                                              f"{name}-cold-{index}")
                    results[f"{name} cold"].append(seconds)
                    log(f"{name} cold {index + 1}: {seconds} s, {differing} thousandths "
                        "differing")
                    time.sleep(1.0)
        box.post("/bench/page")
    out = ["# A window that is already there (bench/reopen.py)", ""] + startup.machine_lines()
    out.append(f"page {PAGE}; {args.rounds} rounds; modes {args.modes}; seconds from the spawn to "
               "the workspace on screen (reopen: the main column with the draft, exactly; login "
               f"and cold: the channel list, 98 %; None: not within {TIMEOUT_MS / 1000:.0f} s)")
    out.append("viewport at the load of a first launch, shown: "
               + ", ".join(f"{name} {size}" for name, size in shown.items()))
    for name, binary, env in variants:
        out.append(f"login variant {name}: {binary or 'the binary measured'} {env}".rstrip())
    out.append("")
    for name, values in results.items():
        seen = [v for v in values if v is not None]
        med = f"median {statistics.median(seen):.3f}" if seen else "none matched"
        out.append(f"{name:18}" + " ".join("None" if v is None else f"{v:.3f}" for v in values)
                   + f"   {med}")
    out.append("")
    if checks:
        out.append("reopen checks (workspace requests, load events, the second command's exit "
                   "status), each round: " + ", ".join(str(c) for c in checks))
    for name in logins if "login" in modes else []:
        out.append(f"{name} login checks (workspace requests and load events after the hidden "
                   "start, the second command's exit status, the page's visibility and "
                   "viewport at its load), each round: " + ", ".join(str(c) for c in login_checks[name]))
        if args.idle:
            out.append(f"{name} hidden start, CPU s over {interaction.IDLE_SECONDS:.0f} s from "
                       f"{interaction.IDLE_AFTER:.0f} s after load, each round: "
                       + " ".join(f"{v:.2f}" for v in idles[name]))
        if args.timeline:
            events = []
            for line in timelines[name]:
                events += [e for e, _ in line if e not in events]
            out.append(f"{name} login timeline, ms from the second spawn, median (each round):")
            for event in events:
                values = [dict(line).get(event) for line in timelines[name]]
                seen = [v for v in values if v is not None]
                out.append(f"  {event:16} {statistics.median(seen):7.1f}   ("
                           + " ".join("-" if v is None else f"{v:.1f}" for v in values) + ")")
    reopened = [v for v in results.get("kestrino reopen", []) if v is not None]
    chromium = [v for v in results.get("chromium cold", []) if v is not None]
    if reopened:
        out.append(f"target: reopen at most 0.100 s: median {statistics.median(reopened):.3f} s: "
                   f"{'met' if statistics.median(reopened) <= 0.1 else 'NOT met'}"
                   + (f"; against Chromium's cold start {statistics.median(chromium):.3f} s"
                      if chromium else ""))
    for name in logins if "login" in modes else []:
        started = [v for v in results[f"{name} login"] if v is not None]
        if started:
            out.append(f"target: {name} started at login, then by hand, at most 0.100 s: median "
                       f"{statistics.median(started):.3f} s: "
                       f"{'met' if statistics.median(started) <= 0.1 else 'NOT met'}")
    text = "\n".join(out) + "\n"
    sys.stdout.write(text)
    if args.output:
        Path(args.output).write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
