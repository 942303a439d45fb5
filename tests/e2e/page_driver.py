"""Driving the workspace page from a test: what the navigation and sign-in cases share.

The page is service/pages/navigation.html (served by service/navigation_pages.py). A test sends it
commands, waits for its reports, and clicks its elements with the real pointer (xdotool), so the
app sees the same events as from a person.
"""

import argparse
import json
import os
import ssl
import sys
import time
import unittest
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))

import interaction_driver  # noqa: E402
import sandbox  # noqa: E402
from service import OUTSIDE_HOST  # noqa: E402

BINARY_ENV = "KESTRINO_BINARY"
ARTIFACTS_ENV = "KESTRINO_E2E_ARTIFACTS"
ROUTES = HERE / "service" / "navigation_pages.py"
PAGE_RGB = (0x5B, 0x3F, 0x8C)  # the navigation page's background
WORKSPACE_ORIGIN = f"https://{sandbox.WORKSPACE_HOST}"
OUTSIDE_ORIGIN = f"https://{OUTSIDE_HOST}"
ROOT = [None]  # the run's directory, once inside the sandbox (enter())


def binary():
    given = os.environ.get(BINARY_ENV)
    if given:
        return Path(given)
    built = sorted(HERE.parents[1].glob("build*/kestrino"), key=lambda p: p.stat().st_mtime)
    if not built:
        raise RuntimeError(f"no kestrino binary: pass --binary or set {BINARY_ENV}")
    return built[-1]


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--binary")
    parser.add_argument("--artifacts")
    known, rest = parser.parse_known_args()
    if known.binary:
        os.environ[BINARY_ENV] = str(Path(known.binary).resolve())
    if known.artifacts:
        os.environ[ARTIFACTS_ENV] = str(Path(known.artifacts).resolve())
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)


class Page:
    """One document of the navigation page, as its load report described it."""

    def __init__(self, report):
        self.href = report["href"]
        self.instance = report["detail"]["instance"]


