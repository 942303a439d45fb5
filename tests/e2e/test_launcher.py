#!/usr/bin/env python3
"""The launcher icon and the start at login: the page's unread count and the downloads' progress
as a dock reads them on the session bus, the autostart entry the settings write, and the hidden
start that the next opening shows.

    test_launcher.py --binary path/to/kestrino [--artifacts DIR] [unittest options] [Class]

A recorder on the sandbox's session bus (launcher_listener.py) notes every launcher-entry
signal. The desktop page (service/pages/desktop.html) runs what the test sends it.
"""

import json
import os
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import download_steps  # noqa: E402
import driver  # noqa: E402
import sandbox  # noqa: E402
from test_desktop import APP_ID, START, DesktopCase  # noqa: E402

APP_URI = f"application://{APP_ID}.desktop"
ENTRY_INTERFACE = "com.canonical.Unity.LauncherEntry"
LOGIN_START = "ログイン時に起動"


def setUpModule():
    driver.enter()


def spawn_ready(box, name, script, *args):
    """One of the bus stand-ins of this folder, once it printed "ready"; returns its log."""
    interpreter = next((p for p in (sys.executable, "/usr/bin/python3")
                        if sandbox.run([p, "-c", "import gi"], check=False).returncode == 0), None)
    if interpreter is None:
        raise sandbox.SandboxError("GLib's Python bindings (python3-gi) are required")
    path = box.logs / f"{name}.jsonl"
    proc = box.children.spawn(name, [interpreter, str(HERE / script), "--log", str(path), *args],
                              env=box.env, stdout=subprocess.PIPE)
    printed = sandbox.read_line(proc.stdout, 20, name)
    if printed != "ready":
        raise sandbox.SandboxError(f"{name} printed {printed!r}")
    return path


def start_listener(box):
    """The launcher-entry recorder; returns its log's path."""
    return spawn_ready(box, "launcher-entry", "launcher_listener.py")


class LauncherSignals:
    """What the recorder saw, for a case class that started it in prepare()."""

    def signals(self, since=0):
        path = type(self).signal_log
        if not path.exists():
            return []
        return [json.loads(line) for line in path.read_text().splitlines()[since:]]

    def wait_signal(self, since, match, what, timeout=20):
        def probe():
            return next((s for s in self.signals(since) if match(s["properties"])), None)
        try:
            return sandbox.wait_until(probe, timeout, what)
        except TimeoutError as error:
            raise TimeoutError(f"{error}; signals since: {self.signals(since)}") from None

    def assert_entry(self, signal):
        # The desktop file's id, on the app's own connection: a dock ties it to the icon and
        # forgets it when the app ends.
        self.assertEqual(signal["app_uri"], APP_URI)
        self.assertEqual(set(signal["properties"]),
                         {"count", "count-visible", "progress", "progress-visible"})


class BadgeTest(LauncherSignals, DesktopCase):
    @classmethod
    def prepare(cls):
        cls.signal_log = start_listener(cls.box)

    def test_the_page_counts_on_the_launcher_icon_and_clears_it(self):
        page = self.fresh_page()
        since = len(self.signals())
        self.assertEqual(self.evaluate(page, "await navigator.setAppBadge(7); return 'set';"),
                         "set")
        shown = self.wait_signal(since, lambda p: p["count-visible"] and p["count"] == 7,
                                 "the count 7 on the launcher")
        self.assert_entry(shown)
        self.assertFalse(shown["properties"]["progress-visible"])

        self.evaluate(page, "await navigator.setAppBadge(12);")
        self.wait_signal(since, lambda p: p["count"] == 12, "the count 12")
        since = len(self.signals())
        self.evaluate(page, "await navigator.clearAppBadge();")
        self.assertFalse(self.wait_signal(since, lambda p: True, "the count cleared")
                         ["properties"]["count-visible"])

        # Out of range, as the Badging API's unsigned long long: refused, nothing sent.
        since = len(self.signals())
        for value in ("-1", "NaN", "Infinity", "'many'"):
            answer = self.driver.send(page, "a bad badge", do="eval",
                                      code=f"try {{ await navigator.setAppBadge({value}); "
                                           f"return 'set'; }} catch (e) {{ return e.name; }}")
            self.assertEqual(answer["value"], "TypeError", value)
        # Zero clears, as clearAppBadge; the icon shows nothing already.
        self.evaluate(page, "await navigator.setAppBadge(0);")
        time.sleep(1)
        self.assertEqual(self.signals(since), [])

    def test_a_frame_of_another_site_cannot_badge_the_icon(self):
        page = self.fresh_page(START + "?frame=autoplay")
        self.evaluate(page, "await navigator.setAppBadge(3);")
        since = len(self.signals())
        self.assertEqual(self.evaluate(page, "return await askFrame('badge');"),
                         "undefined/undefined/refused")
        time.sleep(1)
        self.assertEqual(self.signals(since), [], "a frame changed the launcher entry")

    def test_the_count_reaches_the_launcher_while_the_window_is_closed(self):
        page = self.fresh_page()
        self.keys("ctrl+w")
        sandbox.wait_until(lambda: not self.main_window_visible(), 10, "the window to close")
        since = len(self.signals())
        self.evaluate(page, "await navigator.setAppBadge(2);")
        self.assert_entry(self.wait_signal(since, lambda p: p["count"] == 2, "the count 2"))
        self.box.launch_again(driver.binary(), [])
        self.main_window_back()


