#!/usr/bin/env python3
"""The end-to-end sandbox: the real kestrino binary against a local stand-in service.

The process re-runs itself under `unshare` in private user, network, mount and PID namespaces.
Inside, the loopback device is the only network; /etc/hosts sends the service hosts to the
stand-in HTTPS service, and the system trust file is replaced by one that also trusts a test
certificate authority made for this run. Both replacements are bind mounts that only this
namespace sees. The app gets its own X display (Xvfb, unless the caller's display is used), its
own session bus, fresh XDG directories, and a default browser and mail client that only record
what they are given (recorder.py).

As a module it offers the Sandbox class to the test cases; as a program it runs one command in
the sandbox until that command exits (scripts/sandbox-demo.sh uses this):

    sandbox.py run [--caller-display] [--keep] -- COMMAND [ARGS...]
"""

import argparse
import atexit
import ctypes
import fcntl
import json
import os
import re
import select
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))

from service import AUTH_HOST, WORKSPACE_HOST  # noqa: E402

APP_TITLE = "Kestrino"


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
SYSTEM_TRUST_FILE = Path("/etc/ssl/certs/ca-certificates.crt")
RECORDER_DESKTOP_ID = "kestrino-e2e-recorder.desktop"
RECORDED_SCHEMES = ("http", "https", "mailto")
# The service's certificate: the one a client must accept and three it must refuse (expired,
# issued by nobody it trusts, or for a name that is not the service's).
SERVER_CERTIFICATES = {"valid": "server.pem", "expired": "expired.pem",
                       "self-signed": "self-signed.pem", "other-host": "other-host.pem"}
OTHER_CERTIFICATE_HOST = "elsewhere.kestrino.test"

# Inside the namespace this names the run's directory; its presence is how a process knows it is
# already inside.
ROOT_ENV = "KESTRINO_E2E_ROOT"
KEEP_ENV = "KESTRINO_E2E_KEEP"

# Debugging switches a developer may set on purpose; everything else from the caller's
# environment is left out, so a stray variable (WEBKIT_DISABLE_SANDBOX_..., GTK_THEME, a session
# bus address) cannot change what the app does.
PASSED_THROUGH = ("G_MESSAGES_DEBUG", "G_DEBUG", "GTK_DEBUG", "GDK_DEBUG", "WEBKIT_DEBUG")


class SandboxError(RuntimeError):
    pass


def log(message):
    print(f"[sandbox] {message}", file=sys.stderr, flush=True)


# --- Entering the namespaces ------------------------------------------------------------------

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


def _on_sigterm(_signum, _frame):
    # KeyboardInterrupt passes through unittest untouched, so the atexit teardown runs.
    raise KeyboardInterrupt("SIGTERM")


# --- Small helpers ----------------------------------------------------------------------------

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


def desktop_exec_quote(arg):
    """One Exec argument in a .desktop file: quoted for the Exec rules, then escaped again for
    the key file's own string rules, with field codes doubled."""
    quoted = '"' + re.sub(r'(["`$\\])', r"\\\1", arg) + '"'
    return quoted.replace("\\", "\\\\").replace("%", "%%")


def cmdline(pid):
    try:
        raw = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return []
    return [part.decode(errors="replace") for part in raw.split(b"\0") if part]


def _own_processes():
    """Every process in this PID namespace except its init and this one."""
    pids = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) not in (1, os.getpid()):
            pids.append(int(entry.name))
    return sorted(pids)


def _parent_pid(pid):
    try:
        stat_text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return int(stat_text.rsplit(")", 1)[1].split()[1])


# --- Screenshots ------------------------------------------------------------------------------

