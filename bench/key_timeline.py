#!/usr/bin/env python3
"""Where a key's time goes on its way to the screen, on the engine's floor (the engine as Kestrino
configures it on this machine unless --floor-args/--env say otherwise).

    bench/key_timeline.py [--keys N] [--size s300] [--strace] [--floor-args '...']
                          [--env VAR=VALUE]... [--output FILE]

One launch of engine_floor --trace-frames on a page of bench/chat_workspace.py with its key marks
(trace=1), then bench/screen_probe.c types N keys. For each key, in milliseconds after the key was
flushed to the X server (the probe's clock; everything is wall-clock time on one machine):

    ui-key        the UI process's window sees the key (a capture-phase key controller)
    earlier-paint a paint phase that starts after the key but before paint-start (below), when
                  there is one: a frame without the letter, after which the frame clock makes
                  the one with it wait a frame interval
    keydown       the page's keydown handler runs (web process; the page's clock is coarsened to
                  about a millisecond, so it can read a little before the key)
    input         the page's input event
    frame         the page's first animation frame after the input (its rendering update starts)
    after-frame   a task queued from that frame runs (the frame's work done)
    web-send      with --strace: the web process's first message out after the frame that carries
                  a file descriptor, else its first message after the frame (strace -ttt -f on
                  it; strace slows the traced process, so its run is a separate one)
    ui-receive    with --strace: the UI process's first message in after web-send, the same way
    paint-start   the UI process's frame clock: the first paint phase after the page's frame was
                  done (after-frame, web-send and ui-receive, whichever is latest) starts
    render-start  the window's surface starts rendering in it (snapshot, then cairo)
    paint         that paint phase done: the frame rendered and sent to the X server
    shown         the screen update with the letter (DAMAGE, the probe)

Medians and 95th percentiles over the keys, and the steps between the medians.
"""

import argparse
import json
import os
import random
import re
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

COLUMNS = ("ui-key", "earlier-paint", "keydown", "input", "frame", "after-frame", "web-send",
           "ui-receive", "paint-start", "render-start", "paint", "shown")
