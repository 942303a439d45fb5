#!/usr/bin/env python3
"""What each hardware acceleration policy costs on this machine, and what a page loses with it.

    bench/acceleration.py [--binary path/to/kestrino] [--runs 3] [--only NAME]... [--output FILE]

Every contender is one GTK window with one web view at 1180x800 in the end-to-end sandbox (private
Xvfb, loopback service), started afresh for each phase (pages: acceleration_pages.py):

    load    the startup benchmark's chat workspace: private memory and PSS of the process tree 5 s
            after the load event, CPU in the 10 s after it
    scroll  the same page, 3 s after load: 100 wheel clicks up over the message log, one each
            50 ms, through xdotool (the X server's own input path, as a mouse sends them); CPU over
            the 5.5 s from the first click and the 3 s after, memory at the end of the clicks, and
            the page's count of wheel and scroll events
    video   a 1280x720 H.264/AAC clip at 30 frames a second, fetched whole and played from a
            blob: address, muted, looping at 960x540: CPU in the 10 s after it starts playing,
            memory 5 s into it, frames shown and dropped, seconds played
    probe   requestVideoFrameCallback, requestAnimationFrame's rate, WebGL 1 and 2, and the frame
            rate of a WebGL and a 2D canvas drawing loop (once per contender)

Contenders (engine_floor.c, but for kestrino):

    kestrino          the real binary, in the configuration it chooses on this machine
    kestrino-gsk-ngl  the same with GSK_RENDERER=ngl, a GPU renderer the user chose for GTK
    never             the floor as Kestrino draws without a GPU: acceleration NEVER, GSK's cairo
                      renderer, no GL in GDK, classic scrollbars (and from WebKitGTK 2.54 no
                      DMA-BUF renderer)
    always-defaults   the floor with the engine's and GTK's defaults: acceleration ALWAYS, GSK's GL
                      renderer on Mesa's llvmpipe, overlay scrollbars (the bare window)
    always-classic    ALWAYS and GL as above, classic scrollbars
    always-cairo      ALWAYS, GSK's cairo renderer with GL left to GDK, classic scrollbars
    always-cpu-paint  always-classic with WEBKIT_SKIA_ENABLE_CPU_RENDERING=1: layers painted by the
                      CPU, composited through GL

The WebKitGTK 6.0 API has no ON_DEMAND policy: ALWAYS is its default. Contenders alternate within
each round. bench/README.md describes the method; bench/RESULTS.md has what it found.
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

import startup  # noqa: E402
from startup import Contender, sandbox  # noqa: E402

PAGES = HERE / "acceleration_pages.py"
PREPARED_ENV = "KESTRINO_ACCELERATION_PREPARED"
SCROLL_SETTLE = 3.0
SCROLL_CLICKS, SCROLL_DELAY_MS = 100, 50
SCROLL_WINDOW, AFTER_SCROLL = 5.5, 3.0
VIDEO_WINDOW = 10.0


def make_clip(folder, size):
    """Twelve seconds of ffmpeg's moving test picture and a tone, as a phone or screen recording
    comes: H.264 high profile, AAC, at 30 frames a second. Made once per build folder and size."""
    folder = folder / size
    clip = folder / "clip.mp4"
    if not clip.exists():
        folder.mkdir(parents=True, exist_ok=True)
        startup.run_checked([
            "ffmpeg", "-y", "-loglevel", "error",
            "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=30:duration=12",
            "-f", "lavfi", "-i", "sine=frequency=440:duration=12:sample_rate=48000",
            "-c:v", "libx264", "-profile:v", "high", "-preset", "veryfast", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart", "-shortest", str(clip)])
    return clip


def versions():
    def version(package):
        text = subprocess.run(["pkg-config", "--modversion", package], capture_output=True,
                              text=True).stdout.strip()
        return tuple(int(p) for p in text.split(".")[:2]) if text else (0, 0)
    return version("webkitgtk-6.0"), version("gtk4")


def contenders(kestrino, floor):
    webkit, gtk = versions()
    url = startup.URL
    classic = "--gtk-setting=gtk-overlay-scrolling=false"
    no_gdk_gl = {"GDK_DEBUG": "gl-disable"} if gtk < (4, 16) else {"GDK_DISABLE": "gl"}
    never_env = {"GSK_RENDERER": "cairo", **no_gdk_gl}
    if webkit >= (2, 54):
        never_env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
    always = [str(floor), "--acceleration=always"]
    return [
        Contender("kestrino", [str(kestrino)]),
        Contender("kestrino-gsk-ngl", [str(kestrino)], {"GSK_RENDERER": "ngl"}),
        Contender("never", [str(floor), "--acceleration=never", classic, url], never_env),
        Contender("always-defaults", [*always, url]),
        Contender("always-classic", [*always, classic, url]),
        Contender("always-cairo", [*always, classic, url], {"GSK_RENDERER": "cairo"}),
        Contender("always-cpu-paint", [*always, classic, url],
                  {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"}),
    ]


def memory(members):
    private = pss = 0
    for (pid, _start) in members:
        process_pss, process_private = startup.memory_kib(pid)
        pss += process_pss
        private += process_private
    return private / 1024.0, pss / 1024.0


def by_process(members):
    found = {}
    for (pid, _start), (name, _ticks) in members.items():
        found[name] = found.get(name, 0) + startup.memory_kib(pid)[1] / 1024.0
    return found


def sample_for(sampler, seconds, at=None):
    """Samples the tree every SAMPLE_INTERVAL until `seconds` after the sampler's origin; returns
    (private, PSS, private by process) at `at` seconds, if given."""
    taken = None
    while sampler.samples[-1][0] < seconds:
        next_at = len(sampler.samples) * startup.SAMPLE_INTERVAL
        time.sleep(max(0.0, sampler.origin + next_at - time.monotonic()))
        sampler.sample()
        if at is not None and taken is None and sampler.samples[-1][0] >= at:
            members = sampler.samples[-1][1]
            taken = (*memory(members), by_process(members))
    return taken


def window_of(box, pid):
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        found = box.xdotool("search", "--onlyvisible", "--pid", str(pid), check=False)
        ids = found.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    raise TimeoutError(f"no window of pid {pid}")


def run_phase(box, contender, phase, media, label):
    box.post("/app/kestrino/bench/phase", {"phase": phase, "media": str(media)})
    profile = startup.fresh_profile(box, contender.name)
    env = dict(box.env, HOME=str(profile["home"]), XDG_CONFIG_HOME=str(profile["config"]),
               XDG_DATA_HOME=str(profile["data"]), XDG_CACHE_HOME=str(profile["cache"]))
    env.update(contender.env)
    seen = len(box.reports())
    with open(box.logs / f"{label}.log", "wb") as out:
        proc = subprocess.Popen(contender.argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=out, cwd=profile["home"], start_new_session=True)
    result = {}
    try:
        box.wait_for_report("load", after=seen, timeout=90)
        sampler = startup.TreeSampler(proc.pid)
        if phase == "load":
            sampler.start()
            result["private"], result["pss"], result["by_process"] = sample_for(
                sampler, startup.CPU_WINDOW, at=startup.PSS_AFTER)
            result["cpu"] = sampler.cpu_seconds(0.0, startup.CPU_WINDOW)
            result["cpu_by_process"] = sampler.cpu_seconds(0.0, startup.CPU_WINDOW, by_name=True)
        elif phase == "scroll":
            window = window_of(box, proc.pid)
            time.sleep(SCROLL_SETTLE)
            box.xdotool("mousemove", "--window", window, "540", "400")
            time.sleep(0.3)
            sampler.start()
            clicks = subprocess.Popen(
                ["xdotool", "click", "--repeat", str(SCROLL_CLICKS), "--delay",
                 str(SCROLL_DELAY_MS), "4"], env=box.x_env())
            taken = sample_for(sampler, SCROLL_CLICKS * SCROLL_DELAY_MS / 1000.0,
                               at=SCROLL_CLICKS * SCROLL_DELAY_MS / 1000.0 - 0.3)
            clicks.wait(timeout=30)
            sample_for(sampler, SCROLL_WINDOW + AFTER_SCROLL)
            result["private"], result["pss"], result["by_process"] = taken
            result["cpu"] = sampler.cpu_seconds(0.0, SCROLL_WINDOW)
            result["cpu_after"] = sampler.cpu_seconds(SCROLL_WINDOW, SCROLL_WINDOW + AFTER_SCROLL)
            result["cpu_by_process"] = sampler.cpu_seconds(0.0, SCROLL_WINDOW, by_name=True)
            result["page"] = box.wait_for_report("scroll-stats", after=seen, timeout=15)["detail"]
        elif phase == "video":
            box.wait_for_report("playing", after=seen, timeout=30)
            sampler.start()
            result["private"], result["pss"], result["by_process"] = sample_for(
                sampler, VIDEO_WINDOW, at=startup.PSS_AFTER)
            result["cpu"] = sampler.cpu_seconds(0.0, VIDEO_WINDOW)
            result["cpu_by_process"] = sampler.cpu_seconds(0.0, VIDEO_WINDOW, by_name=True)
            result["page"] = box.wait_for_report("video-stats", after=seen, timeout=15)["detail"]
        else:
            result["page"] = box.wait_for_report("probe", after=seen, timeout=90)["detail"]
    finally:
        startup.end_tree(proc, label)
    return result


def fmt_row(name, values, spec):
    cells = [spec.format(v) if v is not None else "-" for v in values]
    return f"  {name:18} " + " ".join(f"{c:>10}" for c in cells)


def report(results, names, args):
    webkit, gtk = versions()
    phases = args.phases.split(",")
    lines = ["# Hardware acceleration policies without a GPU (bench/acceleration.py)", ""]
    lines += startup.machine_lines()
    lines.append(f"WebKitGTK {'.'.join(map(str, webkit))}, GTK {'.'.join(map(str, gtk))}; "
                 f"{args.runs} runs per phase; load average at the end "
                 f"{' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    lines.append("")

    def med(name, phase, key, sub=None):
        values = [r[key] if sub is None else r[key].get(sub) for r in results[name][phase]
                  if key in r]
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else None

    header = "  " + " " * 18 + " " + " ".join(f"{h:>10}" for h in (
        "priv MB", "PSS MB", "CPU s"))
    for phase, title in (("load", "After load (memory at 5 s, CPU in the 10 s after load)"),
                         ("video", "Video playing (memory at 5 s, CPU over 10 s)")):
        if phase not in phases:
            continue
        lines += [f"## {title}, medians", header]
        for name in names:
            lines.append(fmt_row(name, [med(name, phase, "private"), med(name, phase, "pss"),
                                        med(name, phase, "cpu")], "{:.1f}"))
        lines.append("")
    if "scroll" in phases:
        lines += ["## Scrolling (100 wheel clicks in 5 s; memory at their end), medians",
                  "  " + " " * 18 + " " + " ".join(f"{h:>10}" for h in (
                      "priv MB", "PSS MB", "CPU s", "CPU after", "scroll ev", "moved px"))]
        for name in names:
            pages = [r["page"] for r in results[name]["scroll"] if "page" in r]
            lines.append(fmt_row(name, [
                med(name, "scroll", "private"), med(name, "scroll", "pss"),
                med(name, "scroll", "cpu"), med(name, "scroll", "cpu_after"),
                statistics.median(p["scrolls"] for p in pages) if pages else None,
                statistics.median(p["moved"] for p in pages) if pages else None], "{:.1f}"))
        lines.append("")
    lines.append("## Video frames in 10 s (getVideoPlaybackQuality: total / dropped), every run")
    for name in names if "video" in phases else []:
        cells = []
        for r in results[name]["video"]:
            page = r.get("page")
            if page:
                first, last = page["first"], page["last"]
                cells.append(f"{(last['total'] or 0) - (first['total'] or 0)}/"
                             f"{(last['qualityDropped'] or 0) - (first['qualityDropped'] or 0)} "
                             f"({last['time'] - first['time']:.1f} s played)")
        lines.append(f"  {name:18} " + "; ".join(cells))
    lines.append("")
    lines.append("## What the page can use (probe)")
    for name in names:
        for r in results[name]["probe"]:
            lines.append(f"  {name:18} {json.dumps(r.get('page'), ensure_ascii=False)}")
    lines.append("")
    lines.append("## Per process, medians (private MB / CPU s)")
    for phase in [p for p in ("load", "scroll", "video") if p in phases]:
        for name in names:
            runs = results[name][phase]
            processes = sorted({p for r in runs for p in r.get("by_process", {})})
            cells = []
            for process in processes:
                mem = statistics.median(r["by_process"].get(process, 0) for r in runs)
                cpu = statistics.median(r["cpu_by_process"].get(process, 0) for r in runs)
                cells.append(f"{process} {mem:.0f}/{cpu:.2f}")
            lines.append(f"  {phase:6} {name:18} " + ", ".join(cells))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", help="a kestrino binary (default: build it in --build-dir)")
    parser.add_argument("--build-dir", default=str(startup.ROOT / "build-bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", action="append", help="only this contender (repeatable)")
    parser.add_argument("--phases", default="load,scroll,video,probe")
    parser.add_argument("--clip-size", default="1280x720", help="the video's size, WxH")
    parser.add_argument("--output")
    args = parser.parse_args()
    if not os.environ.get(sandbox.ROOT_ENV):
        kestrino, floor, _policy = startup.build(args)
        clip = make_clip(Path(args.build_dir).resolve() / "acceleration-media", args.clip_size)
        os.environ[PREPARED_ENV] = json.dumps([str(kestrino), str(floor), str(clip.parent)])
    root = sandbox.enter_namespace()  # outside, this re-runs the command inside and exits
    kestrino, floor, media = (Path(p) for p in json.loads(os.environ[PREPARED_ENV]))
    chosen = [c for c in contenders(kestrino, floor) if not args.only or c.name in args.only]
    names = [c.name for c in chosen]
    phases = args.phases.split(",")
    results = {c.name: {p: [] for p in ("load", "scroll", "video", "probe")} for c in chosen}
    with sandbox.Sandbox(root, route_modules=[PAGES]) as box:
        box.start_sound_server()
        for run in range(args.runs):
            for phase in phases:
                if phase == "probe" and run > 0:
                    continue
                order = chosen[run % len(chosen):] + chosen[:run % len(chosen)]
                for contender in order:
                    label = f"{contender.name}-{phase}-{run}"
                    try:
                        result = run_phase(box, contender, phase, media, label)
                    except (TimeoutError, sandbox.SandboxError) as error:
                        startup.log(f"{label}: {error}")
                        result = {"error": str(error)}
                    startup.log(f"{label}: " + json.dumps(
                        {k: v for k, v in result.items() if k != "by_process"},
                        ensure_ascii=False))
                    results[contender.name][phase].append(result)
    text = report(results, names, args)
    print(text)
    if args.output:
        Path(args.output).write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
