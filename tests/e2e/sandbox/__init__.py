"""The end-to-end sandbox: the real kestrino binary against a local stand-in service.

The process re-runs itself under `unshare` in private user, network, mount and PID namespaces
(namespace.py). Inside, the loopback device is the only network; /etc/hosts sends the service
hosts to the stand-in HTTPS service (network.py, stand_in.py), and the system trust file is
replaced by one that also trusts a test certificate authority made for this run
(certificates.py). Both replacements are bind mounts that only this namespace sees. The app gets
its own X display (display.py: Xvfb, unless the caller's display is used), its own session bus
and the services a case asks for on it (session.py), fresh XDG directories, and a default
browser and mail client that only record what they are given (desktop.py, recorder.py).
box.py puts them together as the Sandbox; app.py launches the app in it; image.py reads
screenshots.

The cases use the names below; as a program (__main__.py, command.py) it runs one command in the
sandbox until that command exits.
"""

from pathlib import Path

from service import AUTH_HOST, WORKSPACE_HOST

from .app import APP_TITLE, App
from .box import Sandbox
from .certificates import SERVER_CERTIFICATES
from .image import Image
from .namespace import KEEP_ENV, ROOT_ENV, enter_namespace
from .processes import (SandboxError, cmdline, log, read_json_lines, read_line, run,
                        stop_process, wait_until)

__all__ = ["APP_TITLE", "AUTH_HOST", "App", "Image", "KEEP_ENV", "ON_DEBIAN_12", "ROOT_ENV",
           "SERVER_CERTIFICATES", "Sandbox", "SandboxError", "WORKSPACE_HOST", "WORKSPACE_URL",
           "cmdline", "debian_release", "enter_namespace", "log", "read_json_lines",
           "read_line", "run", "stop_process", "wait_until"]


def debian_release():
    """This machine's Debian release by code name ("bookworm" is Debian 12, "trixie" 13): what
    the engine and toolkit can do differs between them."""
    try:
        for line in Path("/etc/os-release").read_text().splitlines():
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return ""


ON_DEBIAN_12 = debian_release() == "bookworm"
WORKSPACE_URL = f"https://{WORKSPACE_HOST}/app/kestrino"
