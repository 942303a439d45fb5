"""Processes: running a command with a deadline, the children a sandbox starts and stops, bounded
reads from their pipes, and what /proc says of a process."""

import json
import os
import select
import shlex
import subprocess
import sys
import time
from pathlib import Path


class SandboxError(RuntimeError):
    pass


def log(message):
    print(f"[sandbox] {message}", file=sys.stderr, flush=True)


def run(command, *, env=None, timeout=30, check=True):
    try:
        result = subprocess.run(command, env=env, capture_output=True, text=True,
                                timeout=timeout)
    except subprocess.TimeoutExpired as error:
        raise SandboxError(f"{shlex.join(command)}: no result within {timeout} s") from error
    if check and result.returncode != 0:
        raise SandboxError(f"{shlex.join(command)} failed ({result.returncode}): "
                           f"{result.stderr.strip()}")
    return result


def wait_until(probe, timeout, what, interval=0.1):
    """Polls probe() until it returns something truthy; raises after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"{what}: not seen within {timeout} s")
        time.sleep(interval)


def read_line(stream, timeout, what):
    """One line from a child's pipe, bounded in time (a child that hangs must not hang us)."""
    deadline = time.monotonic() + timeout
    data = b""
    fd = stream.fileno()
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise TimeoutError(f"{what}: no answer within {timeout} s")
        chunk = os.read(fd, 1)
        if not chunk:
            raise SandboxError(f"{what}: closed without an answer")
        data += chunk
    return data.decode().strip()


def stop_process(proc, name, timeout=10):
    """SIGTERM, a bounded wait, then SIGKILL. Returns the exit status."""
    if proc.poll() is not None:
        return proc.returncode
    proc.terminate()
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        log(f"{name} (pid {proc.pid}) ignored SIGTERM for {timeout} s; killing it")
        proc.kill()
        return proc.wait(timeout)


def read_json_lines(path):
    try:
        text = Path(path).read_text(encoding="utf-8")
    except FileNotFoundError:
        return []
    # A line still being written has no newline yet: it is read next time.
    complete = text.split("\n")[:-1]
    return [json.loads(line) for line in complete if line.strip()]


def cmdline(pid):
    try:
        raw = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return []
    return [part.decode(errors="replace") for part in raw.split(b"\0") if part]


def own_processes():
    """Every process in this PID namespace except its init and this one."""
    pids = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) not in (1, os.getpid()):
            pids.append(int(entry.name))
    return sorted(pids)


def parent_pid(pid):
    try:
        stat_text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return int(stat_text.rsplit(")", 1)[1].split()[1])


class Children:
    """The helper processes of one sandbox (service, X server, buses, daemons): each logs to
    <logs>/<name>.log, and stop() ends them in the reverse order of their start."""

    def __init__(self, logs):
        self.logs = logs
        self._started = []  # (name, Popen)

    def spawn(self, name, command, *, env=None, stdout=None, pass_fds=()):
        err = open(self.logs / f"{name}.log", "ab")
        try:
            proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                    stdout=stdout if stdout is not None else err, stderr=err,
                                    pass_fds=pass_fds, start_new_session=True)
        finally:
            err.close()
        self._started.append((name, proc))
        return proc

    def find(self, name):
        """The running child started under this name, or None."""
        return next((p for n, p in self._started if n == name and p.poll() is None), None)

    def stop_one(self, proc, name):
        self._started = [(n, p) for n, p in self._started if p is not proc]
        stop_process(proc, name)
        if proc.stdout:
            proc.stdout.close()

    def stop(self):
        for name, proc in reversed(self._started):
            stop_process(proc, name)
            if proc.stdout:
                proc.stdout.close()
        self._started = []
