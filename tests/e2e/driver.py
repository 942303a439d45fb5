"""Starting the app and driving its pages: what every case shares.

A case runs the real binary in the sandbox (sandbox/), on one of the stand-in's test pages: the
navigation page (service/pages/navigation.html), the window page (window.html), the interaction
page (interaction.html) or the desktop page (desktop.html). They share one script, /e2e/page.js
(service/pages/page.js): it reports to the service what happens in the page and takes the test's
commands from /e2e/command (service/workspace.py). A test sends a command, waits for the page's
report, and clicks its elements with the real pointer (xdotool), so the app sees the same events
as from a person; the app's own windows and dialogs are read through the accessibility bus
(accessibility.py).

    test_x.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The binary may also come from KESTRINO_BINARY; without either, the newest build*/kestrino of
this checkout is used.
"""

import argparse
import os
import sys
import time
import unittest
from pathlib import Path
from urllib.parse import quote, unquote, urlsplit

HERE = Path(__file__).resolve().parent
if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))

import accessibility  # noqa: E402
import sandbox  # noqa: E402
from service import OUTSIDE_HOST  # noqa: E402

BINARY_ENV = "KESTRINO_BINARY"
ARTIFACTS_ENV = "KESTRINO_E2E_ARTIFACTS"
SERVICE = HERE / "service"
NAVIGATION_ROUTES = SERVICE / "navigation_pages.py"
WINDOW_ROUTES = SERVICE / "window_pages.py"
INTERACTION_ROUTES = SERVICE / "interaction_pages.py"
WORKSPACE_ORIGIN = f"https://{sandbox.WORKSPACE_HOST}"
OUTSIDE_ORIGIN = f"https://{OUTSIDE_HOST}"
PAGE_RGB = (0x5B, 0x3F, 0x8C)  # the background of the navigation, window and desktop pages
ROOT = [None]  # the run's directory, once inside the sandbox (enter())

SAVE_TITLE = "ファイルを保存"
LEAVE_QUESTION = "まだ保存が完了していません"
STAY = "編集に戻る"  # the leave question's answer that keeps the page
FAILURE_TITLE = "Kestrinoに接続できません"
FAILURE_BODY = "ネットワークを確認して、もう一度お試しください。\n保存済みの記録は削除されません。"
RECONNECT = "再接続"
MENU_BUTTON = "メニュー"  # the accessible name of the header bar's primary menu button

# The authentication flow as the workspace page starts it: its authorize address goes to the
# default browser wrapped in the service's bridge page, and the browser's last redirect brings a
# kestrino: callback back through the desktop.
AUTHORIZE = f"https://{sandbox.AUTH_HOST}/auth/v1/authorize"
BRIDGE = f"https://{sandbox.WORKSPACE_HOST}/kestrino/native-auth.html"
HANDLER_ID = "kestrino-e2e-app.desktop"


def newest_built(pattern="build*/kestrino"):
    """The newest file of this checkout that matches pattern, or None."""
    built = sorted(HERE.parents[1].glob(pattern), key=lambda p: p.stat().st_mtime)
    return built[-1] if built else None


def binary():
    given = os.environ.get(BINARY_ENV)
    if given:
        return Path(given)
    built = newest_built()
    if built is None:
        raise RuntimeError(f"no kestrino binary: pass --binary or set {BINARY_ENV}")
    return built


def main(argv=None, paths=()):
    """Runs the calling module's cases. --binary, --artifacts and the options of paths ((option,
    environment variable) pairs) name files or folders: they go to the environment as absolute
    paths, where the run inside the namespaces reads them. The rest of argv (the command line
    unless given) are unittest's."""
    options = (("--binary", BINARY_ENV), ("--artifacts", ARTIFACTS_ENV), *paths)
    parser = argparse.ArgumentParser(add_help=False)
    for option, variable in options:
        parser.add_argument(option, dest=variable)
    known, rest = parser.parse_known_args(sys.argv[1:] if argv is None else argv)
    for _option, variable in options:
        given = getattr(known, variable)
        if given:
            os.environ[variable] = str(Path(given).resolve())
    program = unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2,
                            exit=False)
    sys.exit(exit_status(program.result))


