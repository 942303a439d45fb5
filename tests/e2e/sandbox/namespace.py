"""The namespaces: re-running the program under `unshare` in private user, network, mount and PID
namespaces, being the PID namespace's init there, and ending whatever a run leaves behind."""

import ctypes
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from .processes import SandboxError, cmdline, log, own_processes, parent_pid

# Inside the namespace this names the run's directory; its presence is how a process knows it is
# already inside.
ROOT_ENV = "KESTRINO_E2E_ROOT"
KEEP_ENV = "KESTRINO_E2E_KEEP"


def _die_with_parent():
    # If the outer process is killed, unshare goes too, and --kill-child passes that on inside.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)


def _child_pids(pid):
    try:
        text = Path(f"/proc/{pid}/task/{pid}/children").read_text()
    except OSError:
        return []
    return [int(p) for p in text.split()]


def _exit_code(status):
    code = os.waitstatus_to_exitcode(status)
    return 128 - code if code < 0 else code


def _become_init():
    """PID 1 of the new PID namespace: forks the real program and reaps orphans.

    When this process exits the kernel kills everything left in the namespace, so nothing the
    run started outlives it even if the program itself is killed.
    """
    child = os.fork()
    if child == 0:
        return
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the terminal sends it to the program too
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda s, _f: os.kill(child, s))
    while True:
        try:
            pid, status = os.wait()
        except ChildProcessError:
            os._exit(1)
        if pid == child:
            # The outer process removes the folder too, but it may have been killed.
            if os.environ.get(KEEP_ENV) != "1":
                shutil.rmtree(os.environ[ROOT_ENV], ignore_errors=True)
            os._exit(_exit_code(status))


def enter_namespace():
    """Returns the run's directory once inside; outside, re-runs this command line inside.

    Outside, this never returns: it runs the same interpreter and arguments under unshare,
    removes the run's directory afterwards (unless KESTRINO_E2E_KEEP=1) and exits with the
    inner status.
    """
    inside = os.environ.get(ROOT_ENV)
    if inside:
        if os.getpid() == 1:
            _become_init()
        return Path(inside)

    if not shutil.which("unshare"):
        raise SandboxError("unshare (util-linux) is required")
    root = Path(tempfile.mkdtemp(prefix="kestrino-e2e-"))
    command = ["unshare", "--user", "--map-root-user", "--net", "--mount", "--pid", "--fork",
               "--mount-proc", "--kill-child=SIGTERM", "--",
               sys.executable, *sys.orig_argv[1:]]
    env = dict(os.environ, **{ROOT_ENV: str(root)})
    inner = subprocess.Popen(command, env=env, preexec_fn=_die_with_parent)

    def forward(signum, _frame):
        # unshare ignores SIGTERM while it waits; the namespace's init takes it.
        for pid in _child_pids(inner.pid):
            os.kill(pid, signal.SIGTERM)

    signal.signal(signal.SIGTERM, forward)
    signal.signal(signal.SIGHUP, forward)
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the terminal sends it inside as well
    status = inner.wait()
    if os.environ.get(KEEP_ENV) == "1":
        log(f"kept {root}")
    else:
        shutil.rmtree(root, ignore_errors=True)
    sys.stdout.flush()
    sys.exit(128 - status if status < 0 else status)


def check_inside(root):
    """Raises unless root is the run's folder, or one inside it (for each of several sandboxes
    one after another), in a namespace that enter_namespace() made."""
    run_root = os.environ.get(ROOT_ENV)
    if not run_root or not (root == Path(run_root) or Path(run_root) in root.parents):
        raise SandboxError("Sandbox used outside its namespace; call enter_namespace() first")


def _on_sigterm(_signum, _frame):
    # KeyboardInterrupt passes through unittest untouched, so the atexit teardown runs.
    raise KeyboardInterrupt("SIGTERM")


def stop_on_sigterm():
    """SIGTERM ends the program the way Ctrl+C would, so that its teardown runs."""
    if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
        signal.signal(signal.SIGTERM, _on_sigterm)


def sweep():
    """Ends whatever is still running in the namespace (daemons the bus started, or helpers that
    outlived their parent), each by its pid; returns what it found as (pid, argv) pairs."""
    if os.getpid() != 2 or parent_pid(os.getpid()) != 1:
        return []  # not the program that enter_namespace() forked: the namespace is not ours
    found = []
    deadline = time.monotonic() + 5
    while own_processes() and time.monotonic() < deadline:
        time.sleep(0.1)  # helpers whose parent just went away exit on their own
    for pid in own_processes():
        found.append((pid, cmdline(pid)))
        log(f"still running after teardown, ending it: {pid} {shlex.join(cmdline(pid))}")
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while own_processes() and time.monotonic() < deadline:
        time.sleep(0.1)
    for pid in own_processes():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return found
