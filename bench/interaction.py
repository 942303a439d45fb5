#!/usr/bin/env python3
"""Interaction benchmark: typing, scrolling and idle, Kestrino against the engine's floor and
Chromium --app, in one run.

    bench/interaction.py [--rounds N] [--binary path/to/kestrino] [--output FILE] [--json FILE]
                         [--only NAME]... [--variant 'NAME|ENGINE_FLOOR_ARGS|VAR=VALUE ...']...
                         [--kestrino-variant 'NAME|[BINARY] [ARGS...]|VAR=VALUE ...']...

Every contender is launched on each of the workspace pages of bench/chat_workspace.py (SIZES:
about 300, 1,500 and 6,000 elements, and the 300 one again with an input handler that keeps the
page busy 50 ms on every key), in the sandbox startup.py uses (private Xvfb, loopback service).
On each launch, read from the X server by bench/screen_probe.c:

    key to screen  a click into the composer, then letter keys sent through XTest one at a time;
                   for each, from the key being flushed to the X server to the first screen update
                   (DAMAGE on the root window) that changes the composer's pixels. The caret is
                   transparent on these pages, so the letter is the only change there.
    scroll gaps    a stream of wheel clicks over the message log (one every 16 ms, 4 up then 4
                   down); the gaps between the screen updates that change a strip of the log,
                   while the stream lasts.
    idle CPU       on the 6,000-element launch, before any input: utime + stime of the whole
                   process tree over 60 s from 5 s after load, and the X server's beside it.

Contenders: kestrino, floor (engine_floor with Kestrino's software configuration: acceleration
policy NEVER, GSK_RENDERER=cairo), chromium (as in startup.py), and any --variant.
"""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import startup  # noqa: E402  (also puts tests/e2e on the path)
from startup import CLOCK_TICKS, log, sandbox  # noqa: E402


EXTRA_PACKAGES = ("libxtst-dev", "libxdamage-dev", "xdotool")
PAGES = (("s300", 0), ("s1500", 0), ("s6000", 0), ("s300", 50))
IDLE_PAGE = "s6000"
IDLE_AFTER = 5.0
IDLE_SECONDS = 60.0
SETTLE_AFTER_LOAD = 2.0
WHEEL_INTERVAL_MS = 16
WHEEL_BURST = 4


def page_name(size, slow):
    return size + (f"-slow{slow}" if slow else "")


def build_probe(build_dir):
    probe = Path(build_dir).resolve() / "screen_probe"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "x11", "xdamage", "xtst"],
                           check=True, capture_output=True, text=True).stdout.split()
    startup.run_checked(["cc", "-O2", "-Wall", "-Wextra", "-Werror",
                         str(HERE / "screen_probe.c"), "-o", str(probe), *flags])
    return probe