# ctest's SKIP_RETURN_CODE of every end-to-end entry (tests/e2e/CMakeLists.txt): a run in which
# nothing passed and everything was skipped reads as skipped there, not as passed.
SKIPPED_STATUS = 77


def exit_status(result):
    """0 when everything passed, SKIPPED_STATUS when nothing failed and nothing ran but skips
    (a skipped test, or a class whose setUpClass skipped), 1 otherwise. The reasons of a skip
    go to the output on one line each, which scripts/ctest-skips.sh shows after ctest."""
    if not result.wasSuccessful():
        return 1
    skipped_tests = sum(1 for test, _reason in result.skipped
                        if isinstance(test, unittest.TestCase))
    passed = result.testsRun - skipped_tests - len(result.expectedFailures)
    if result.skipped and passed <= 0:
        for reason in sorted({reason for _test, reason in result.skipped}):
            print(f"SKIPPED: {reason}", flush=True)
        return SKIPPED_STATUS
    return 0


def enter():
    """For setUpModule: outside the sandbox this re-runs the whole command inside it."""
    ROOT[0] = sandbox.enter_namespace()


def is_temporary(name):
    """A download's hidden temporary file: the app's (.kestrino-<UUID>.download) or the engine's
    beside it."""
    return name.startswith(".kestrino-") or name.endswith(".wkdownload")


def authorize_address(challenge):
    return (f"{AUTHORIZE}?provider=google&redirect_to={quote(sandbox.WORKSPACE_URL, safe='')}"
            f"&code_challenge_method=s256&code_challenge={challenge}")


def split_bridge(address):
    """(the address without query and fragment, its query items): read as the app's own address
    rules read a query, split at "&", then at the first "=", percent-decoded with "+" left as it
    is."""
    parts = urlsplit(address)
    items = [(name, unquote(value))
             for name, _, value in (item.partition("=") for item in parts.query.split("&"))]
    return f"{parts.scheme}://{parts.netloc}{parts.path}", items


def top_level(report):
    """Whether a report comes from a window's own document, not from a frame in it."""
    return not (report.get("detail") or {}).get("framed")


class Page:
    """One document of a test page, as its load report described it."""

    def __init__(self, report):
        self.href = report["href"]
        self.instance = report["detail"]["instance"]


