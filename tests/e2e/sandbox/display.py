"""The display: a private Xvfb on a number no other sandbox holds (or the caller's own display),
and what a case does on it with xdotool: focus, keys and pointer, screenshots."""

import fcntl
import os
import re
import shutil
import stat
import tempfile
from pathlib import Path

from .image import Image
from .processes import SandboxError, read_line, run, wait_until


def _open_shared_lock(path):
    """A lock file in /tmp that every user's sandboxes share (the package case runs as root
    beside the user's own). Opened for reading, which is all flock needs: /tmp's
    protected_regular refuses another user's file to an open that may create, even to root."""
    while True:
        try:
            return os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
        except FileNotFoundError:
            pass
        try:
            fd = os.open(path, os.O_RDONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644)
        except FileExistsError:
            continue
        os.fchmod(fd, 0o644)  # readable by the other users' sandboxes whatever the umask
        return fd


def _claim_display_number():
    """A display number no other sandbox on the machine uses now, and the lock that holds it.
    The sockets are private, but Xvfb compiles its keymap into a file named after the display
    in a folder every sandbox shares (/var/lib/xkb, or /tmp): two servers starting at once with
    one number overwrite each other's keymap and one of them dies. A lock held for the
    sandbox's life, released by the kernel however the run ends, marks the number as taken."""
    for number in range(99, 999):
        lock = Path(tempfile.gettempdir()) / f".kestrino-e2e-display-{number}.lock"
        handle = os.fdopen(_open_shared_lock(lock), "rb")  # held for the sandbox's life
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            handle.close()
            continue
        return str(number), handle
    raise SandboxError("no free display number between 99 and 998")


def start_xvfb(children, screen):
    """A private X server: its socket folder is a tmpfs of this mount namespace. Returns its
    environment and the lock that holds its number (close it once the server is gone).

    X lock files name pids, which mean nothing across PID namespaces: an Xvfb in here would
    take a host display's lock for stale and replace that display's socket. With its own
    /tmp/.X11-unix and no lock file it touches nothing outside, and any number is free.
    """
    if not shutil.which("Xvfb"):
        raise SandboxError("Xvfb is required (package xvfb)")
    sockets = Path("/tmp/.X11-unix")
    if not sockets.is_dir():
        # Normally made at boot; this is the folder every X server expects there. Sandboxes
        # started side by side on a machine without it race to make it.
        try:
            sockets.mkdir(mode=0o1777)
            os.chmod(sockets, 0o1777)
        except FileExistsError:
            pass
    run(["mount", "-t", "tmpfs", "-o", "mode=1777,size=1m", "tmpfs", str(sockets)])
    number, lock = _claim_display_number()
    read_end, write_end = os.pipe()
    try:
        # Xvfb writes the display number here once it accepts connections.
        proc = children.spawn("xvfb", ["Xvfb", f":{number}", "-nolock", "-displayfd",
                                       str(write_end), "-screen", "0", screen,
                                       "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,))
    finally:
        os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        ready = read_line(pipe, 30, "Xvfb")
    if proc.poll() is not None or ready != number:
        lock.close()
        raise SandboxError(f"Xvfb did not start: {(children.logs / 'xvfb.log').read_text()}")
    return {"DISPLAY": f":{number}", "GDK_BACKEND": "x11"}, lock


def use_caller_display(runtime_dir):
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
        target = runtime_dir / "wayland-0"
        target.touch()
        run(["mount", "--bind", str(source), str(target)])
        env["WAYLAND_DISPLAY"] = target.name
    if not env:
        raise SandboxError("neither DISPLAY nor WAYLAND_DISPLAY is set")
    return env


class DisplayControl:
    """What a case does on the sandbox's display (a part of Sandbox: it uses the session's env,
    its children and its screenshots folder)."""

    _focus_target = None

    def x_env(self):
        return {k: v for k, v in self.env.items()
                if k in ("DISPLAY", "XAUTHORITY", "PATH", "HOME")}

    def xdotool(self, *args, check=True, timeout=15):
        return run(["xdotool", *args], env=self.x_env(), check=check, timeout=timeout)

    def window_geometry(self, window, check=True):
        """{"X", "Y", "WIDTH", "HEIGHT"} of an X window, in screen pixels (None without check,
        when the window has gone)."""
        result = self.xdotool("getwindowgeometry", "--shell", str(window), check=check)
        if result.returncode != 0:
            return None
        shell = result.stdout.split()
        return {k: int(v) for k, v in (line.split("=", 1) for line in shell) if k != "SCREEN"}

    def focus(self, window):
        """Gives the X input focus to window (there is no window manager to do it)."""
        self.xdotool("windowfocus", "--sync", str(window))

    def focused_window(self):
        """The X window with the input focus ("" when xdotool cannot tell)."""
        return self.xdotool("getwindowfocus", check=False).stdout.strip()

    def focus_elsewhere(self):
        """Moves the focus to an X client that is not the app (started on first use)."""
        if self._focus_target is None:
            title = "kestrino-e2e-focus-target"
            self.children.spawn("xlogo", ["xlogo", "-geometry", "64x64-0-0", "-title", title],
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
            geometry = self.window_geometry(window)
            image = image.crop(geometry["X"], geometry["Y"], geometry["WIDTH"], geometry["HEIGHT"])
        image.save_png(self.shots / f"{name}.png")
        return image