class PageDriver:
    def __init__(self, box, app, window):
        self.box, self.app, self.window = box, app, window
        self._tls = ssl.create_default_context(cafile=str(box.tls / "ca.pem"))

    # Reports.

    def mark(self):
        """A point in the report log; waits and checks look at what came after it."""
        return len(self.box.reports())

    def since(self, mark, event=None):
        return [r for r in self.box.reports()[mark:] if event is None or r.get("event") == event]

    def wait_report(self, what, match, after, timeout=30):
        def probe():
            if not self.app.running():
                raise sandbox.SandboxError(f"{self.app.name} exited ({self.app.proc.returncode});"
                                           f" stderr:\n{self.app.stderr()[-3000:]}")
            return next((r for r in self.box.reports()[after:] if match(r)), None)
        try:
            return sandbox.wait_until(probe, timeout, what)
        except TimeoutError as error:
            raise TimeoutError(f"{error}; reports since: {self.box.reports()[after:]}") from None

    def wait_load(self, after, href=None, timeout=30):
        """The next load report of a top-level document (a frame's own loads do not count)."""
        return self.wait_report(
            f"a page load{f' of {href}' if href else ''}",
            lambda r: (r.get("event") == "load" and not (r.get("detail") or {}).get("framed")
                       and (href is None or r.get("href") == href)),
            after, timeout)

    # Commands to the page.

    def command(self, page, **command):
        command["instance"] = page.instance
        request = urllib.request.Request(f"{WORKSPACE_ORIGIN}/e2e/command",
                                         data=json.dumps(command).encode(), method="POST",
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, context=self._tls, timeout=15) as response:
            return json.load(response)["seq"]

    def ping(self, page, timeout=20):
        """The page's answer, or TimeoutError when that document is no longer there."""
        mark = self.mark()
        seq = self.command(page, do="ping")
        return self.wait_report(
            f"an answer from the page {page.href}",
            lambda r: (r.get("event") == "pong"
                       and r["detail"].get("instance") == page.instance
                       and r["detail"].get("seq") == seq), mark, timeout)

    def go(self, page, path, timeout=30):
        """Moves the main frame to a workspace page by script; returns the new Page."""
        mark = self.mark()
        href = WORKSPACE_ORIGIN + path
        self.command(page, do="navigate", url=href)
        return Page(self.wait_load(mark, href, timeout))

    def send(self, page, what, **command):
        """A command the page answers once done (what names it in a failure); returns the
        answer's detail, and fails when the page says it could not do it."""
        mark = self.mark()
        seq = self.command(page, **command)
        answer = self.wait_report(what, lambda r: (r.get("event") == "pong"
                                                   and r["detail"].get("seq") == seq),
                                  mark)["detail"]
        if answer.get("error"):
            raise AssertionError(f"{what}: the page could not: {answer['error']}")
        return answer

    def set_link(self, page, element_id, href, target="", download=False):
        self.send(page, "the link set", do="set-link", id=element_id, href=href, target=target,
                  download=download)

    def in_frame(self, page, what, **frame_command):
        """A command for the outside frame of the attack page (service/pages/frame_attacks.html),
        passed on by the page; returns the frame's report once it has done it."""
        mark = self.mark()
        seq = self.command(page, do="frame", frame=frame_command)
        return self.wait_report(what, lambda r: (r.get("event") == "frame-done"
                                                 and r.get("host") == OUTSIDE_HOST
                                                 and (r.get("detail") or {}).get("seq") == seq),
                                mark)["detail"]

    # The pointer.

    def click(self, page, element_id, hover_host=None, button=1):
        """Clicks the middle of an element with the X pointer (button 3: the right one), once
        the page has seen the pointer enter it. For a frame, hover_host names the host of the
        outside page it shows, and that page reports the pointer entering its one link."""
        geometry = dict(line.split("=", 1) for line in self.box.xdotool(
            "getwindowgeometry", "--shell", str(self.window)).stdout.split())
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # Somewhere over the page but away from its elements, so that the next move enters one.
        mark = self.mark()
        self.box.xdotool("mousemove", "--window", str(self.window),
                         str(width - 30), str(height - 30))
        seen = self.wait_report(
            "the pointer over the page",
            lambda r: r.get("event") == "pointer" and r["detail"].get("instance") == page.instance,
            mark, timeout=15)["detail"]
        location = dict(line.split("=", 1)
                        for line in self.box.xdotool("getmouselocation", "--shell").stdout.split())
        dx, dy = int(location["X"]) - seen["x"], int(location["Y"]) - seen["y"]

        left, top, w, h = self.ping(page)["detail"]["rects"][element_id]
        mark = self.mark()
        self.box.xdotool("mousemove", str(round(dx + left + w / 2)), str(round(dy + top + h / 2)))
        hovered = "frame-link" if hover_host else element_id
        self.wait_report(f"the pointer over {hovered}",
                         lambda r: (r.get("event") == "hover"
                                    and (r.get("detail") or {}).get("id") == hovered
                                    and r.get("host") == (hover_host or sandbox.WORKSPACE_HOST)),
                         mark, timeout=15)
        self.box.xdotool("click", str(button))

    # What the user sees of the app.

    def visible_windows(self):
        found = self.box.xdotool("search", "--onlyvisible", "--pid", str(self.app.pid),
                                 check=False)
        return found.stdout.split()

    def wait_opened(self, count_before, timeout=20):
        """Addresses handed to the default browser / mail client since count_before, once one
        came; a short grace period catches a second one from the same action."""
        sandbox.wait_until(lambda: len(self.box.opened()) > count_before, timeout,
                           "an address handed to the default browser or mail client")
        time.sleep(1.0)
        return self.box.opened()[count_before:]

    def requests_to(self, host, since_time):
        return [r for r in self.box.requests()
                if r.get("host") == host and r.get("time", 0) >= since_time]


