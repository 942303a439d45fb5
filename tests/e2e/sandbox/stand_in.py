"""Starting the stand-in HTTPS service (service/server.py) on the namespace's loopback, with the
route modules a case asked for."""

import subprocess
import sys
from pathlib import Path

from .processes import SandboxError, read_line

SERVER = Path(__file__).resolve().parents[1] / "service" / "server.py"


def start_service(children, certificate, key, reports, requests, route_modules):
    """The service, once it listens; its process is one of children."""
    command = [sys.executable, str(SERVER), "--cert", str(certificate), "--key", str(key),
               "--reports", str(reports), "--requests", str(requests)]
    for module in route_modules:
        command += ["--routes", module]
    proc = children.spawn("service", command, stdout=subprocess.PIPE)
    line = read_line(proc.stdout, 20, "stand-in service")
    if not line.startswith("listening"):
        raise SandboxError(f"stand-in service said {line!r}")
    return proc
