"""The desktop session's services: a private session bus, and on demand a recording notification
service or a drawing notification daemon, a sound server with a silent microphone, and a window
manager."""

import shutil
import subprocess
import sys
from pathlib import Path

from .processes import SandboxError, read_json_lines, read_line, run, wait_until

E2E = Path(__file__).resolve().parents[1]


class SessionServices:
    """The services on the session's bus (a part of Sandbox: it uses the session's env, its
    children, its logs and its runtime folder)."""

    def _start_session_bus(self):
        address = f"unix:path={self.runtime_dir / 'bus'}"
        proc = self.children.spawn("dbus", ["dbus-daemon", "--session", "--nofork",
                                            "--nopidfile", f"--address={address}",
                                            "--print-address=1"],
                                   env=self.env, stdout=subprocess.PIPE)
        printed = read_line(proc.stdout, 20, "dbus-daemon")
        if not printed.startswith("unix:"):
            raise SandboxError(f"dbus-daemon printed {printed!r}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = printed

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
        proc = self.children.spawn("notifications",
                                   [interpreter, str(E2E / "notification_service.py"),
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
        self.children.spawn("openbox", ["openbox", "--sm-disable"], env=env)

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
        proc = self.children.spawn("notification-daemon", [daemon, "--replace"], env=self.env)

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
        silent source and one sink that goes nowhere: a microphone the engine's capture can find
        and speakers media can play to, on a machine without sound hardware. Nothing else here has
        a camera or a screen source."""
        if not shutil.which("pulseaudio"):
            raise SandboxError("pulseaudio is required")
        self.children.spawn("pulseaudio", ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1",
                                           "--disallow-exit", "--disable-shm", "-n",
                                           "--load=module-native-protocol-unix",
                                           "--load=module-null-source source_name=silence",
                                           "--load=module-null-sink sink_name=speakers"],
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