class PageCase(unittest.TestCase):
    """A test class with one app on the navigation page, shared by its tests."""

    extra_hosts = (OUTSIDE_HOST,)
    routes = (ROUTES,)
    # Whether the app joins the accessibility bus, for cases that read its dialogs (self.dialogs).
    accessible = False
    # Long enough for an address that was going to be handed on, or a page that was going to
    # load, to have done so; short enough for a lean run.
    quiet_seconds = 3.0

    @classmethod
    def start_app(cls):
        artifacts = os.environ.get(ARTIFACTS_ENV)
        if cls.accessible:
            cls.box = interaction_driver.start_accessible_sandbox(
                ROOT[0], list(cls.routes), artifacts, cls.addClassCleanup,
                extra_hosts=cls.extra_hosts)
            return
        cls.box = sandbox.Sandbox(ROOT[0], route_modules=list(cls.routes),
                                  extra_hosts=cls.extra_hosts, artifacts=artifacts)
        cls.addClassCleanup(cls.box.stop)
        cls.box.start()

    @classmethod
    def launch(cls):
        mark = len(cls.box.reports())
        cls.app = cls.box.launch(binary(), ["--skip-updates"])
        # The first WebKit start under Xvfb with a software renderer takes a few seconds.
        load = cls.box.wait_for_report("load", after=mark, timeout=60, app=cls.app)
        cls.window = cls.app.window(timeout=30)
        cls.driver = PageDriver(cls.box, cls.app, cls.window)
        cls.first_page = Page(load)
        if cls.accessible:
            cls.dialogs = interaction_driver.AppDialogs(cls.box, cls.app, cls.window)

    def fresh_page(self, path):
        """A new document of the navigation page at path, reached from whatever is shown; from a
        new app when an earlier case left the window without the page or with a dialog open."""
        current = self.current_page()
        try:
            left_over = self.accessible and self.dialogs.shown()
            if not left_over:
                self.driver.ping(current, timeout=10)
        except TimeoutError:
            left_over = True
        if left_over:
            self.app.stop()
            type(self).launch()
            current = self.current_page()
        return self.driver.go(current, path)

    def current_page(self):
        loads = [r for r in self.box.reports()
                 if r.get("event") == "load" and r.get("host") == sandbox.WORKSPACE_HOST
                 and not (r.get("detail") or {}).get("framed")]
        return Page(loads[-1])

    def deliver(self, address, through_desktop=True):
        """The browser's last redirect of a sign-in: the desktop starts the app's handler with
        the address (or the binary is started with it), and the handler exits once it has
        handed it to the running instance. The sandbox needs the handler registered first
        (box.add_scheme_handler("kestrino", [binary], ...))."""
        if through_desktop:
            self.assertEqual(self.box.open_address(address), 0)
        else:
            status, stderr = self.box.launch_again(binary(), [address])
            self.assertEqual(status, 0, stderr)
        program = str(binary())

        def handlers():
            pids = (int(p.name) for p in Path("/proc").iterdir() if p.name.isdigit())
            # GLib may start it through its gio-launch-desktop wrapper.
            return [pid for pid in pids
                    if pid != self.app.pid and program in sandbox.cmdline(pid)[:2]]
        sandbox.wait_until(lambda: not handlers(), 30, f"the handler of {address} to exit")

    def assert_page_stays(self, page, mark, what):
        """The window still shows that very document: nothing loaded since mark, the page
        answers from its address, and its colour is on screen."""
        loads = [r for r in self.driver.since(mark, "load")
                 if not (r.get("detail") or {}).get("framed")]
        self.assertEqual(loads, [], f"{what}: a page loaded in the window")
        pong = self.driver.ping(page)
        self.assertEqual(pong["href"], page.href, f"{what}: the page's address changed")
        shot = self.box.screenshot(self.window, name=self.id().rsplit(".", 1)[-1])
        content = shot.crop(0, shot.height // 3, shot.width, shot.height - shot.height // 3)
        self.assertGreater(content.share_near(PAGE_RGB), 0.3,
                           f"{what}: the page is not what the window shows")


def enter():
    """For setUpModule: outside the sandbox this re-runs the whole command inside it."""
    ROOT[0] = sandbox.enter_namespace()