def install_extra():
    missing = [p for p in EXTRA_PACKAGES
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True).stdout != "install ok installed"]
    if missing:
        as_root = [] if os.geteuid() == 0 else ["sudo"]
        startup.run_checked([*as_root, "apt-get", "install", "-y", "-q",
                             "--no-install-recommends", *missing],
                            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def xvfb_pid():
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            argv = sandbox.cmdline(int(entry.name))
            if argv and Path(argv[0]).name == "Xvfb":
                return int(entry.name)
    return None


def ticks(pid):
    stat = startup.read_stat(pid)
    return stat[2] if stat else 0


def probe(box, binary, *args, timeout=120):
    return sandbox.run([str(binary), *(str(a) for a in args)], env=box.x_env(),
                       timeout=timeout).stdout.splitlines()


def viewport(box, binary, detail):
    """The page's viewport on the screen: the largest window, with the web view filling its
    width and bottom (the floor, Kestrino and Chromium --app all draw it so; any frame or
    border shared equally by left, right and bottom)."""
    x, y, w, h, _window = (int(v) for v in probe(box, binary, "locate")[0].split())
    inner_w, inner_h = round(detail["width"]), round(detail["height"])
    side = max(0, (w - inner_w) // 2)
    return x + side, y + h - side - inner_h


def launch(box, contender, profile, label):
    env = dict(box.env, HOME=str(profile["home"]), XDG_CONFIG_HOME=str(profile["config"]),
               XDG_DATA_HOME=str(profile["data"]), XDG_CACHE_HOME=str(profile["cache"]))
    env.update(contender.env)
    if contender.prepare:
        contender.prepare(profile)
    argv = [a.replace("{profile}", str(profile["base"])) for a in contender.argv]
    after = len(box.reports())
    logs = box.logs / f"{label}.log"
    with open(logs, "wb") as out:
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                cwd=profile["home"], start_new_session=True)
    deadline = time.monotonic() + 90
    while True:
        if proc.poll() is not None:
            raise sandbox.SandboxError(f"{label} exited ({proc.returncode}); see {logs}")
        if time.monotonic() > deadline:
            startup.end_tree(proc, label)
            raise TimeoutError(f"{label}: no load report within 90 s")
        for entry in box.reports()[after:]:
            if entry.get("event") == "load":
                return proc, entry, time.monotonic()
        time.sleep(0.01)


def idle_cpu(proc, xvfb):
    time.sleep(IDLE_AFTER)
    start_tree = startup.tree(proc.pid)
    start_x = ticks(xvfb)
    time.sleep(IDLE_SECONDS)
    end_tree = startup.tree(proc.pid)
    used = sum(t - start_tree.get(key, (None, 0))[1] for key, (_n, t) in end_tree.items())
    return used / CLOCK_TICKS, (ticks(xvfb) - start_x) / CLOCK_TICKS


def type_keys(box, binary, origin, detail, count, seed):
    c = detail["composer"]
    # Inside the text field's border and padding, its first line: where the letters appear.
    x, y = origin[0] + round(c["x"]) + 4, origin[1] + round(c["y"]) + 4
    w, h = round(c["width"]) - 8, min(40, round(c["height"]) - 8)
    lines = probe(box, binary, "keys", x, y, w, h, x + w // 2, y + h // 2, count, seed)
    latencies, timeouts = [], 0
    for line in lines:
        words = line.split()
        if words[:1] == ["key"]:
            if words[2] == "timeout":
                timeouts += 1
            else:
                latencies.append(float(words[2]))
    return latencies, timeouts


def scroll(box, binary, origin, detail, count):
    g = detail["log"]
    # A strip through the messages' text (after the avatar column), the whole visible log high.
    x, y = origin[0] + round(g["x"]) + 70, origin[1] + round(g["y"]) + 8
    h = round(g["height"]) - 16
    px, py = origin[0] + round(g["x"] + g["width"] / 2), origin[1] + round(g["y"] + g["height"] / 2)
    lines = probe(box, binary, "wheel", x, y, 24, h, px, py, count, WHEEL_INTERVAL_MS,
                  WHEEL_BURST)
    events = [float(w[1]) for w in (line.split() for line in lines) if w[0] == "event"]
    updates = [float(w[1]) for w in (line.split() for line in lines) if w[0] == "update"]
    during = [u for u in updates if events and events[0] <= u <= events[-1]]
    gaps = [b - a for a, b in zip(during, during[1:])]
    first = next((u - events[0] for u in updates if u >= events[0]), None) if events else None
    return {"gaps": gaps, "updates": len(during),
            "span": (events[-1] - events[0]) if events else 0.0, "first": first}


def percentile(values, fraction):
    """Nearest-rank percentile."""
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(fraction * len(ordered) + 0.5) - 1))]


def run_page(box, contender, binary, size, slow, label, args, xvfb, seed):
    box.post(f"/bench/page?size={size}&slow={slow}")
    profile = startup.fresh_profile(box, contender.name)
    proc, report, _loaded = launch(box, contender, profile, label)
    result = {"elements": report["detail"].get("elements")}
    try:
        if size == IDLE_PAGE and not slow and not args.no_idle:
            result["idle"], result["idle_x"] = idle_cpu(proc, xvfb)
        else:
            time.sleep(SETTLE_AFTER_LOAD)
        origin = viewport(box, binary, report["detail"])
        result["keys"], result["timeouts"] = type_keys(box, binary, origin, report["detail"],
                                                       args.keys, seed)
        if not slow:
            result["scroll"] = scroll(box, binary, origin, report["detail"], args.wheel_events)
    finally:
        startup.end_tree(proc, label)
    return result


