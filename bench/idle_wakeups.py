#!/usr/bin/env python3
"""Idle check: how often an idle Kestrino wakes, thread by thread, beside the engine's floor.

    bench/idle_wakeups.py [--binary path/to/kestrino] [--after 10] [--seconds 60]

Each contender loads the benchmark's page (chat_workspace.py) in the end-to-end sandbox, is left
alone for --after seconds after its load event, and is then watched for --seconds: for every
thread of its process tree, the context switches it made (voluntary + involuntary, from
/proc/<pid>/task/<tid>/status; a thread that sleeps in poll and wakes switches once per wakeup)
and the CPU it used (utime + stime). Nothing attaches to the processes, so nothing they do is
slowed or changed.

The floor runs in Kestrino's rendering configuration on a machine without a GPU (classic
scrollbars, no GL in GDK) as well as in its cheapest one, so what is left is what Kestrino adds.
"""

import argparse
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import startup  # noqa: E402
from startup import Contender, sandbox  # noqa: E402


def threads(root_pid):
    """{(process name, pid, thread name, tid): (switches, cpu ticks)} over the tree."""
    found = {}
    for (pid, _start), (name, _ticks) in startup.tree(root_pid).items():
        for task in Path(f"/proc/{pid}/task").glob("*"):
            try:
                comm = (task / "comm").read_text().strip()
                switches = sum(int(line.split()[1])
                               for line in (task / "status").read_text().splitlines()
                               if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
                fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue  # it just ended
            found[(name, pid, comm, int(task.name))] = (switches, int(fields[11]) + int(fields[12]))
    return found


def watch(box, contender, after, seconds):
    profile = startup.fresh_profile(box, contender.name)
    env = dict(box.env, HOME=str(profile["home"]), XDG_CONFIG_HOME=str(profile["config"]),
               XDG_DATA_HOME=str(profile["data"]), XDG_CACHE_HOME=str(profile["cache"]))
    env.update(contender.env)
    seen = len(box.reports())
    with open(box.logs / f"idle-{contender.name}.log", "wb") as out:
        proc = startup.subprocess.Popen(contender.argv, env=env, stdin=startup.subprocess.DEVNULL,
                                        stdout=out, stderr=out, cwd=profile["home"],
                                        start_new_session=True)
    try:
        box.wait_for_report("load", after=seen, timeout=90)
        time.sleep(after)
        before = threads(proc.pid)
        time.sleep(seconds)
        later = threads(proc.pid)
    finally:
        startup.end_tree(proc, contender.name)
    rows = []
    for key, (switches, ticks) in later.items():
        old_switches, old_ticks = before.get(key, (0, 0))
        if switches - old_switches or ticks - old_ticks:
            rows.append((switches - old_switches, ticks - old_ticks, key))
    rows.sort(reverse=True)
    lines = [f"### {contender.name}: {after:.0f} s to {after + seconds:.0f} s after load"]
    for switches, ticks, (name, pid, comm, tid) in rows:
        lines.append(f"  {switches:6} wakeups {ticks / startup.CLOCK_TICKS:6.2f} s CPU  "
                     f"{name} (pid {pid}) thread {comm!r}")
    total_switches = sum(r[0] for r in rows)
    total_ticks = sum(r[1] for r in rows)
    lines.append(f"  total: {total_switches} wakeups, {total_ticks / startup.CLOCK_TICKS:.2f} s "
                 f"CPU, in {len(later)} threads")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", help="a kestrino binary (default: build it in --build-dir)")
    parser.add_argument("--build-dir", default=str(startup.ROOT / "build-bench"))
    parser.add_argument("--after", type=float, default=10.0)
    parser.add_argument("--seconds", type=float, default=60.0)
    args = parser.parse_args()
    if not startup.os.environ.get(sandbox.ROOT_ENV):
        kestrino, floor, _policy = startup.build(args)
        startup.os.environ[startup.PREPARED_ENV] = startup.json.dumps([str(kestrino), str(floor)])
    root = sandbox.enter_namespace()  # outside, this re-runs the command inside and exits
    kestrino, floor = (Path(p) for p in startup.json.loads(startup.os.environ[startup.PREPARED_ENV]))
    url = startup.URL
    never = [str(floor), "--acceleration=never"]
    contenders = [
        Contender("kestrino", [str(kestrino)]),
        Contender("floor-as-kestrino", [*never, "--gtk-setting=gtk-overlay-scrolling=false", url],
                  {"GSK_RENDERER": "cairo", "GDK_DEBUG": "gl-disable"}),
        Contender("floor-cheapest", [*never, url], {"GSK_RENDERER": "cairo"}),
    ]
    with sandbox.Sandbox(root, route_modules=[startup.PAGE_MODULE]) as box:
        for contender in contenders:
            print(watch(box, contender, args.after, args.seconds), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
