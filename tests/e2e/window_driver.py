"""Driving the main window from a test: what the reconnect, menu and address cases share.

The page is service/pages/window.html (service/window_pages.py), driven through the command
channel of service/navigation_pages.py with page_driver's PageDriver. The app's own views and
windows (the failure view, the primary menu, dialogs) are read through the accessibility bus,
with interaction_driver's helpers, and pressed with real pointer clicks or keys.
"""

import json
import os
import sys
import time
import unittest
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))

import interaction_driver  # noqa: E402
import page_driver  # noqa: E402
import sandbox  # noqa: E402
from page_driver import PAGE_RGB, WORKSPACE_ORIGIN, Page  # noqa: E402

ROUTES = [HERE / "service" / "window_pages.py", HERE / "service" / "navigation_pages.py"]
START = "/app/kestrino/e2e/window"
FAILURE_TITLE = "Kestrinoに接続できません"
RECONNECT = "再接続"
SAVE_TITLE = "ファイルを保存"

enter = page_driver.enter
main = page_driver.main
binary = page_driver.binary


def page_share(box, window, name):
    """How much of the window's lower two thirds shows the page's own colour (saved as name)."""
    shot = box.screenshot(window, name=name)
    content = shot.crop(0, shot.height // 3, shot.width, shot.height - shot.height // 3)
    return content.share_near(PAGE_RGB)


class WindowCase(unittest.TestCase):
    """One sandbox with the accessibility bus on and, at a time, one app on the window page."""

    app = None
    quiet_seconds = 3.0
    launch_args = ("--skip-updates",)

    @classmethod
    def start_sandbox(cls, routes=ROUTES):
        interaction_driver._require_accessibility_tools()
        cls.box = sandbox.Sandbox(page_driver.ROOT[0], route_modules=routes,
                                  artifacts=os.environ.get(page_driver.ARTIFACTS_ENV))
        cls.addClassCleanup(cls.box.stop)
        cls.box.start()
        # The app's own views are read the way a screen reader reads them.
        cls.box.env.pop("GTK_A11Y", None)
        cls.box.env.pop("NO_AT_BRIDGE", None)

    @classmethod
    def launch(cls):
        mark = len(cls.box.reports())
        cls.app = cls.box.launch(binary(), list(cls.launch_args))
        # The first WebKit start under Xvfb with a software renderer takes a few seconds.
        cls.box.wait_for_report("load", after=mark, timeout=60, app=cls.app)
        cls.window = cls.app.window(timeout=30)
        cls.driver = page_driver.PageDriver(cls.box, cls.app, cls.window)
        cls.dialogs = interaction_driver.AppDialogs(cls.box, cls.app, cls.window)

    def current_page(self):
        loads = [r for r in self.box.reports()
                 if r.get("event") == "load" and r.get("host") == sandbox.WORKSPACE_HOST]
        return Page(loads[-1])

    def fresh_page(self, path=START):
        """A new document of the window page at path; a new app if the last one is unusable."""
        if self.app is None or not self.app.running():
            type(self).launch()
        current = self.current_page()
        try:
            self.driver.ping(current, timeout=10)
        except TimeoutError:
            self.app.stop()
            type(self).launch()
            current = self.current_page()
        return self.driver.go(current, path)

    def state(self, page):
        """What the page says of itself: size, scale, field values, focus."""
        return self.driver.ping(page)["detail"]

    def post(self, path):
        request = urllib.request.Request(f"{WORKSPACE_ORIGIN}{path}", data=b"", method="POST")
        with urllib.request.urlopen(request, context=self.driver._tls, timeout=15):
            pass

    def keys(self, *keys):
        """Keys typed into the main window, as a person with it in front would."""
        self.box.xdotool("windowraise", self.window)
        self.box.focus(self.window)
        # GTK takes the focus change from its event queue; keys sent at once can go nowhere.
        time.sleep(0.5)
        self.box.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def main_window_node(self):
        """The main window as the accessibility bus shows it, for its own views and buttons."""
        def probe():
            found = [w for w in self.dialogs.bus.windows() if w.label == sandbox.APP_TITLE]
            return found[0] if found else None
        node = sandbox.wait_until(probe, 15, "the main window on the accessibility bus",
                                  interval=0.3)
        return interaction_driver.Dialog(self.box, self.window, node)

    def loads_since(self, mark):
        return [r for r in self.driver.since(mark, "load")
                if r.get("host") == sandbox.WORKSPACE_HOST]

    def assert_page_stays(self, page, mark, what):
        """Nothing loaded since mark, the same document answers, and it is what the window
        shows."""
        self.assertEqual(self.loads_since(mark), [], f"{what}: a page loaded in the window")
        self.assertEqual(self.driver.ping(page)["href"], page.href,
                         f"{what}: the page's address changed")
        share = page_share(self.box, self.window, self.id().rsplit(".", 1)[-1])
        self.assertGreater(share, 0.3, f"{what}: the page is not what the window shows")

    def cancel_save_dialog(self, dialog):
        """Escape in GTK's save dialog, as a person who changed their mind."""
        dialog.keys("Escape")
        self.dialogs.wait_gone(dialog)