def summary_lines(results, names, args):
    out = []
    pages = list(results[names[0]])
    out += ["", "## key to screen, ms (all keys of all rounds: p50 / p95, keys measured, "
            "timeouts)", "", f"{'':18}" + "".join(f"{p:>26}" for p in pages)]
    for name in names:
        cells = []
        for page in pages:
            keys = [k for r in results[name][page] for k in r["keys"]]
            timeouts = sum(r["timeouts"] for r in results[name][page])
            cells.append(f"{percentile(keys, .5):.1f} / {percentile(keys, .95):.1f} "
                         f"({len(keys)}, {timeouts})")
        out.append(f"{name:18}" + "".join(f"{c:>26}" for c in cells))
    if len(names) > 1:
        out += ["", f"key to screen p50, difference from {names[0]}'s in ms:"]
        base = {p: percentile([k for r in results[names[0]][p] for k in r["keys"]], .5)
                for p in pages}
        for name in names[1:]:
            out.append(f"  {name:16}" + "".join(
                f"{p} {percentile([k for r in results[name][p] for k in r['keys']], .5) - base[p]:+.1f}   "
                for p in pages))
    out += ["", "element count of each page, as the page counted it at load: " + ", ".join(
        f"{p} {results[names[0]][p][0]['elements']}" for p in pages)]
    scrolled = [p for p in pages if "slow" not in p]
    out += ["", "## gaps between screen updates under a wheel stream, ms (p50 / p95 / max, "
            "updates per second)", "", f"{'':18}" + "".join(f"{p:>30}" for p in scrolled)]
    for name in names:
        cells = []
        for page in scrolled:
            runs = results[name][page]
            gaps = [g for r in runs for g in r["scroll"]["gaps"]]
            rate = sum(r["scroll"]["updates"] for r in runs) / max(
                1e-9, sum(r["scroll"]["span"] for r in runs) / 1000.0)
            cells.append(f"{percentile(gaps, .5):.1f} / {percentile(gaps, .95):.1f} / "
                         f"{max(gaps) if gaps else float('nan'):.1f}, {rate:.0f}/s")
        out.append(f"{name:18}" + "".join(f"{c:>30}" for c in cells))
    if not args.no_idle and page_name(IDLE_PAGE, 0) in pages:
        out += ["", f"## idle CPU over {IDLE_SECONDS:.0f} s from {IDLE_AFTER:.0f} s after load "
                f"({IDLE_PAGE}, no input yet), seconds of CPU: tree (X server), each round", ""]
        for name in names:
            runs = results[name][page_name(IDLE_PAGE, 0)]
            out.append(f"{name:18}" + "  ".join(f"{r['idle']:.2f} ({r['idle_x']:.2f})"
                                                 for r in runs)
                       + f"   median {statistics.median(r['idle'] for r in runs):.2f}")
    return out


def ratio_lines(results, names):
    if "kestrino" not in names or "chromium" not in names:
        return []
    out = ["", "## ratios, kestrino / chromium", ""]
    for page in results["kestrino"]:
        k = [x for r in results["kestrino"][page] for x in r["keys"]]
        c = [x for r in results["chromium"][page] for x in r["keys"]]
        out.append(f"key to screen {page}: p50 {percentile(k, .5) / percentile(c, .5):.2f}, "
                   f"p95 {percentile(k, .95) / percentile(c, .95):.2f} (at most 1.0)")
    for size in (p for p in results["kestrino"] if "slow" not in p):
        k = [g for r in results["kestrino"][size] for g in r["scroll"]["gaps"]]
        c = [g for r in results["chromium"][size] for g in r["scroll"]["gaps"]]
        ratio = percentile(k, .95) / percentile(c, .95)
        out.append(f"scroll gap p95 {size}: {ratio:.2f} (at most 0.9): "
                   f"{'met' if ratio <= 0.9 else 'NOT met'}")
    idle = [results[n].get(page_name(IDLE_PAGE, 0)) for n in ("kestrino", "chromium")]
    if all(runs and "idle" in runs[0] for runs in idle):
        k, c = (statistics.median(r["idle"] for r in runs) for runs in idle)
        ratio = k / c if c else float("inf")
        out.append(f"idle CPU: {ratio:.2f} (at most 0.5): {'met' if ratio <= 0.5 else 'NOT met'}")
    return out


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--keys", type=int, default=40, help="keys per launch")
    parser.add_argument("--wheel-events", type=int, default=150, help="wheel clicks per launch")
    parser.add_argument("--binary", help="a kestrino binary (default: build it in --build-dir)")
    parser.add_argument("--build-dir", default=str(startup.ROOT / "build-bench"))
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--variant", action="append", default=[],
                        help="NAME|ARGS[|VAR=VALUE ...]: the floor with these arguments and "
                             "environment (as startup.py's; --acceleration=default: the engine's "
                             "own policy in place of NEVER)")
    parser.add_argument("--pages", default=",".join(page_name(s, w) for s, w in PAGES),
                        help="which pages, by name (default: all)")
    parser.add_argument("--kestrino-variant", action="append", default=[])
    parser.add_argument("--no-idle", action="store_true", help="skip the minute of idle CPU")
    parser.add_argument("--output")
    parser.add_argument("--json")
    return parser.parse_args()