STRACE_LINE = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(sendmsg|recvmsg|writev|write)\((\d+),(.*)$")


def parse_frame_trace(text):
    events = []
    for line in text.splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "frame-trace":
            events.append((words[1], int(words[2]) / 1000.0))
    return events


def parse_strace(path, call):
    """(ms, fd, carries a descriptor) of each message sent (sendmsg) or received (recvmsg)."""
    sends = []
    if not path.exists():
        return sends
    for line in path.read_text(errors="replace").splitlines():
        found = STRACE_LINE.match(line)
        if found and found.group(3) == call and "EAGAIN" not in line:
            sends.append((float(found.group(2)) * 1000.0, int(found.group(4)),
                          "SCM_RIGHTS" in found.group(5)))
    return sends


def first_after(times, start, end=None):
    return next((t for t in times if t >= start and (end is None or t <= end)), None)


def first_message(messages, start, end):
    """The first message in [start, end] that carries a descriptor, else the first at all."""
    found = next((t for t, _fd, rights in messages if start <= t <= end and rights), None)
    return found if found is not None else first_after([t for t, _f, _r in messages], start, end)


def timeline(keys, marks, frames, sends, receives):
    rows = []
    ui_keys = [t for name, t in frames if name == "key"]
    phases = {name: [t for n, t in frames if n == name]
              for name in ("paint-start", "render-start", "paint")}
    for sent, shown in keys:
        row = {"shown": shown - sent}
        mark = next((m for m in marks if sent - 1 <= m["keydown"] <= shown), None)
        ui = first_after(ui_keys, sent - 1, shown)
        if ui is not None:
            row["ui-key"] = ui - sent
        if mark:
            for name in ("keydown", "input", "frame", "afterFrame"):
                if name in mark:
                    row["after-frame" if name == "afterFrame" else name] = mark[name] - sent
        done = sent + row.get("after-frame", row.get("frame", 0.0))
        if sends and "frame" in row:
            send = first_message(sends, sent + row["frame"], shown)
            if send is not None:
                row["web-send"] = send - sent
                done = max(done, send)
                got = first_message(receives, send, shown)
                if got is not None:
                    row["ui-receive"] = got - sent
                    done = max(done, got)
        start = first_after(phases["paint-start"], done, shown)
        if start is not None:
            row["paint-start"] = start - sent
            earlier = first_after(phases["paint-start"], sent, start - 0.001)
            if earlier is not None:
                row["earlier-paint"] = earlier - sent
            for name in ("render-start", "paint"):
                at = first_after(phases[name], start, shown + 1)
                if at is not None:
                    row[name] = at - sent
        rows.append(row)
    return rows


def report_lines(rows, title):
    clock = [r["clock"] for r in rows if "clock" in r]
    rows = [r for r in rows if "clock" not in r]
    out = [f"## {title}", "", f"{'step':14}{'p50 ms':>10}{'p95 ms':>10}{'keys':>6}"
           f"{'p50 step from the previous':>30}"]
    previous = 0.0
    for column in COLUMNS:
        values = [r[column] for r in rows if column in r]
        if not values:
            continue
        p50 = statistics.median(values)
        if column == "earlier-paint":  # only some keys have one: beside the chain, not in it
            out.append(f"{column:14}{p50:>10.1f}{interaction.percentile(values, .95):>10.1f}"
                       f"{len(values):>6}")
            continue
        out.append(f"{column:14}{p50:>10.1f}{interaction.percentile(values, .95):>10.1f}"
                   f"{len(values):>6}{p50 - previous:>30.1f}")
        previous = p50
    if clock:
        out += ["", f"frame clock while typing: {clock[0][0]:.1f} before-paint and "
                f"{clock[0][1]:.1f} paint phases a second"]
    return out


def run_once(box, floor, screen_probe, args, use_strace, label):
    box.post(f"/bench/page?size={args.size}&trace=1")
    contender = startup.Contender(label, [str(floor), "--acceleration=never", "--trace-frames",
                                          *args.floor_args.split(), startup.URL],
                                  {"GSK_RENDERER": "cairo", **dict(e.split("=", 1)
                                                                   for e in args.env)})
    if "--acceleration=default" in args.floor_args.split():
        contender.argv.remove("--acceleration=never")
        contender.argv.remove("--acceleration=default")
    profile = startup.fresh_profile(box, label)
    proc, report, _loaded = interaction.launch(box, contender, profile, label)
    tracers = []
    strace_out = box.logs / f"{label}.strace"
    ui_strace_out = box.logs / f"{label}-ui.strace"
    try:
        time.sleep(interaction.SETTLE_AFTER_LOAD)
        if use_strace:
            web = [pid for (pid, _s), (name, _t) in startup.tree(proc.pid).items()
                   if "WebProcess" in name]
            for pid, call, out in ((web[0], "sendmsg", strace_out),
                                   (proc.pid, "recvmsg", ui_strace_out)):
                tracers.append(subprocess.Popen(
                    ["strace", "-f", "-ttt", "-e", f"trace={call}", "-e", "signal=none", "-o",
                     str(out), "-p", str(pid)], stderr=subprocess.DEVNULL))
            time.sleep(1.0)
        origin = interaction.viewport(box, screen_probe, report["detail"])
        c = report["detail"]["composer"]
        x, y = origin[0] + round(c["x"]) + 4, origin[1] + round(c["y"]) + 4
        w, h = round(c["width"]) - 8, min(40, round(c["height"]) - 8)
        lines = interaction.probe(box, screen_probe, "keys", x, y, w, h, x + w // 2, y + h // 2,
                                  args.keys, random.randrange(1 << 30))
        keys = [(int(p[3]) / 1000.0, int(p[4]) / 1000.0) for p in (line.split() for line in lines)
                if p[0] == "key" and p[2] != "timeout"]
        after = len(box.reports())
        box.xdotool("key", "F9")
        marks = box.wait_for_report("key-marks", after=after)["detail"]["marks"]
    finally:
        for tracer in tracers:
            tracer.terminate()
            tracer.wait(10)
        startup.end_tree(proc, label)
    frames = parse_frame_trace((box.logs / f"{label}.log").read_text(errors="replace"))
    rows = timeline(keys, marks, frames, parse_strace(strace_out, "sendmsg"),
                    parse_strace(ui_strace_out, "recvmsg"))
    # Whether the frame clock ticks between frames with something to draw: a clock that keeps
    # updating emits before-paint on every tick, one that is idle only when a phase is requested.
    if len(keys) > 1:
        span = keys[-1][0] - keys[0][0]
        counts = {name: sum(1 for n, t in frames if n == name and keys[0][0] <= t <= keys[-1][0])
                  for name in ("before-paint", "paint-start")}
        log(f"{label}: {counts['before-paint'] * 1000.0 / span:.1f} before-paint and "
            f"{counts['paint-start'] * 1000.0 / span:.1f} paint phases a second while typing "
            f"({len(keys)} keys in {span / 1000.0:.1f} s)")
        rows.append({"clock": (counts["before-paint"] * 1000.0 / span,
                               counts["paint-start"] * 1000.0 / span)})
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--keys", type=int, default=40)
    parser.add_argument("--size", default="s300", choices=sorted(interaction.chat_workspace.SIZES))
    parser.add_argument("--strace", action="store_true", help="a second run with strace on the "
                        "web process, for the moment it sends the frame")
    parser.add_argument("--floor-args", default="", help="more engine_floor arguments "
                        "(--acceleration=default: the engine's own policy)")
    parser.add_argument("--env", action="append", default=[], help="VAR=VALUE for the floor")
    parser.add_argument("--binary", help="unused; startup.build wants it", default=None)
    parser.add_argument("--build-dir", default=str(startup.ROOT / "build-bench"))
    parser.add_argument("--output")
    args = parser.parse_args()
    if not os.environ.get(sandbox.ROOT_ENV):
        startup.install_packages()
        interaction.install_extra()
        args.binary = args.binary or "/bin/true"  # only the floor is wanted
        _k, floor, _p = startup.build(args)
        screen_probe = interaction.build_probe(args.build_dir)
        os.environ[startup.PREPARED_ENV] = json.dumps([str(floor), str(screen_probe)])
    root = sandbox.enter_namespace()
    floor, screen_probe = (Path(p) for p in json.loads(os.environ[startup.PREPARED_ENV]))
    out = ["# Key to screen, step by step (bench/key_timeline.py)", ""]
    out += startup.machine_lines()
    out.append(f"engine_floor --acceleration=never --trace-frames {args.floor_args} "
               f"GSK_RENDERER=cairo {' '.join(args.env)}; page {args.size}; {args.keys} keys")
    with sandbox.Sandbox(root, route_modules=[startup.PAGE_MODULE], screen="1920x1200x24") as box:
        rows = run_once(box, floor, screen_probe, args, False, "timeline")
        out += [""] + report_lines(rows, "without strace")
        if args.strace:
            rows = run_once(box, floor, screen_probe, args, True, "timeline-strace")
            out += [""] + report_lines(rows, "with strace on the web and UI processes (slower)")
        box.post("/bench/page")
    text = "\n".join(out) + "\n"
    sys.stdout.write(text)
    if args.output:
        Path(args.output).write_text(text)
    log("done")


if __name__ == "__main__":
    sys.exit(main())
