"""The desktop session's configuration: fresh XDG folders and the app's environment, desktop
entries and mimeapps.list (the default browser and mail client are recorder.py), and what the
desktop does with an address or a file type."""

import os
import re
import subprocess
import sys
from pathlib import Path

from .processes import SandboxError, read_json_lines, run, stop_process

E2E = Path(__file__).resolve().parents[1]
RECORDER_DESKTOP_ID = "kestrino-e2e-recorder.desktop"
RECORDED_SCHEMES = ("http", "https", "mailto")

# Debugging switches a developer may set on purpose; everything else from the caller's
# environment is left out, so a stray variable (WEBKIT_DISABLE_SANDBOX_..., GTK_THEME, a session
# bus address) cannot change what the app does.
PASSED_THROUGH = ("G_MESSAGES_DEBUG", "G_DEBUG", "GTK_DEBUG", "GDK_DEBUG", "WEBKIT_DEBUG")


def desktop_exec_quote(arg):
    """One Exec argument in a .desktop file: quoted for the Exec rules, then escaped again for
    the key file's own string rules, with field codes doubled."""
    quoted = '"' + re.sub(r'(["`$\\])', r"\\\1", arg) + '"'
    return quoted.replace("\\", "\\\\").replace("%", "%%")


class DesktopSession:
    """The session's XDG folders, environment and default applications (a part of Sandbox)."""

    def _folders(self, root):
        self.home = root / "home"
        self.config_home = root / "config"
        self.data_home = root / "data"
        self.cache_home = root / "cache"
        self.state_home = root / "state"
        self.runtime_dir = root / "runtime"
        self.opened_path = self.logs / "opened.jsonl"
        self._type_handlers = {}  # content type: desktop file id, beside the recorder's

    def _make_folders(self):
        for directory in (self.home, self.config_home, self.data_home, self.cache_home,
                          self.state_home):
            directory.mkdir(parents=True, exist_ok=True)
        self.runtime_dir.mkdir(mode=0o700, exist_ok=True)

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

    def _write_desktop_config(self):
        applications = self.data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        recorder = [sys.executable, str(E2E / "recorder.py"), "--out", str(self.opened_path), "--"]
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

    def opened(self):
        """Every address handed to the default browser or mail client, in order."""
        return [url for entry in read_json_lines(self.opened_path) for url in entry["args"]]