def main():
    args = parse_args()
    if not os.environ.get(sandbox.ROOT_ENV):
        startup.install_packages()
        install_extra()
        kestrino, floor, _policy = startup.build(args)
        screen_probe = build_probe(args.build_dir)
        os.environ[startup.PREPARED_ENV] = json.dumps([str(kestrino), str(floor),
                                                       str(screen_probe)])
    root = sandbox.enter_namespace()
    kestrino, floor, screen_probe = (Path(p) for p in json.loads(os.environ[startup.PREPARED_ENV]))

    with sandbox.Sandbox(root, route_modules=[startup.PAGE_MODULE], screen="1920x1200x24") as box:
        every = {c.name: c for c in startup.contenders(box, kestrino, floor, [])}
        chosen = [every["kestrino"], every["floor-cheapest"], every["chromium"]]
        chosen[1].name = "floor"
        chosen = [c for c in chosen if not args.only or c.name in args.only]
        for text in args.variant:
            contender = startup.variant(text, floor)
            # The engine's own acceleration policy in place of the floor's NEVER.
            if "--acceleration=default" in contender.argv:
                contender.argv = [a for a in contender.argv
                                  if a not in ("--acceleration=never", "--acceleration=default")]
            chosen.append(contender)
        chosen += [startup.kestrino_variant(text, kestrino) for text in args.kestrino_variant]
        names = [c.name for c in chosen]
        xvfb = xvfb_pid()
        pages = [(s, w) for s, w in PAGES if page_name(s, w) in args.pages.split(",")]
        results = {n: {page_name(s, w): [] for s, w in pages} for n in names}
        rng = random.Random(2024)
        for round_index in range(args.rounds):
            shift = round_index % len(chosen)
            for contender in chosen[shift:] + chosen[:shift]:
                for size, slow in pages:
                    label = f"{contender.name}-{page_name(size, slow)}-{round_index + 1}"
                    result = run_page(box, contender, screen_probe, size, slow, label, args,
                                      xvfb, rng.randrange(1 << 30))
                    results[contender.name][page_name(size, slow)].append(result)
                    keys = result["keys"]
                    scroll_part = ""
                    if "scroll" in result:
                        gaps = result["scroll"]["gaps"]
                        scroll_part = (f", scroll gaps p50 {percentile(gaps, .5):.1f} p95 "
                                       f"{percentile(gaps, .95):.1f} ms")
                    log(f"{label}: {result['elements']} elements, key p50 "
                        f"{percentile(keys, .5):.1f} p95 {percentile(keys, .95):.1f} ms "
                        f"({result['timeouts']} timeouts){scroll_part}"
                        + (f", idle {result['idle']:.2f} s" if "idle" in result else ""))
                    time.sleep(1.0)
        box.post("/bench/page")

    out = ["# Kestrino interaction benchmark (bench/interaction.py)", ""]
    out += startup.machine_lines()
    out.append(f"{args.rounds} rounds (contender order rotating), {args.keys} keys and "
               f"{args.wheel_events} wheel clicks (every {WHEEL_INTERVAL_MS} ms, "
               f"{WHEEL_BURST} up then {WHEEL_BURST} down) per launch; contenders: "
               + ", ".join(f"{c.name} = {' '.join(c.argv[:2])}"
                           + (f" {' '.join(f'{k}={v}' for k, v in c.env.items())}"
                              if c.env else "") for c in chosen))
    out += summary_lines(results, names, args)
    out += ratio_lines(results, names)
    report = "\n".join(out) + "\n"
    sys.stdout.write(report)
    if args.output:
        Path(args.output).write_text(report)
    if args.json:
        Path(args.json).write_text(json.dumps(results, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