class DownloadProgressTest(LauncherSignals, download_steps.DownloadCase):
    @classmethod
    def prepare(cls):
        cls.signal_log = start_listener(cls.box)

    def test_a_running_download_shows_its_progress_until_it_is_saved(self):
        since = len(self.signals())
        token, expected = self.export("report.zip")
        target = self.folder / "report.zip"
        self.save_as(target)
        self.writing(token, target)
        # The service holds the transfer at half its length.
        half = self.wait_signal(since, lambda p: p["progress-visible"] and p["progress"] >= 0.45,
                                "the download's progress at half")
        self.assert_entry(half)
        self.assertLessEqual(half["properties"]["progress"], 0.5)
        self.release(token)
        self.wait_saved(target, expected)
        done = self.wait_signal(since, lambda p: not p["progress-visible"],
                                "the progress bar gone with the download")
        self.assert_entry(done)
        # Once a second at most while it ran, not once for every block written.
        self.assertLessEqual(len(self.signals(since)), 40)


class LoginStartTest(DesktopCase):
    launch_args = ("--skip-updates",)

    def entry_path(self):
        return self.box.config_home / "autostart" / f"{APP_ID}.desktop"

    def login_checkbox(self):
        self.keys("ctrl+comma")
        settings = self.dialogs.wait("設定")
        box = sandbox.wait_until(
            lambda: settings.find(lambda n: n.role in ("check box", "checkbox")
                                  and n.label == LOGIN_START), 10, "the login checkbox")
        return settings, box

    def test_the_setting_writes_an_entry_that_starts_the_app_hidden_and_removes_it(self):
        self.fresh_page()
        settings, checkbox = self.login_checkbox()
        settings.click_node(checkbox)
        entry = sandbox.wait_until(lambda: self.entry_path().is_file() or None, 10,
                                   "the autostart entry")
        self.assertTrue(entry)
        text = self.entry_path().read_text()
        program = os.path.realpath(driver.binary())
        self.assertIn(f'\nExec="{program}" --hidden\n', text)
        # What the desktop's session starter runs: GLib's own reading of the entry, split into
        # arguments as it launches them.
        parsed = sandbox.run(["/usr/bin/python3", "-c",
                              "import json, sys; from gi.repository import Gio, GLib; "
                              "i = Gio.DesktopAppInfo.new_from_filename(sys.argv[1]); "
                              "print(json.dumps(GLib.shell_parse_argv(i.get_commandline())[1]))",
                              str(self.entry_path())])
        self.assertEqual(json.loads(parsed.stdout), [program, "--hidden"])

        settings.click_node(checkbox)
        sandbox.wait_until(lambda: not self.entry_path().exists(), 10, "the entry removed")
        self.keys("Escape")

    def test_a_hidden_start_runs_the_page_and_the_next_opening_shows_it_at_once(self):
        if self.app and self.app.running():
            self.app.stop()
        mark = len(self.box.reports())
        hidden = self.box.launch(driver.binary(), ["--skip-updates", "--hidden"])
        self.addCleanup(hidden.stop)
        load = self.box.wait_for_report("load", after=mark, timeout=60, app=hidden)
        # The page runs, and notifies and badges, with no window on screen.
        time.sleep(2)
        shown = self.box.xdotool("search", "--onlyvisible", "--pid", str(hidden.pid),
                                 check=False).stdout.split()
        self.assertEqual(shown, [], "a window of the hidden start is on screen")
        pages = driver.PageDriver(self.box, hidden, None)
        page = pages.current_page()
        self.assertEqual(page.instance, driver.Page(load).instance)
        answer = pages.send(page, "the hidden page's state", do="eval",
                            code="return [document.visibilityState, typeof navigator.setAppBadge, "
                                 "innerWidth, innerHeight];")
        self.assertEqual(answer["value"][:2], ["hidden", "function"])

        opened = time.monotonic()
        status, _stderr = self.box.launch_again(driver.binary(), [])
        self.assertEqual(status, 0)
        window = hidden.window(timeout=15)
        waited = time.monotonic() - opened
        self.box.screenshot(window, name="hidden-start-opened")
        # The same document, not a new load: the live page.
        after = pages.send(page, "the page once shown", do="eval",
                           code="return [document.visibilityState, innerWidth, innerHeight];")
        self.assertEqual(after["value"][0], "visible")
        # The page ran at login at the size the window shows it at, not laid out for none.
        self.assertEqual(answer["value"][2:], after["value"][1:])
        self.assertEqual([r for r in pages.loads_since(mark)
                          if r["detail"]["instance"] != page.instance], [])
        print(f"hidden start: window on screen {waited:.2f} s after the second launch",
              file=sys.stderr)


