#!/usr/bin/env python3
"""A window that is already there: Kestrino running with its window closed, started again by hand,
against cold starts of Kestrino and Chromium --app.

    bench/reopen.py [--rounds N] [--binary path/to/kestrino] [--output FILE]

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


def reference(box, probe, contender, label):
    profile = startup.fresh_profile(box, contender.name)
    proc, report, _ = interaction.launch(box, contender, profile, label)
    try:
        time.sleep(3.0)
        rect = sidebar(box, probe, report)
        return rect, snap(box, probe, rect, label)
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


def login(box, probe, contender, rect, want, label):
    """Started hidden, as the login entry does, then by hand: (seconds, workspace requests and
    load events after the hidden start, the second command's exit status)."""
    hidden = startup.Contender(**{**vars(contender), "argv": contender.argv + ["--hidden"]})
    profile = startup.fresh_profile(box, contender.name)
    proc, report, _ = interaction.launch(box, hidden, profile, label)
    try:
        time.sleep(3.0)
        requests, loads = workspace_requests(box), len(box.reports())
        seconds, _differing, second = timed_spawn(box, probe, rect, want, COLD_PERMILLE,
                                                  contender.argv, env_for(box, contender, profile),
                                                  profile["home"], box.logs / f"{label}-again.log")
        try:
            second.wait(15)
        except subprocess.TimeoutExpired:
            startup.end_tree(second, label + "-again")
        reloaded = workspace_requests(box) - requests
        new_loads = sum(1 for r in box.reports()[loads:] if r.get("event") == "load")
        return seconds, reloaded, new_loads, second.returncode, report.get("visibility")
    finally:
        startup.end_tree(proc, label)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--binary")
    parser.add_argument("--build-dir", default=str(startup.ROOT / "build-bench"))
    parser.add_argument("--output")
    args = parser.parse_args()
    if not os.environ.get(sandbox.ROOT_ENV):
        startup.install_packages()
        interaction.install_extra()
        kestrino, _floor, _policy = startup.build(args)
        screen_probe = interaction.build_probe(args.build_dir)
        os.environ[startup.PREPARED_ENV] = json.dumps([str(kestrino), str(screen_probe)])
    root = sandbox.enter_namespace()
    kestrino, screen_probe = (Path(p) for p in json.loads(os.environ[startup.PREPARED_ENV]))
    results = {"kestrino reopen": [], "kestrino login": [], "kestrino cold": [],
               "chromium cold": []}
    checks, login_checks = [], []
    with sandbox.Sandbox(root, route_modules=[startup.PAGE_MODULE], screen="1920x1200x24") as box:
        box.post(f"/bench/page?size={PAGE}")
        every = {c.name: c for c in startup.contenders(box, kestrino, kestrino, [])}
        refs = {name: reference(box, screen_probe, every[name], f"{name}-reference")
                for name in ("kestrino", "chromium")}
        for index in range(args.rounds):
            seconds, reloaded, loads, status = reopen(box, screen_probe, every["kestrino"],
                                                      f"reopen-{index + 1}")
            results["kestrino reopen"].append(seconds)
            checks.append((reloaded, loads, status))
            log(f"reopen {index + 1}: {seconds} s, {reloaded} workspace requests, {loads} loads, "
                f"second command exited {status}")
            rect, want = refs["kestrino"]
            seconds, reloaded, loads, status, visibility = login(
                box, screen_probe, every["kestrino"], rect, want, f"login-{index + 1}")
            results["kestrino login"].append(seconds)
            login_checks.append((reloaded, loads, status, visibility))
            log(f"login {index + 1}: {seconds} s, {reloaded} workspace requests, {loads} loads, "
                f"second command exited {status}, page {visibility} at its load")
            for name in ("kestrino", "chromium"):
                rect, want = refs[name]
                seconds, differing = cold(box, screen_probe, every[name], rect, want,
                                          f"{name}-cold-{index}")
                results[f"{name} cold"].append(seconds)
                log(f"{name} cold {index + 1}: {seconds} s, {differing} thousandths differing")
                time.sleep(1.0)
        box.post("/bench/page")
    out = ["# A window that is already there (bench/reopen.py)", ""] + startup.machine_lines()
    out.append(f"page {PAGE}; {args.rounds} rounds; seconds from the spawn to the workspace on "
               "screen (reopen: the main column with the draft, exactly; cold: the channel list, "
               f"98 %; None: not within {TIMEOUT_MS / 1000:.0f} s)")
    out.append("")
    for name, values in results.items():
        seen = [v for v in values if v is not None]
        med = f"median {statistics.median(seen):.3f}" if seen else "none matched"
        out.append(f"{name:18}" + " ".join("None" if v is None else f"{v:.3f}" for v in values)
                   + f"   {med}")
    out.append("")
    out.append("reopen checks (workspace requests, load events, the second command's exit "
               "status), each round: " + ", ".join(str(c) for c in checks))
    out.append("login checks (workspace requests and load events after the hidden start, the "
               "second command's exit status, the page's visibility at its load), each round: "
               + ", ".join(str(c) for c in login_checks))
    reopened = [v for v in results["kestrino reopen"] if v is not None]
    chromium = [v for v in results["chromium cold"] if v is not None]
    if reopened:
        out.append(f"target: reopen at most 0.100 s: median {statistics.median(reopened):.3f} s: "
                   f"{'met' if statistics.median(reopened) <= 0.1 else 'NOT met'}"
                   + (f"; against Chromium's cold start {statistics.median(chromium):.3f} s"
                      if chromium else ""))
    started = [v for v in results["kestrino login"] if v is not None]
    if started:
        out.append(f"target: started at login, then by hand, at most 0.100 s: median "
                   f"{statistics.median(started):.3f} s: "
                   f"{'met' if statistics.median(started) <= 0.1 else 'NOT met'}")
    text = "\n".join(out) + "\n"
    sys.stdout.write(text)
    if args.output:
        Path(args.output).write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