class Image:
    """An RGB image: what the screen showed, with the few measures the tests need."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_xwd(cls, data):
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, depth, width, height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
         blue_mask, _bits_rgb, _entries, ncolors) = fields[:20]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth < 24:
            raise SandboxError(f"unexpected screen format: ZPixmap={pixmap_format == 2}, "
                               f"{bits_per_pixel} bpp, depth {depth}")
        offset = header_size + ncolors * 12
        size = bits_per_pixel // 8
        pixels = b"".join(data[offset + y * bytes_per_line:
                               offset + y * bytes_per_line + width * size] for y in range(height))
        rgb = bytearray(width * height * 3)
        for channel, mask in enumerate((red_mask, green_mask, blue_mask)):
            shift = (mask & -mask).bit_length() - 1
            if mask >> shift != 0xFF or shift % 8:
                raise SandboxError(f"unexpected colour masks {red_mask:#x} {green_mask:#x} "
                                   f"{blue_mask:#x}")
            index = shift // 8 if byte_order == 0 else size - 1 - shift // 8
            rgb[channel::3] = pixels[index::size]
        return cls(width, height, bytes(rgb))

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        if x1 <= x0 or y1 <= y0:
            raise SandboxError(f"crop {width}x{height}+{x}+{y} lies outside the screen")
        rows = [self.rgb[(r * self.width + x0) * 3:(r * self.width + x1) * 3]
                for r in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def pixels(self, step=1):
        for y in range(0, self.height, step):
            base = y * self.width * 3
            for x in range(0, self.width, step):
                i = base + x * 3
                yield self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def color_histogram(self, step=2):
        counts = {}
        for pixel in self.pixels(step):
            counts[pixel] = counts.get(pixel, 0) + 1
        return counts

    def share_near(self, color, tolerance=6, step=2):
        """The fraction of (sampled) pixels within tolerance of color on every channel."""
        near = total = 0
        for pixel in self.pixels(step):
            total += 1
            near += all(abs(a - b) <= tolerance for a, b in zip(pixel, color))
        return near / total if total else 0.0

    def save_png(self, path):
        def chunk(kind, payload):
            return (struct.pack(">I", len(payload)) + kind + payload
                    + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        Path(path).write_bytes(b"\x89PNG\r\n\x1a\n"
                               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height,
                                                            8, 2, 0, 0, 0))
                               + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# --- The running app --------------------------------------------------------------------------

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
            if not self.running():
                raise SandboxError(f"{self.name} exited ({self.proc.returncode}) before showing "
                                   f"a window; stderr:\n{self.stderr()[-3000:]}")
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


# --- The sandbox ------------------------------------------------------------------------------

class Sandbox:
    """Everything the app runs against. Use inside the namespace, as a context manager."""

    def __init__(self, root, *, caller_display=False, route_modules=(), artifacts=None,
                 screen="1920x1200x24", extra_hosts=(), certificate="valid"):
        self.root = Path(root)
        # Which of SERVER_CERTIFICATES the service shows; restart_service() changes it.
        if certificate not in SERVER_CERTIFICATES:
            raise SandboxError(f"no server certificate {certificate!r}")
        self.certificate = certificate
        self._service = None
        # Further names the stand-in service answers for (sites outside the service, whose
        # requests then show in the request log).
        self.hosts = (WORKSPACE_HOST, AUTH_HOST, *extra_hosts)
        self._type_handlers = {}  # content type: desktop file id, beside the recorder's
        self.artifacts = Path(artifacts) if artifacts else None
        self.caller_display = caller_display
        self.route_modules = [str(Path(m).resolve()) for m in route_modules]
        self.screen = screen
        self._children = []  # (name, Popen), stopped in reverse order
        self._apps = []
        self._focus_target = None
        self._display_lock = None
        self._stopped = False
        self.leftovers = []
        self.env = {}

        self.tls = self.root / "tls"
        self.logs = self.root / "logs"
        self.home = self.root / "home"
        self.config_home = self.root / "config"
        self.data_home = self.root / "data"
        self.cache_home = self.root / "cache"
        self.state_home = self.root / "state"
        self.runtime_dir = self.root / "runtime"
        self.shots = self.root / "screenshots"
        self.reports_path = self.logs / "reports.jsonl"
        self.requests_path = self.logs / "requests.jsonl"
        self.opened_path = self.logs / "opened.jsonl"

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_exc):
        self.stop()

    # Setup.

    def start(self):
        run_root = os.environ.get(ROOT_ENV)
        # The run's folder, or one inside it for each of several sandboxes one after another.
        if not run_root or not (self.root == Path(run_root) or Path(run_root) in self.root.parents):
            raise SandboxError("Sandbox used outside its namespace; call enter_namespace() first")
        atexit.register(self.stop)
        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
            signal.signal(signal.SIGTERM, _on_sigterm)
        for directory in (self.tls, self.logs, self.home, self.config_home, self.data_home,
                          self.cache_home, self.state_home, self.shots):
            directory.mkdir(parents=True, exist_ok=True)
        self.runtime_dir.mkdir(mode=0o700, exist_ok=True)
        self._make_certificates()
        self._isolate_network()
        self._start_service()
        display = self._use_caller_display() if self.caller_display else self._start_xvfb()
        self._write_desktop_config()
        self.env = self._app_environment(display)
        self._start_session_bus()

    def _make_certificates(self):
        config = self.tls / "openssl.cnf"
        names = ",".join(f"DNS:{h}" for h in self.hosts)
        config.write_text(
            "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
            "[ca]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
            "subjectKeyIdentifier = hash\n"
            f"[server]\nbasicConstraints = critical,CA:FALSE\nsubjectAltName = {names}\n"
            "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
            "authorityKeyIdentifier = keyid\n"
            # A certificate for some other name, from the same trusted CA.
            "[other_host]\nbasicConstraints = critical,CA:FALSE\n"
            f"subjectAltName = DNS:{OTHER_CERTIFICATE_HOST}\n"
            "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
            "authorityKeyIdentifier = keyid\n"
            # A server certificate that is its own issuer.
            f"[self_signed]\nbasicConstraints = critical,CA:FALSE\nsubjectAltName = {names}\n"
            "keyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
            # `openssl ca`, the OpenSSL 3.0 command that takes explicit validity dates.
            f"[ca_db]\ndir = {self.tls}\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\n"
            "serial = $dir/ca.srl\ndefault_md = sha256\npolicy = any_name\n"
            "unique_subject = no\ncopy_extensions = none\n[any_name]\ncommonName = supplied\n")
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        t = self.tls
        run(["openssl", "req", "-x509", *ec, "-config", str(config), "-extensions", "ca",
             "-subj", "/O=Kestrino end-to-end tests/CN=Kestrino Test CA", "-days", "2",
             "-keyout", str(t / "ca.key"), "-out", str(t / "ca.pem")])
        run(["openssl", "req", "-new", *ec, "-config", str(config),
             "-subj", f"/CN={WORKSPACE_HOST}", "-keyout", str(t / "server.key"),
             "-out", str(t / "server.csr")])
        run(["openssl", "x509", "-req", "-in", str(t / "server.csr"), "-CA", str(t / "ca.pem"),
             "-CAkey", str(t / "ca.key"), "-CAcreateserial", "-days", "2",
             "-extfile", str(config), "-extensions", "server", "-out", str(t / "server.pem")])
        self._make_bad_certificates(config, ec)
        if not SYSTEM_TRUST_FILE.is_file():
            raise SandboxError(f"{SYSTEM_TRUST_FILE} is missing (package ca-certificates)")
        (t / "trust.pem").write_bytes(SYSTEM_TRUST_FILE.read_bytes() + b"\n"
                                      + (t / "ca.pem").read_bytes())

    def _make_bad_certificates(self, config, ec):
        """The certificates a client must refuse, each for the service's own key: one whose
        validity ended long ago, one that signs itself, one the trusted CA made for another name.
        Only the first and last come from the trusted CA."""
        t = self.tls
        ca = ["-CA", str(t / "ca.pem"), "-CAkey", str(t / "ca.key")]
        run(["openssl", "req", "-x509", "-new", "-key", str(t / "server.key"), "-config",
             str(config), "-extensions", "self_signed", "-subj", f"/CN={WORKSPACE_HOST}",
             "-days", "2", "-out", str(t / "self-signed.pem")])
        run(["openssl", "x509", "-req", "-in", str(t / "server.csr"), *ca, "-days", "2",
             "-extfile", str(config), "-extensions", "other_host",
             "-subj", f"/CN={OTHER_CERTIFICATE_HOST}", "-out", str(t / "other-host.pem")])
        (t / "index.txt").write_text("")
        run(["openssl", "ca", "-batch", "-config", str(config), "-name", "ca_db",
             "-cert", str(t / "ca.pem"), "-keyfile", str(t / "ca.key"),
             "-in", str(t / "server.csr"), "-startdate", "20200101000000Z",
             "-enddate", "20200102000000Z", "-extfile", str(config), "-extensions", "server",
             "-notext", "-out", str(t / "expired.pem")])

    def _isolate_network(self):
        etc = self.root / "etc"
        etc.mkdir(exist_ok=True)
        hosts = etc / "hosts"
        hostname = os.uname().nodename
        hosts.write_text("127.0.0.1 localhost\n::1 localhost\n"
                         f"127.0.0.1 {hostname}\n"
                         f"127.0.0.1 {' '.join(self.hosts)}\n")
        run(["ip", "link", "set", "lo", "up"])
        # GLib resolves IPv4 and IPv6 separately with AI_ADDRCONFIG, and glibc then answers
        # nothing while 127.0.0.1 is the only IPv4 address ("Error resolving ...: Name or service
        # not known" in WebKit). A documentation address on lo counts as configured; there is
        # still no route anywhere but loopback.
        # An earlier sandbox of this run may have added it already.
        if "192.0.2.1/32" not in run(["ip", "-4", "addr", "show", "dev", "lo"]).stdout:
            run(["ip", "addr", "add", "192.0.2.1/32", "dev", "lo"])
        # Bind mounts in this mount namespace only; the files outside stay as they are.
        run(["mount", "--bind", str(hosts), "/etc/hosts"])
        run(["mount", "--bind", str(self.tls / "trust.pem"), str(SYSTEM_TRUST_FILE)])

    def _spawn(self, name, command, *, env=None, stdout=None, pass_fds=()):
        err = open(self.logs / f"{name}.log", "ab")
        try:
            proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                    stdout=stdout if stdout is not None else err, stderr=err,
                                    pass_fds=pass_fds, start_new_session=True)
        finally:
            err.close()
        self._children.append((name, proc))
        return proc

    def _start_service(self):
        certificate = self.tls / SERVER_CERTIFICATES[self.certificate]
        command = [sys.executable, str(HERE / "service" / "server.py"),
                   "--cert", str(certificate), "--key", str(self.tls / "server.key"),
                   "--reports", str(self.reports_path), "--requests", str(self.requests_path)]
        for module in self.route_modules:
            command += ["--routes", module]
        proc = self._spawn("service", command, stdout=subprocess.PIPE)
        line = read_line(proc.stdout, 20, "stand-in service")
        if not line.startswith("listening"):
            raise SandboxError(f"stand-in service said {line!r}")
        self._service = proc

    def restart_service(self, certificate="valid"):
        """The stand-in service again, now showing the given certificate (SERVER_CERTIFICATES);
        the logs go on where they were."""
        if certificate not in SERVER_CERTIFICATES:
            raise SandboxError(f"no server certificate {certificate!r}")
        self._children = [(n, p) for n, p in self._children if p is not self._service]
        stop_process(self._service, "service")
        self._service.stdout.close()
        self.certificate = certificate
        self._start_service()

    def _start_xvfb(self):
        """A private X server: its socket folder is a tmpfs of this mount namespace.

        X lock files name pids, which mean nothing across PID namespaces: an Xvfb in here would
        take a host display's lock for stale and replace that display's socket. With its own
        /tmp/.X11-unix and no lock file it touches nothing outside, and any number is free.
        """
        if not shutil.which("Xvfb"):
            raise SandboxError("Xvfb is required (package xvfb)")
        sockets = Path("/tmp/.X11-unix")
        if not sockets.is_dir():
            # Normally made at boot; this is the folder every X server expects there.
            sockets.mkdir(mode=0o1777)
            os.chmod(sockets, 0o1777)
        run(["mount", "-t", "tmpfs", "-o", "mode=1777,size=1m", "tmpfs", str(sockets)])
        number = self._claim_display_number()
        read_end, write_end = os.pipe()
        try:
            # Xvfb writes the display number here once it accepts connections.
            proc = self._spawn("xvfb", ["Xvfb", f":{number}", "-nolock", "-displayfd",
                                        str(write_end), "-screen", "0", self.screen,
                                        "-nolisten", "tcp", "-noreset"],
                               pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            ready = read_line(pipe, 30, "Xvfb")
        if proc.poll() is not None or ready != number:
            raise SandboxError(f"Xvfb did not start: {(self.logs / 'xvfb.log').read_text()}")
        return {"DISPLAY": f":{number}", "GDK_BACKEND": "x11"}

    def _claim_display_number(self):
        """A display number no other sandbox on the machine uses now. The sockets are private,
        but Xvfb compiles its keymap into a file named after the display in a folder every
        sandbox shares (/var/lib/xkb, or /tmp): two servers starting at once with one number
        overwrite each other's keymap and one of them dies. A lock held for the sandbox's life,
        released by the kernel however the run ends, marks the number as taken."""
        for number in range(99, 999):
            lock = Path(tempfile.gettempdir()) / f".kestrino-e2e-display-{number}.lock"
            handle = open(lock, "a")  # held open for the sandbox's life
            try:
                fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                handle.close()
                continue
            self._display_lock = handle
            return str(number)
        raise SandboxError("no free display number between 99 and 998")

    def _use_caller_display(self):
        """The desktop's own display, through filesystem sockets only.

        The network namespace hides the X server's abstract socket and any TCP display; Xlib
        falls back to /tmp/.X11-unix/X<n> when the abstract one is refused, so that file must
        exist. A Wayland socket is bound into the run's private XDG_RUNTIME_DIR.
        """
        env = {}
        display = os.environ.get("DISPLAY")
        if display:
            match = re.fullmatch(r"(?:unix)?:(\d+)(?:\.\d+)?", display)
            if not match:
                raise SandboxError(f"DISPLAY={display} is not a local display; only the "
                                   "/tmp/.X11-unix socket is reachable from the sandbox")
            socket_path = Path(f"/tmp/.X11-unix/X{match.group(1)}")
            if not (socket_path.exists() and stat.S_ISSOCK(socket_path.stat().st_mode)):
                raise SandboxError(f"DISPLAY={display}: {socket_path} is not there; the X server "
                                   "must listen on its filesystem socket")
            env["DISPLAY"] = display
            authority = os.environ.get("XAUTHORITY") or str(Path.home() / ".Xauthority")
            if Path(authority).is_file():
                env["XAUTHORITY"] = authority
        wayland = os.environ.get("WAYLAND_DISPLAY")
        if wayland:
            source = Path(wayland)
            if not source.is_absolute():
                source = Path(os.environ.get("XDG_RUNTIME_DIR", f"/run/user/{os.getuid()}"),
                              wayland)
            if not source.exists():
                raise SandboxError(f"WAYLAND_DISPLAY={wayland}: {source} is not there")
            target = self.runtime_dir / "wayland-0"
            target.touch()
            run(["mount", "--bind", str(source), str(target)])
            env["WAYLAND_DISPLAY"] = target.name
        if not env:
            raise SandboxError("neither DISPLAY nor WAYLAND_DISPLAY is set")
        return env

    def _write_desktop_config(self):
        applications = self.data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        recorder = [sys.executable, str(HERE / "recorder.py"), "--out", str(self.opened_path), "--"]
        exec_line = " ".join(desktop_exec_quote(a) for a in recorder) + " %u"
        mime_types = "".join(f"x-scheme-handler/{s};" for s in RECORDED_SCHEMES)
        (applications / RECORDER_DESKTOP_ID).write_text(
            "[Desktop Entry]\nType=Application\nName=Kestrino E2E Recorder\n"
            f"Exec={exec_line}\nMimeType={mime_types}\nNoDisplay=true\nTerminal=false\n")
        self._write_mimeapps()

    def _write_mimeapps(self):
        handlers = {f"x-scheme-handler/{s}": RECORDER_DESKTOP_ID for s in RECORDED_SCHEMES}
        handlers.update(self._type_handlers)
        defaults = "".join(f"{kind}={d}\n" for kind, d in handlers.items())
        (self.config_home / "mimeapps.list").write_text(
            f"[Default Applications]\n{defaults}\n[Added Associations]\n{defaults}")

    def add_scheme_handler(self, scheme, command, desktop_id):
        """Makes command (argv; the address is appended, as %u) the session's handler of
        scheme, the way an installed desktop file registers itself. Call after start()."""
        self.add_type_handler(f"x-scheme-handler/{scheme}", command, desktop_id)

    def add_type_handler(self, content_type, command, desktop_id):
        """Makes command (argv; what is opened is appended, as %u) the session's default
        application for content_type, a MIME type or x-scheme-handler/<scheme>. Call after
        start()."""
        exec_line = " ".join(desktop_exec_quote(a) for a in command) + " %u"
        (self.data_home / "applications" / desktop_id).write_text(
            f"[Desktop Entry]\nType=Application\nName={desktop_id}\nExec={exec_line}\n"
            f"MimeType={content_type};\nNoDisplay=true\nTerminal=false\n")
        self._type_handlers[content_type] = desktop_id
        self._write_mimeapps()

    def content_type(self, path):
        """The content type the desktop (GIO, with the shared MIME database) gives this file."""
        result = run(["gio", "info", "--attributes=standard::content-type", str(path)],
                     env=self.env)
        for line in result.stdout.splitlines():
            name, _, value = line.strip().partition(": ")
            if name == "standard::content-type":
                return value
        raise SandboxError(f"gio info gave no content type for {path}: {result.stdout!r}")

    def _app_environment(self, display):
        env = {
            "PATH": os.environ.get("PATH", "/usr/local/bin:/usr/bin:/bin"),
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_STATE_HOME": str(self.state_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "XDG_DATA_DIRS": os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share"),
            "XDG_CONFIG_DIRS": os.environ.get("XDG_CONFIG_DIRS", "/etc/xdg"),
        }
        if self.caller_display:
            # A person is watching: keep their language settings.
            for name, value in os.environ.items():
                if name in ("LANG", "LANGUAGE") or name.startswith("LC_"):
                    env[name] = value
        else:
            env["LANG"] = "C.UTF-8"
            # Nobody reads the accessibility tree under Xvfb.
            env["GTK_A11Y"] = "none"
            env["NO_AT_BRIDGE"] = "1"
        env.setdefault("LANG", "C.UTF-8")
        for name in PASSED_THROUGH:
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(display)
        return env

    def start_notification_service(self):
        """A recording org.freedesktop.Notifications on the session bus (notification_service.py).

        GLib would send to the desktop portal inside a sandboxed app, or to org.gtk.Notifications
        when something owns that name; the app is told to use the freedesktop service so that what
        it sends is what the recorder sees, whatever else the bus may start."""
        interpreter = next((p for p in (sys.executable, "/usr/bin/python3")
                            if run([p, "-c", "import gi"], check=False).returncode == 0), None)
        if interpreter is None:
            raise SandboxError("GLib's Python bindings (python3-gi) are required")
        self.notifications_path = self.logs / "notifications.jsonl"
        proc = self._spawn("notifications", [interpreter, str(HERE / "notification_service.py"),
                                             "--log", str(self.notifications_path)],
                           env=self.env, stdout=subprocess.PIPE)
        printed = read_line(proc.stdout, 20, "the notification service")
        if printed != "ready":
            raise SandboxError(f"the notification service printed {printed!r}")
        self.env["GNOTIFICATION_BACKEND"] = "freedesktop"

    def start_window_manager(self):
        """A window manager (openbox) on the sandbox's display, for what only one can do: full
        screen, maximising. Other cases run without one, as the rest of the harness expects."""
        if not shutil.which("openbox"):
            raise SandboxError("openbox is required")
        env = dict(self.x_env(), XDG_CONFIG_HOME=str(self.config_home))
        self._spawn("openbox", ["openbox", "--sm-disable"], env=env)

        def running():
            result = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.x_env(),
                         check=False)
            return "window id" in result.stdout
        wait_until(running, 15, "the window manager")

    def start_notification_daemon(self):
        """A desktop notification service that draws its bubbles on the sandbox's display (the
        GNOME project's notification-daemon), in place of the recorder: what a notification
        looks like. Returns its process, whose windows are the bubbles."""
        daemon = "/usr/lib/notification-daemon/notification-daemon"
        if not Path(daemon).exists():
            raise SandboxError("notification-daemon is required")
        proc = self._spawn("notification-daemon", [daemon, "--replace"], env=self.env)

        def owned():
            result = run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus",
                          "--method", "org.freedesktop.DBus.NameHasOwner",
                          "org.freedesktop.Notifications"], env=self.env, check=False)
            return "true" in result.stdout
        wait_until(owned, 15, "the notification daemon on the session bus")
        self.env["GNOTIFICATION_BACKEND"] = "freedesktop"
        return proc

    def start_sound_server(self):
        """A PulseAudio server of the session's own (its socket under XDG_RUNTIME_DIR) with one
        silent source: a microphone the engine's capture can find on a machine without sound
        hardware. Nothing else here has a camera or a screen source."""
        if not shutil.which("pulseaudio"):
            raise SandboxError("pulseaudio is required")
        self._spawn("pulseaudio", ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1",
                                   "--disallow-exit", "--disable-shm", "-n",
                                   "--load=module-native-protocol-unix",
                                   "--load=module-null-source source_name=silence"],
                    env=self.env)
        socket = self.runtime_dir / "pulse" / "native"
        wait_until(socket.exists, 15, "the sound server's socket")

    def notifications(self):
        """Each call the notification service received, in order."""
        return read_json_lines(self.notifications_path)

    def click_notification(self, number, action="default"):
        """What the desktop does when the user clicks the notification it numbered so."""
        run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
             "--object-path", "/org/freedesktop/Notifications",
             "--method", "org.kestrino.E2E.NotificationRecorder.Invoke", str(number), action],
            env=self.env)

    def _start_session_bus(self):
        address = f"unix:path={self.runtime_dir / 'bus'}"
        proc = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    f"--address={address}", "--print-address=1"],
                           env=self.env, stdout=subprocess.PIPE)
        printed = read_line(proc.stdout, 20, "dbus-daemon")
        if not printed.startswith("unix:"):
            raise SandboxError(f"dbus-daemon printed {printed!r}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = printed

    # Teardown.

    def stop(self):
        if self._stopped:
            return
        self._stopped = True
        for app in self._apps:
            app.stop()
        for name, proc in reversed(self._children):
            stop_process(proc, name)
            if proc.stdout:
                proc.stdout.close()
        self._sweep()
        if self._display_lock:
            self._display_lock.close()
            self._display_lock = None
        if self.artifacts:
            # Logs and screenshots outlive the run's folder, for whoever reads a failure.
            for folder in (self.logs, self.shots):
                target = self.artifacts / folder.name
                shutil.rmtree(target, ignore_errors=True)  # an earlier run's files would mislead
                shutil.copytree(folder, target)

    def _sweep(self):
        """Ends whatever is still running in the namespace (daemons the bus started, or helpers
        that outlived their parent), each by its pid, and remembers what it found."""
        if os.getpid() != 2 or _parent_pid(os.getpid()) != 1:
            return  # not the program that enter_namespace() forked: the namespace is not ours
        deadline = time.monotonic() + 5
        while _own_processes() and time.monotonic() < deadline:
            time.sleep(0.1)  # helpers whose parent just went away exit on their own
        for pid in _own_processes():
            self.leftovers.append((pid, cmdline(pid)))
            log(f"still running after teardown, ending it: {pid} {shlex.join(cmdline(pid))}")
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while _own_processes() and time.monotonic() < deadline:
            time.sleep(0.1)
        for pid in _own_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    # What the app is given and what it did.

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

    def open_address(self, address, timeout=30):
        """What the desktop does with an address (`gio open`): its default handler in this
        session gets it. Returns gio's exit status; its output goes to the logs."""
        with open(self.logs / "gio-open.log", "ab") as out:
            out.write(f"$ gio open {address}\n".encode())
            out.flush()
            # Output to a file, not a pipe: the handler it starts inherits it and may outlive gio.
            proc = subprocess.Popen(["gio", "open", address], env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                    cwd=self.home, start_new_session=True)
            try:
                return proc.wait(timeout)
            except subprocess.TimeoutExpired:
                stop_process(proc, "gio open")
                raise TimeoutError(f"gio open {address}: still running after {timeout} s") \
                    from None

    def reports(self):
        return read_json_lines(self.reports_path)

    def requests(self):
        return read_json_lines(self.requests_path)

    def opened(self):
        """Every address handed to the default browser or mail client, in order."""
        return [url for entry in read_json_lines(self.opened_path) for url in entry["args"]]

    def wait_for_report(self, event, *, after=0, timeout=30, app=None):
        """The first report of this event at or after index `after` of reports()."""
        def probe():
            if app is not None and not app.running():
                raise SandboxError(f"{app.name} exited ({app.proc.returncode}) while waiting "
                                   f"for {event!r}; stderr:\n{app.stderr()[-3000:]}")
            for report in self.reports()[after:]:
                if report.get("event") == event:
                    return report
            return None
        try:
            return wait_until(probe, timeout, f"report {event!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; reports so far: {self.reports()}") from None

    # The display.

    def x_env(self):
        return {k: v for k, v in self.env.items()
                if k in ("DISPLAY", "XAUTHORITY", "PATH", "HOME")}

    def xdotool(self, *args, check=True, timeout=15):
        return run(["xdotool", *args], env=self.x_env(), check=check, timeout=timeout)

    def focus(self, window):
        """Gives the X input focus to window (there is no window manager to do it)."""
        self.xdotool("windowfocus", "--sync", str(window))

    def focused_window(self):
        return self.xdotool("getwindowfocus").stdout.strip()

    def focus_elsewhere(self):
        """Moves the focus to an X client that is not the app (started on first use)."""
        if self._focus_target is None:
            title = "kestrino-e2e-focus-target"
            self._spawn("xlogo", ["xlogo", "-geometry", "64x64-0-0", "-title", title],
                        env=self.x_env())
            found = wait_until(lambda: self.xdotool("search", "--onlyvisible", "--name",
                                                    f"^{title}$", check=False).stdout.split(),
                               15, "the xlogo window")
            self._focus_target = found[-1]
        self.focus(self._focus_target)
        return self._focus_target

    def screenshot(self, window=None, name="screen"):
        """The screen (or one window's area of it) as an Image; also saved as a PNG."""
        if window is not None:
            self.xdotool("windowraise", str(window))
        dump = self.shots / f"{name}.xwd"
        run(["xwd", "-root", "-silent", "-out", str(dump)], env=self.x_env(), timeout=30)
        image = Image.from_xwd(dump.read_bytes())
        dump.unlink()
        if window is not None:
            geometry = dict(line.split("=", 1) for line in self.xdotool(
                "getwindowgeometry", "--shell", str(window)).stdout.split())
            image = image.crop(int(geometry["X"]), int(geometry["Y"]),
                               int(geometry["WIDTH"]), int(geometry["HEIGHT"]))
        image.save_png(self.shots / f"{name}.png")
        return image

    # WebKit's own sandbox.

    def web_processes(self):
        """{pid: namespaces it does not share with this process} for each WebKit web content
        process. bubblewrap gives a sandboxed one its own mount, network and PID namespaces."""
        found = {}
        for pid in _own_processes():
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


# --- Command line -----------------------------------------------------------------------------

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
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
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


if __name__ == "__main__":
    sys.exit(main())