class SandboxedLoginStartTest(DesktopCase):
    """Inside a Flatpak sandbox (FLATPAK_ID set) the setting asks the desktop's Background portal,
    here a stand-in on the session bus, and writes no file of its own."""
    launch_env = {"FLATPAK_ID": APP_ID}

    @classmethod
    def prepare(cls):
        # Before the app: the name is the stand-in's, not a real portal's the bus would start.
        cls.requests_log = spawn_ready(cls.box, "background-portal", "background_portal.py")

    def requests(self):
        if not self.requests_log.exists():
            return []
        return [json.loads(line) for line in self.requests_log.read_text().splitlines()]

    def kept_choice(self):
        settings = self.box.config_home / "kestrino" / "settings.ini"
        text = settings.read_text() if settings.exists() else ""
        return "[LoginStart]\nStartsAtLogin=1" in text, "StartsAtLogin=0" in text

    def test_the_setting_asks_the_background_portal_and_keeps_its_grant(self):
        self.fresh_page()
        self.keys("ctrl+comma")
        settings = self.dialogs.wait("設定")
        checkbox = sandbox.wait_until(
            lambda: settings.find(lambda n: n.role in ("check box", "checkbox")
                                  and n.label == LOGIN_START), 10, "the login checkbox")
        settings.click_node(checkbox)
        asked = sandbox.wait_until(lambda: self.requests() or None, 10,
                                   "the Background portal asked")[0]
        self.assertEqual(asked["options"]["autostart"], True)
        self.assertEqual(asked["options"]["commandline"], ["kestrino", "--hidden"])
        self.assertEqual(asked["options"]["dbus-activatable"], False)
        self.assertTrue(asked["options"]["reason"])
        sandbox.wait_until(lambda: self.kept_choice()[0] or None, 10, "the grant kept")
        self.assertFalse((self.box.config_home / "autostart").exists(),
                         "the sandboxed app wrote an autostart entry itself")

        settings.click_node(checkbox)
        off = sandbox.wait_until(lambda: self.requests()[1:] or None, 10,
                                 "the portal asked again")[0]
        self.assertEqual(off["options"]["autostart"], False)
        sandbox.wait_until(lambda: self.kept_choice()[1] or None, 10, "the choice kept off")
        self.keys("Escape")


if __name__ == "__main__":
    driver.main()
