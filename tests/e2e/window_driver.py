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
    launch_env = None  # names to values added to the session's environment

    @classmethod
    def start_sandbox(cls, routes=ROUTES, stop_with=None):
        """stop_with registers its end: the class's cleanup unless given (a module's, for a
        sandbox that several classes share)."""
        cls.box = interaction_driver.start_accessible_sandbox(
            page_driver.ROOT[0], routes, os.environ.get(page_driver.ARTIFACTS_ENV),
            stop_with or cls.addClassCleanup)

    @classmethod
    def launch(cls):
        mark = len(cls.box.reports())
        cls.app = cls.box.launch(binary(), list(cls.launch_args), cls.launch_env)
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
            if self.dialogs.shown():
                raise TimeoutError("an earlier case left a dialog open")
            self.driver.ping(current, timeout=10)
        except TimeoutError:
            self.app.stop()
            type(self).launch()
            current = self.current_page()
        return self.driver.go(current, path)

    def state(self, page):
        """What the page says of itself: size, scale, field values, focus."""
        return self.driver.ping(page)["detail"]

    def wait_fields(self, page, message, **expected):
        """Waits until the page's fields hold expected (a key takes its way through the engine and
        back to the window before it acts); fails with message and what they hold."""
        def probe():
            state = self.state(page)
            return all(state[name] == value for name, value in expected.items())
        try:
            sandbox.wait_until(probe, 10, message, interval=0.3)
        except TimeoutError:
            state = self.state(page)
            self.assertEqual({name: state[name] for name in expected}, expected, message)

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

    # The primary menu.

    def open_primary_menu(self):
        """F10 in the main window; returns the popover's X window and menu node."""
        before = set(self.driver.visible_windows())
        self.keys("F10")
        popover = sandbox.wait_until(
            lambda: sorted(set(self.driver.visible_windows()) - before), 10,
            "the primary menu's window")[0]
        node = sandbox.wait_until(lambda: self.menu_node(), 10, "the menu on the bus",
                                  interval=0.3)
        return popover, node

    def menu_node(self):
        window = self.main_window_node().node
        return next((n for n in window.descendants() if n.role == "menu"), None)

    def shown_items(self, menu):
        """(label, extents) of the menu items on screen, top to bottom."""
        items = []
        for node in menu.descendants():
            if node.role != "menu item":
                continue
            extents = node.extents()
            if extents[2] > 0 and extents[3] > 0:
                items.append((node.label, extents))
        return sorted(items, key=lambda item: item[1][1])

    def shown_item(self, menu, label):
        """The extents of the first menu item with this label that is on screen, or None.

        It looks only as far as it must: each node asked costs a round trip on the bus, and the
        whole menu, every submenu included, has hundreds."""
        stack = [menu]
        while stack:
            children = stack.pop().children()
            for child in children:
                if child.role == "menu item" and child.label == label:
                    extents = child.extents()
                    if extents[2] > 0 and extents[3] > 0:
                        return extents
            # An item holds its label and icons, never another item.
            stack.extend(reversed([c for c in children if c.role != "menu item"]))
        return None

    def click_item(self, popover, menu, label):
        # GTK places the popover's accessible extents in the main window's coordinates; the
        # offset within the popover holds on the popover's own X window.
        extents = self.shown_item(menu, label)
        self.assertIsNotNone(extents, f"no menu item {label!r} on screen")
        x, y, width, height = extents
        mx, my, _w, _h = menu.extents()
        geometry = interaction_driver.window_geometry(self.box, popover)
        self.box.xdotool("mousemove", str(geometry["X"] + x - mx + width // 2),
                         str(geometry["Y"] + y - my + height // 2))
        time.sleep(0.3)
        self.box.xdotool("click", "1")

    # The engine's context menu.

    def open_context_menu(self, page, element_id):
        """A right click on an element of the page; returns the menu's X window and node, or
        (None, None) when no menu comes."""
        before = set(self.driver.visible_windows())
        self.driver.click(page, element_id, button=3)
        try:
            popover = sandbox.wait_until(
                lambda: sorted(set(self.driver.visible_windows()) - before), 5,
                "the context menu's window")[0]
        except TimeoutError:
            return None, None

        def probe():
            menus = [n for n in self.main_window_node().node.descendants() if n.role == "menu"]
            shown = [m for m in menus if self.shown_items(m)]
            return shown[-1] if shown else None
        return popover, sandbox.wait_until(probe, 10, "the context menu on the bus", interval=0.3)

    def close_menu(self, popover):
        self.box.xdotool("key", "Escape")
        sandbox.wait_until(lambda: popover not in self.driver.visible_windows(), 10,
                           "the menu to close")

    def capture(self, window, name):
        """One X window as ImageMagick's import grabs it, saved among the run's screenshots."""
        path = self.box.shots / f"{name}.png"
        sandbox.run(["import", "-window", str(window), str(path)], env=self.box.x_env())
        return path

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
