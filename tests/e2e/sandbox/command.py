"""The sandbox as a program: runs one command in it until that command exits, passing on its
output, the page's reports and what it handed to the default browser or mail client
(scripts/sandbox-demo.sh uses this).

    python3 tests/e2e/sandbox run [--caller-display] [--keep] [--routes MODULE] -- COMMAND [ARGS...]
"""

import argparse
import json
import os
import signal
import sys
import time
from pathlib import Path

from service import AUTH_HOST, WORKSPACE_HOST

from .box import Sandbox
from .namespace import KEEP_ENV, enter_namespace
from .processes import SandboxError, log


def _follow(sandbox, app):
    """Until the app exits: passes on its output, each page report and each recorded hand-off."""
    seen_reports = seen_opened = 0
    offsets = {app.stdout_path: 0, app.stderr_path: 0}
    while True:
        exited = not app.running()
        for path in offsets:
            with open(path, "rb") as f:
                f.seek(offsets[path])
                chunk = f.read()
            offsets[path] += len(chunk)
            sys.stderr.write(chunk.decode(errors="replace"))
        reports = sandbox.reports()
        for report in reports[seen_reports:]:
            log(f"page report: {json.dumps(report, ensure_ascii=False)}")
        seen_reports = len(reports)
        opened = sandbox.opened()
        for url in opened[seen_opened:]:
            log(f"handed to the default browser / mail client: {url}")
        seen_opened = len(opened)
        sys.stderr.flush()
        if exited:
            return app.proc.returncode
        time.sleep(0.3)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="sandbox", description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="action", required=True)
    run_parser = sub.add_parser("run", help="run one command in the sandbox until it exits")
    run_parser.add_argument("--caller-display", action="store_true",
                            help="show it on this session's display instead of a private Xvfb")
    run_parser.add_argument("--keep", action="store_true",
                            help="keep the run's folder (logs, certificates, screenshots)")
    run_parser.add_argument("--routes", action="append", default=[],
                            help="extra route module for the stand-in service")
    run_parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    if args.keep:
        os.environ[KEEP_ENV] = "1"  # read by the outer process after the run

    root = enter_namespace()
    try:
        return _run_command(root, args, command)
    except (SandboxError, OSError) as error:
        log(f"error: {error}")
        return 1


def _run_command(root, args, command):
    with Sandbox(root, caller_display=args.caller_display, route_modules=args.routes) as sandbox:
        name = Path(command[0]).name
        log(f"service at https://{WORKSPACE_HOST} and https://{AUTH_HOST} (loopback only)")
        log(f"display {sandbox.env.get('DISPLAY') or sandbox.env.get('WAYLAND_DISPLAY')}, "
            f"logs in {sandbox.logs}" + ("" if args.keep else " (removed at the end; --keep)"))
        app = sandbox.launch(command[0], command[1:])
        try:
            status = _follow(sandbox, app)
        except KeyboardInterrupt:
            log(f"interrupted; stopping {name}")
            status = app.stop()
        if status < 0:
            log(f"{name} ended by {signal.Signals(-status).name}")
        else:
            log(f"{name} exited with status {status}")
    return 128 - status if status < 0 else status