class PageDriver:
    """The page shown in one app's main window: its reports, commands to it, the pointer over it."""

    def __init__(self, box, app, window):
        self.box, self.app, self.window = box, app, window

    # Reports.

    def mark(self):
        """A point in the report log; waits and checks look at what came after it."""
        return len(self.box.reports())

    def since(self, mark, event=None):
        return [r for r in self.box.reports()[mark:] if event is None or r.get("event") == event]

    def loads_since(self, mark):
        """The window's own page loads since mark (a frame's loads do not count)."""
        return [r for r in self.since(mark, "load") if top_level(r)]

    def wait_report(self, what, match, after, timeout=30):
        def probe():
            self.app.check_running(what)
            return next((r for r in self.box.reports()[after:] if match(r)), None)
        try:
            return sandbox.wait_until(probe, timeout, what)
        except TimeoutError as error:
            raise TimeoutError(f"{error}; reports since: {self.box.reports()[after:]}") from None

    def wait_load(self, after, href=None, timeout=30):
        """The next load report of a top-level document (a frame's own loads do not count)."""
        return self.wait_report(
            f"a page load{f' of {href}' if href else ''}",
            lambda r: (r.get("event") == "load" and top_level(r)
                       and (href is None or r.get("href") == href)),
            after, timeout)

    def current_page(self):
        """The workspace document the window loaded last."""
        loads = [r for r in self.box.reports() if r.get("event") == "load"
                 and r.get("host") == sandbox.WORKSPACE_HOST and top_level(r)]
        return Page(loads[-1])

    # Commands to the page.

    def command(self, page, **command):
        command["instance"] = page.instance
        return self.box.post("/e2e/command", command)["seq"]

    def ping(self, page, timeout=20):
        """The page's answer, or TimeoutError when that document is blocked or no longer
        there."""
        mark = self.mark()
        seq = self.command(page, do="ping")
        return self.wait_report(
            f"an answer from the page {page.href}",
            lambda r: (r.get("event") == "pong"
                       and r["detail"].get("instance") == page.instance
                       and r["detail"].get("seq") == seq), mark, timeout)

    def state(self, page):
        """What the page says of itself: the places of its elements, its size, its fields."""
        return self.ping(page)["detail"]

    def go(self, page, path, timeout=30):
        """Moves the main frame to a workspace page by script; returns the new Page."""
        mark = self.mark()
        href = WORKSPACE_ORIGIN + path
        self.command(page, do="navigate", url=href)
        return Page(self.wait_load(mark, href, timeout))

    def send(self, page, what, timeout=30, **command):
        """A command the page answers once done (what names it in a failure); returns the
        answer's detail, and fails when the page says it could not do it."""
        mark = self.mark()
        seq = self.command(page, **command)
        answer = self.wait_report(what, lambda r: (r.get("event") == "pong"
                                                   and r["detail"].get("seq") == seq),
                                  mark, timeout)["detail"]
        if answer.get("error"):
            raise AssertionError(f"{what}: the page could not: {answer['error']}")
        return answer

    def set_link(self, page, element_id, href, target="", download=False):
        self.send(page, "the link set", do="set-link", id=element_id, href=href, target=target,
                  download=download)

    def answer(self, seq, mark, timeout=30):
        """The page's report once the command seq has returned (a dialog answered)."""
        return self.wait_report(f"the page going on after command {seq}",
                                lambda r: (r.get("event") == "answered"
                                           and r["detail"].get("seq") == seq), mark, timeout)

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

    def screen_point(self, page, element_id):
        """Where the middle of an element of the page is on the screen, once the page has told
        where it sees the pointer (whatever bars the window puts above the page)."""
        geometry = self.box.window_geometry(self.window)
        # Somewhere over the page but away from its elements, so that the next move enters one;
        # twice, so that the page sees a move whatever the pointer's place was before.
        for inset in (40, 30):
            mark = self.mark()
            self.box.xdotool("mousemove", "--window", str(self.window),
                             str(geometry["WIDTH"] - inset), str(geometry["HEIGHT"] - inset))
            time.sleep(0.3)
        seen = self.wait_report(
            "the pointer over the page",
            lambda r: r.get("event") == "pointer" and r["detail"].get("instance") == page.instance,
            mark, timeout=15)["detail"]
        location = dict(line.split("=", 1)
                        for line in self.box.xdotool("getmouselocation", "--shell").stdout.split())
        dx, dy = int(location["X"]) - seen["x"], int(location["Y"]) - seen["y"]

        left, top, w, h = self.state(page)["rects"][element_id]
        return round(dx + left + w / 2), round(dy + top + h / 2)

    def click(self, page, element_id, hover_host=None, button=1):
        """Clicks the middle of an element with the X pointer (button 3: the right one), once
        the page has seen the pointer enter it. For a frame, hover_host names the host of the
        outside page it shows, and that page reports the pointer entering its one link."""
        x, y = self.screen_point(page, element_id)
        mark = self.mark()
        self.box.xdotool("mousemove", str(x), str(y))
        hovered = "frame-link" if hover_host else element_id
        self.wait_report(f"the pointer over {hovered}",
                         lambda r: (r.get("event") == "hover"
                                    and (r.get("detail") or {}).get("id") == hovered
                                    and r.get("host") == (hover_host or sandbox.WORKSPACE_HOST)),
                         mark, timeout=15)
        self.box.xdotool("click", str(button))

    # The keyboard.

    def keys(self, *keys):
        """Keys typed into the main window, as a person with it in front would; it is given the
        focus first where it does not have it."""
        if self.box.focused_window() != str(self.window):
            self.box.xdotool("windowraise", self.window)
            self.box.focus(self.window)
            # GTK takes the focus change from its event queue; keys sent at once can go nowhere.
            time.sleep(0.5)
        self.box.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    # What the user sees of the app.

    def visible_windows(self):
        found = self.box.xdotool("search", "--onlyvisible", "--pid", str(self.app.pid),
                                 check=False)
        return found.stdout.split()

    def page_share(self, name):
        """How much of the window's lower two thirds shows the test pages' own colour (saved as
        name among the screenshots)."""
        shot = self.box.screenshot(self.window, name=name)
        content = shot.crop(0, shot.height // 3, shot.width, shot.height - shot.height // 3)
        return content.share_near(PAGE_RGB)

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

    def wait_handlers_gone(self, address):
        """Until the kestrino process the desktop started with a callback address has handed it
        over and exited."""
        def handlers():
            pids = (int(p.name) for p in Path("/proc").iterdir() if p.name.isdigit())
            # GLib may start it through its gio-launch-desktop wrapper.
            return [pid for pid in pids
                    if pid != self.app.pid and self.app.binary in sandbox.cmdline(pid)[:2]]
        sandbox.wait_until(lambda: not handlers(), 30, f"the handler of {address} to exit")


class AppCase(unittest.TestCase):
    """A test class with one sandbox and, at a time, one app on a test page, shared by its
    tests. The subclasses below say which page; a class of cases sets what differs."""

    routes = (NAVIGATION_ROUTES,)  # route modules for the stand-in service
    extra_hosts = ()  # names beside the build's hosts that the stand-in answers for
    # Whether the app joins the accessibility bus, for cases that read its windows and dialogs
    # (self.dialogs).
    accessible = True
    # Whether the app's binary is the session's handler of kestrino: addresses, as installing
    # its desktop file makes it.
    handles_callbacks = False
    start_path = "/app/kestrino/e2e/start"  # what fresh_page() loads unless told
    launch_args = ("--skip-updates",)
    launch_env = None  # names to values added to the session's environment
    # Long enough for an address that was going to be handed on, or a page that was going to
    # load, to have done so; short enough for a lean run.
    quiet_seconds = 3.0
    app = None

    @classmethod
    def setUpClass(cls):
        cls.start_sandbox()
        cls.prepare()
        cls.launch()

    @classmethod
    def prepare(cls):
        """What the class needs in the session before the app starts."""

    @classmethod
    def start_sandbox(cls, routes=None, stop_with=None, folder=None, artifacts=None,
                      **options):
        """The class's sandbox, started. stop_with registers its end: the class's cleanup unless
        given (a module's, for a sandbox that several classes share). folder and artifacts
        default to the run's and to --artifacts; options go to the Sandbox."""
        box = sandbox.Sandbox(folder or ROOT[0], route_modules=list(routes or cls.routes),
                              extra_hosts=options.pop("extra_hosts", cls.extra_hosts),
                              artifacts=artifacts or os.environ.get(ARTIFACTS_ENV), **options)
        cls.box = box
        (stop_with or cls.addClassCleanup)(box.stop)
        box.start()
        if cls.accessible:
            accessibility.join_bus(box)
        if cls.handles_callbacks:
            box.add_scheme_handler("kestrino", [str(binary())], HANDLER_ID)
        return box

    @classmethod
    def launch(cls, program=None, args=None, env=None, first_load=True):
        """A new app (the class's binary, arguments and environment unless given), its window
        and a driver for it; returns its first load report, once it came (None when told not to
        wait for one: a window that cannot load shows all the same)."""
        mark = len(cls.box.reports())
        cls.app = cls.box.launch(program or binary(),
                                 list(cls.launch_args if args is None else args),
                                 cls.launch_env if env is None else env)
        # The first WebKit start under Xvfb with a software renderer takes a few seconds.
        load = (cls.box.wait_for_report("load", after=mark, timeout=60, app=cls.app)
                if first_load else None)
        cls.window = cls.app.window(timeout=30 if first_load else 60)
        cls.driver = PageDriver(cls.box, cls.app, cls.window)
        if cls.accessible:
            cls.dialogs = accessibility.AppDialogs(cls.box, cls.app, cls.window)
        return load

    def running_app(self):
        """The shared app, launched again if an earlier test ended it."""
        if self.app is None or not self.app.running():
            type(self).launch()
        return self.app

    def fresh_page(self, path=None):
        """A new document of the page at path (the class's start_path unless given), reached
        from whatever is shown; from a new app when an earlier case ended the app, left a dialog
        open or left the window without the page."""
        self.running_app()
        current = self.driver.current_page()
        try:
            if self.accessible and self.dialogs.shown():
                raise TimeoutError("an earlier case left a dialog open")
            self.driver.ping(current, timeout=10)
        except TimeoutError:
            self.app.stop()
            type(self).launch()
            current = self.driver.current_page()
        mark = self.driver.mark()
        href = WORKSPACE_ORIGIN + (path or self.start_path)
        self.driver.command(current, do="navigate", url=href)
        # A page an earlier case left asking to stay is asked about first; this is no case of
        # that question, so the page is left.
        deadline = time.monotonic() + 30
        while self.accessible and time.monotonic() < deadline:
            if any(r.get("href") == href for r in self.driver.loads_since(mark)):
                break
            if LEAVE_QUESTION in self.dialogs.shown().values():
                try:
                    self.dialogs.wait(LEAVE_QUESTION, timeout=3).press("このまま移動")
                except TimeoutError:
                    pass  # an earlier question, gone while it was looked up
            time.sleep(0.2)
        return Page(self.driver.wait_load(mark, href, timeout=5 if self.accessible else 30))

    # The main window.

    def keys(self, *keys):
        return self.driver.keys(*keys)

    def main_window_visible(self):
        found = self.box.xdotool("search", "--onlyvisible", "--pid", str(self.app.pid),
                                 "--name", f"^{sandbox.APP_TITLE}$", check=False).stdout.split()
        return self.window in found

    def main_window_back(self, timeout=15):
        """The main window, once it is on screen again (GTK may give it a new X window)."""
        window = self.app.window(timeout=timeout)
        type(self).window = window
        self.driver.window = window
        self.dialogs.main_window = str(window)
        return window

    def main_window_node(self):
        """The main window as the accessibility bus shows it, for its own views and buttons."""
        return self.dialogs.main_window_node()

    def failure_shown(self):
        """Whether the main window shows its reconnect view."""
        return FAILURE_TITLE in self.main_window_node().texts()

    def shot(self, dialog, step):
        """A picture of the dialog for whoever reads a failure (and to look at)."""
        return dialog.screenshot(f"{self.id().rsplit('.', 1)[-1]}-{step}")

    def cancel_save_dialog(self, dialog):
        """Escape in GTK's save dialog, as a person who changed their mind."""
        dialog.keys("Escape")
        self.dialogs.wait_gone(dialog)

    # What the app was given and did.

    def deliver(self, address, through_desktop=True):
        """The browser's last redirect of an authentication: the desktop starts the app's
        handler with the address (or the binary is started with it), and the handler exits once
        it has handed it to the running instance (handles_callbacks registers the handler)."""
        if through_desktop:
            self.assertEqual(self.box.open_address(address), 0)
        else:
            status, stderr = self.box.launch_again(binary(), [address])
            self.assertEqual(status, 0, stderr)
        self.driver.wait_handlers_gone(address)

    def assert_only_load(self, mark, href, what):
        """The window loads href and, for quiet_seconds after, nothing else; returns that load's
        report."""
        load = self.driver.wait_load(mark, href)
        time.sleep(self.quiet_seconds)
        self.assertEqual([r["href"] for r in self.driver.loads_since(mark)], [href], what)
        return load

    def assert_page_stays(self, page, mark, what):
        """The window still shows that very document: nothing loaded since mark, the page
        answers from its address, and its colour is on screen."""
        self.assertEqual(self.driver.loads_since(mark), [], f"{what}: a page loaded in the window")
        self.assertEqual(self.driver.ping(page)["href"], page.href,
                         f"{what}: the page's address changed")
        share = self.driver.page_share(self.id().rsplit(".", 1)[-1])
        self.assertGreater(share, 0.3, f"{what}: the page is not what the window shows")


class PageCase(AppCase):
    """On the navigation page (service/navigation_pages.py), with an outside site beside the
    service; the app stays off the accessibility bus unless the class says otherwise."""

    extra_hosts = (OUTSIDE_HOST,)
    accessible = False


class InteractionCase(AppCase):
    """On the interaction page (service/interaction_pages.py): downloads, dialogs, leaving."""

    routes = (INTERACTION_ROUTES,)
    start_path = "/app/kestrino/e2e/interaction"


class WindowCase(AppCase):
    """On the window page (service/window_pages.py), whose commands go through the command
    channel; the app's own views, menus and dialogs are read through the accessibility bus and
    pressed with real pointer clicks or keys."""

    routes = (WINDOW_ROUTES, NAVIGATION_ROUTES)
    start_path = "/app/kestrino/e2e/window"

    def wait_fields(self, page, message, **expected):
        """Waits until the page's fields hold expected (a key takes its way through the engine and
        back to the window before it acts); fails with message and what they hold."""
        def probe():
            state = self.driver.state(page)
            return all(state[name] == value for name, value in expected.items())
        try:
            sandbox.wait_until(probe, 10, message, interval=0.3)
        except TimeoutError:
            state = self.driver.state(page)
            self.assertEqual({name: state[name] for name in expected}, expected, message)

    # The primary menu.

    def open_primary_menu(self, pointer=False):
        """F10 in the main window, or with pointer a click on the menu's button in the header
        bar; returns the popover's X window and menu node."""
        before = set(self.driver.visible_windows())
        if pointer:
            self.click_menu_button()
        else:
            self.keys("F10")
        popover = sandbox.wait_until(
            lambda: sorted(set(self.driver.visible_windows()) - before), 10,
            "the primary menu's window")[0]
        node = sandbox.wait_until(lambda: self.menu_node(), 10, "the menu on the bus",
                                  interval=0.3)
        return popover, node

    def click_menu_button(self):
        """A real pointer click on the primary menu's button, as a person opens the menu: unlike
        F10, the press gives the button the keyboard focus."""
        window = self.main_window_node()
        button = window.find(lambda n: n.role in ("toggle button", "button")
                             and n.label == MENU_BUTTON)
        self.assertIsNotNone(button, f"no button {MENU_BUTTON!r} in the main window")
        x, y, width, height = button.extents()
        dx, dy = window.content_origin()
        # GTK 4.18 gives the window's own node its client-side margin too, at a negative origin
        # (-5, -5 here), and places the widgets from the content's corner; GTK 4.8 starts the
        # node at the content's corner.
        nx, ny, _w, _h = window.node.extents()
        self.box.xdotool("mousemove", str(dx - nx + x + width // 2),
                         str(dy - ny + y + height // 2))
        time.sleep(0.3)
        self.box.xdotool("click", "1")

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
        geometry = self.box.window_geometry(popover)
        self.box.xdotool("mousemove", str(geometry["X"] + x - mx + width // 2),
                         str(geometry["Y"] + y - my + height // 2))
        time.sleep(0.3)
        self.box.xdotool("click", "1")

    # The engine's context menu.

    def open_context_menu(self, page, element_id, hover_host=None):
        """A right click on an element of the page (for a frame, hover_host as for click);
        returns the menu's X window and node, or (None, None) when no menu comes."""
        before = set(self.driver.visible_windows())
        self.driver.click(page, element_id, hover_host=hover_host, button=3)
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
