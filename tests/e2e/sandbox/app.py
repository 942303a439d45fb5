"""Launching the app: one kestrino process in the session, its output in the run's logs, its main
window on the display, and the WebKit processes it starts."""

import os
import subprocess
from pathlib import Path

from .processes import SandboxError, cmdline, own_processes, stop_process, wait_until

APP_TITLE = "Kestrino"


class App:
    """One launched kestrino process, with its output in the run's log folder."""

    def __init__(self, sandbox, binary, args, name, env=None):
        self.sandbox = sandbox
        self.binary = str(binary)
        self.args = list(args)
        self.name = name
        self.stdout_path = sandbox.logs / f"{name}.stdout"
        self.stderr_path = sandbox.logs / f"{name}.stderr"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([self.binary, *self.args],
                                         env={**sandbox.env, **(env or {})},
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         cwd=sandbox.home, start_new_session=True)

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def check_running(self, waiting_for):
        """Raises, with the end of its log, once it has exited while a case waits for something."""
        if not self.running():
            raise SandboxError(f"{self.name} exited ({self.proc.returncode}) while waiting for "
                               f"{waiting_for}; stderr:\n{self.stderr()[-3000:]}")

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired as error:
            raise TimeoutError(f"{self.name} still running after {timeout} s") from error

    def stop(self, timeout=15):
        return stop_process(self.proc, self.name, timeout)

    def window(self, timeout=30):
        """The X window id of the main window (title "Kestrino", this process)."""
        def probe():
            self.check_running("a window")
            found = self.sandbox.xdotool("search", "--onlyvisible", "--pid", str(self.pid),
                                         "--name", f"^{APP_TITLE}$", check=False)
            # xdotool matches without regard to case and also finds a window whose title it
            # cannot read as Latin-1 (GTK's Japanese titles) by its class, "kestrino": only
            # the exact title counts.
            ids = [xid for xid in found.stdout.split()
                   if self.sandbox.xdotool("getwindowname", xid, check=False).stdout
                   == f"{APP_TITLE}\n"]
            return ids[-1] if ids else None
        return wait_until(probe, timeout, f"a visible window titled {APP_TITLE!r}")


class AppLauncher:
    """Starting the app in the session (a part of Sandbox)."""

    def launch(self, binary, args=(), env=None):
        """The app, with env (names to values) added to the session's environment."""
        app = App(self, binary, args, f"app-{len(self._apps) + 1}", env)
        self._apps.append(app)
        return app

    def launch_again(self, binary, args=(), timeout=30):
        """A second invocation in the same session; it hands over to the running one and exits.
        Returns (exit status, stderr)."""
        app = self.launch(binary, args)
        status = app.wait(timeout)
        return status, app.stderr()

    def web_processes(self):
        """{pid: namespaces it does not share with this process} for each WebKit web content
        process. bubblewrap gives a sandboxed one its own mount, network and PID namespaces."""
        found = {}
        for pid in own_processes():
            argv = cmdline(pid)
            if not argv or Path(argv[0]).name != "WebKitWebProcess":
                continue
            try:
                found[pid] = {kind for kind in ("mnt", "net", "pid", "user", "ipc", "uts")
                              if os.readlink(f"/proc/{pid}/ns/{kind}")
                              != os.readlink(f"/proc/self/ns/{kind}")}
            except OSError:
                continue  # it just exited
        return found
