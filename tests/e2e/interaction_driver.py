"""Driving the app's dialogs and the interaction page: what the download, leaving and page-dialog
cases share.

The page is service/pages/interaction.html (service/interaction_pages.py). The test sends it
commands, waits for its reports and clicks its elements with the real pointer. The app's own
dialogs are read the way a screen reader reads them, through the accessibility bus: their texts
and button labels are what a person sees, and a button is pressed by a pointer click on the place
the bus gives for it.
"""

import argparse
import json
import os
import re
import shutil
import ssl
import sys
import time
import unittest
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))

import sandbox  # noqa: E402

BINARY_ENV = "KESTRINO_BINARY"
ARTIFACTS_ENV = "KESTRINO_E2E_ARTIFACTS"
ROUTES = HERE / "service" / "interaction_pages.py"
WORKSPACE_ORIGIN = f"https://{sandbox.WORKSPACE_HOST}"
ROOT = [None]
# What the accessibility bus calls the app: its name, or its id where GTK takes the program's.
APP_NAMES = ("Kestrino", "org.kestrino.Kestrino")


def binary():
    given = os.environ.get(BINARY_ENV)
    if given:
        return Path(given)
    built = sorted(HERE.parents[1].glob("build*/kestrino"), key=lambda p: p.stat().st_mtime)
    if not built:
        raise RuntimeError(f"no kestrino binary: pass --binary or set {BINARY_ENV}")
    return built[-1]


def enter():
    """For setUpModule: outside the sandbox this re-runs the whole command inside it."""
    ROOT[0] = sandbox.enter_namespace()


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


# --- GVariant text, as gdbus prints it ---------------------------------------------------------

_TYPE_WORDS = ("objectpath", "signature", "uint32", "int32", "uint16", "int16", "uint64",
               "int64", "byte", "boolean", "double", "handle")


def parse_gvariant(text):
    """The subset of GVariant's text form that gdbus prints for AT-SPI answers."""
    pos = 0

    def skip():
        nonlocal pos
        while pos < len(text) and text[pos] in " \n\t,":
            pos += 1

    def value():
        nonlocal pos
        skip()
        for word in _TYPE_WORDS:
            if text.startswith(word + " ", pos):
                pos += len(word) + 1
                return value()
        if text[pos] == "@":  # a type annotation: @a(so) []
            while text[pos] != " ":
                pos += 1
            return value()
        char = text[pos]
        if char in "([<":
            close = {"(": ")", "[": "]", "<": ">"}[char]
            pos += 1
            items = []
            while True:
                skip()
                if text[pos] == close:
                    pos += 1
                    break
                items.append(value())
            if char == "<":
                return items[0]
            return tuple(items) if char == "(" else items
        if char in "'\"":
            pos += 1
            out = []
            while text[pos] != char:
                if text[pos] == "\\":
                    pos += 1
                    escape = text[pos]
                    if escape == "u":
                        out.append(chr(int(text[pos + 1:pos + 5], 16)))
                        pos += 4
                    elif escape == "U":
                        out.append(chr(int(text[pos + 1:pos + 9], 16)))
                        pos += 8
                    else:
                        out.append({"n": "\n", "t": "\t", "r": "\r"}.get(escape, escape))
                else:
                    out.append(text[pos])
                pos += 1
            pos += 1
            return "".join(out)
        match = re.compile(r"true|false|-?[0-9.]+(?:e-?[0-9]+)?").match(text, pos)
        if not match:
            raise ValueError(f"unexpected GVariant text at {pos}: {text[pos:pos + 40]!r}")
        pos = match.end()
        word = match.group(0)
        if word in ("true", "false"):
            return word == "true"
        return float(word) if "." in word else int(word)

    return value()


# --- The accessibility bus ---------------------------------------------------------------------

# AT-SPI's relation type numbers (AtspiRelationType).
RELATION_LABELLED_BY = 2
# AT-SPI's role numbers (AtspiRole) for the roles looked for in a page.
ROLE_NAMES = {83: "heading", 88: "link", 95: "document web"}
# Roles that GTK may leave unnamed and point at their labels instead.
LABELLED_ROLES = ("menu item", "check menu item", "radio menu item", "button", "toggle button",
                  "check box", "radio button")
# libadwaita 1.5 and later draw dialogs inside the window they belong to; these are their roles.
IN_WINDOW_DIALOG_ROLES = ("alert dialog", "dialog")


class Node:
    """One accessible object of the app: a window, a label, a button, a text field."""

    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, name, path
        self._role = self._label = None

    def call(self, interface, method, *args):
        return self.bus.call(self.name, self.path, f"{interface}.{method}", *args)

    @property
    def role(self):
        if self._role is None:
            self._role = self.call("org.a11y.atspi.Accessible", "GetRoleName")[0]
            if not self._role:
                # WebKitGTK 2.54's page nodes answer with a role number only.
                number = self.call("org.a11y.atspi.Accessible", "GetRole")[0]
                self._role = ROLE_NAMES.get(number, f"role {number}")
        return self._role

    @property
    def label(self):
        """Its accessible name; for a control without one of its own, the names of the labels
        it is labelled by (GTK 4.18 names its menu items that way only)."""
        if self._label is None:
            self._label = self.call("org.freedesktop.DBus.Properties", "Get",
                                    "org.a11y.atspi.Accessible", "Name")[0]
            if not self._label and self.role in LABELLED_ROLES:
                self._label = " ".join(node.label or node.text()
                                       for node in self.related(RELATION_LABELLED_BY))
        return self._label

    def related(self, relation):
        """The nodes this one has the given AT-SPI relation to."""
        found = []
        for kind, targets in self.call("org.a11y.atspi.Accessible", "GetRelationSet")[0]:
            if kind == relation:
                found.extend(Node(self.bus, name, path) for name, path in targets)
        return found

    def actions(self):
        """The names of its accessible actions, in order."""
        try:
            count = self.call("org.freedesktop.DBus.Properties", "Get", "org.a11y.atspi.Action",
                              "NActions")[0]
        except sandbox.SandboxError:
            return []  # no Action interface
        return [self.call("org.a11y.atspi.Action", "GetName", index)[0]
                for index in range(count)]

    def do_action(self, name):
        """Runs the named accessible action, as a screen reader's "activate" does."""
        actions = self.actions()
        if name not in actions:
            raise AssertionError(f"{self!r} has no action {name!r}: {actions}")
        if not self.call("org.a11y.atspi.Action", "DoAction", actions.index(name))[0]:
            raise AssertionError(f"{self!r} refused its action {name!r}")

    def children(self):
        found = self.call("org.a11y.atspi.Accessible", "GetChildren")[0]
        return [Node(self.bus, name, path) for name, path in found
                if path != "/org/a11y/atspi/null"]

    def descendants(self):
        for child in self.children():
            yield child
            yield from child.descendants()

    def text(self):
        """What a text field or label holds (its Text interface)."""
        count = self.call("org.freedesktop.DBus.Properties", "Get", "org.a11y.atspi.Text",
                          "CharacterCount")[0]
        return self.call("org.a11y.atspi.Text", "GetText", 0, count)[0]

    def extents(self):
        """(x, y, width, height) within its window: GTK gives no screen positions on X."""
        return self.call("org.a11y.atspi.Component", "GetExtents", 1)[0]

    def __repr__(self):
        return f"<{self.role} {self.label!r}>"


class AccessibilityBus:
    """The session's accessibility bus (at-spi2-core), which the app joins when it starts."""

    def __init__(self, box):
        self.box = box
        self._address = None

    def address(self):
        if self._address is None:
            answer = self._gdbus(self.box.env["DBUS_SESSION_BUS_ADDRESS"], "org.a11y.Bus",
                                 "/org/a11y/bus", "org.a11y.Bus.GetAddress")
            self._address = answer[0]
        return self._address

    def _gdbus(self, address, name, path, method, *args):
        command = ["gdbus", "call", "--address", address, "--dest", name, "--object-path", path,
                   "--method", method, *[self._argument(a) for a in args]]
        result = sandbox.run(command, env=self.box.env, timeout=15, check=False)
        if result.returncode != 0:
            raise sandbox.SandboxError(f"{method} on {name}{path}: {result.stderr.strip()}")
        return parse_gvariant(result.stdout.strip())

    @staticmethod
    def _argument(value):
        if isinstance(value, bool):
            return "true" if value else "false"
        if isinstance(value, int):
            return str(value)
        return json.dumps(value)

    def call(self, name, path, method, *args):
        return self._gdbus(self.address(), name, path, method, *args)

    def applications(self):
        root = Node(self, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        return root.children()

    def windows(self, app_names=APP_NAMES):
        """The app's top-level windows and dialogs, as the bus lists them."""
        found = []
        for application in self.applications():
            try:
                if application.label in app_names:
                    found.extend(application.children())
            except sandbox.SandboxError:
                continue  # a client that went away
        return found


def window_geometry(box, window, check=True):
    """{"X", "Y", "WIDTH", "HEIGHT"} of an X window, in screen pixels (None without check, when
    the window has gone)."""
    result = box.xdotool("getwindowgeometry", "--shell", str(window), check=check)
    if result.returncode != 0:
        return None
    shell = result.stdout.split()
    return {k: int(v) for k, v in (line.split("=", 1) for line in shell) if k != "SCREEN"}


# --- The page ----------------------------------------------------------------------------------

class Page:
    """One document of the interaction page, as its load report described it."""

    def __init__(self, report):
        self.href = report["href"]
        self.instance = report["detail"]["instance"]


class PageDriver:
    def __init__(self, box, app, window):
        self.box, self.app, self.window = box, app, window
        self._tls = ssl.create_default_context(cafile=str(box.tls / "ca.pem"))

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
        return self.wait_report(
            f"a page load{f' of {href}' if href else ''}",
            lambda r: (r.get("event") == "load" and r.get("host") == sandbox.WORKSPACE_HOST
                       and (href is None or r.get("href") == href)), after, timeout)

    def post(self, path, payload=None):
        request = urllib.request.Request(f"{WORKSPACE_ORIGIN}{path}",
                                         data=json.dumps(payload or {}).encode(), method="POST",
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, context=self._tls, timeout=15) as response:
            body = response.read()
        return json.loads(body) if body else None

    def command(self, page, **command):
        command["instance"] = page.instance
        return self.post("/e2e/interaction/command", command)["seq"]

    def answer(self, seq, mark, timeout=30):
        """The page's report once the command seq has returned (a dialog answered)."""
        return self.wait_report(f"the page going on after command {seq}",
                                lambda r: (r.get("event") == "answered"
                                           and r["detail"].get("seq") == seq), mark, timeout)

    def ping(self, page, timeout=20):
        """The page's state (counter, element rectangles), or TimeoutError while it is blocked
        or no longer there."""
        mark = self.mark()
        seq = self.command(page, do="ping")
        return self.wait_report(
            f"an answer from the page {page.href}",
            lambda r: (r.get("event") == "pong" and r["detail"].get("instance") == page.instance
                       and r["detail"].get("seq") == seq), mark, timeout)["detail"]

    def go(self, page, path, timeout=30):
        """Moves the window to a fresh document of the interaction page; returns it."""
        mark = self.mark()
        href = WORKSPACE_ORIGIN + path
        self.command(page, do="navigate", url=href)
        return Page(self.wait_load(mark, href, timeout))

    def set_link(self, page, href):
        mark = self.mark()
        seq = self.command(page, do="set-link", href=href)
        self.wait_report("the link set", lambda r: (r.get("event") == "pong"
                                                    and r["detail"].get("seq") == seq), mark)

    def click(self, page, element_id):
        """Clicks the middle of an element with the X pointer, once the page has seen the
        pointer enter it."""
        geometry = window_geometry(self.box, self.window)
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

        left, top, w, h = self.ping(page)["rects"][element_id]
        mark = self.mark()
        self.box.xdotool("mousemove", str(round(dx + left + w / 2)), str(round(dy + top + h / 2)))
        self.wait_report(f"the pointer over {element_id}",
                         lambda r: (r.get("event") == "hover"
                                    and r["detail"].get("id") == element_id), mark, timeout=15)
        self.box.xdotool("click", "1")


# --- The app's dialogs -------------------------------------------------------------------------

class Dialog:
    """One of the app's dialog windows: its X window and what the accessibility bus says of it."""

    def __init__(self, box, xid, node, host=None):
        # host: the X window that draws it, when it is drawn inside another window (xid is then
        # a name of its own, as AppDialogs.shown lists it)
        self.box, self.xid, self.node = box, xid, node
        self.window = host or xid
        self._buttons = None  # [(label, node)], left to right

    @property
    def title(self):
        return self.node.label

    def find(self, match, reverse=False):
        """A descendant for which match(node) holds, the one nearest the start (the end, with
        reverse: where a dialog keeps its action buttons) at the shallowest depth."""
        stack = [self.node]
        while stack:
            node = stack.pop()
            children = node.children()
            if not reverse:
                children.reverse()
            for child in children:
                if match(child):
                    return child
            stack.extend(children)
        return None

    @staticmethod
    def _on_screen(node):
        try:
            _x, _y, width, height = node.extents()
        except sandbox.SandboxError:
            return False
        return width > 0 and height > 0

    def texts(self):
        """The dialog's own texts (heading, body), as shown: top to bottom, then left to right;
        buttons aside. (The order on the bus is not the order on screen: libadwaita's toolbar
        view lists the content before the header bar above it.)"""
        def walk(node):
            for child in node.children():
                if child.role == "button":
                    continue
                if child.role == "label" and child.label:
                    try:
                        x, y, width, height = child.extents()
                    except sandbox.SandboxError:
                        continue
                    if width > 0 and height > 0:
                        yield (y, x), child.label
                yield from walk(child)
        return [label for _place, label in sorted(walk(self.node), key=lambda item: item[0])]

    def buttons(self):
        """The labels of the buttons shown, left to right."""
        if self._buttons is None:
            shown = []
            for node in self.node.descendants():
                # libadwaita keeps a second, stacked row of the same buttons out of sight.
                if node.role != "button" or not self._on_screen(node):
                    continue
                labels = [c.label for c in node.children() if c.role == "label"]
                shown.append((node.extents()[0], labels[0] if labels else node.label, node))
            self._buttons = [(label, node) for _x, label, node in sorted(shown,
                                                                          key=lambda i: i[0])]
        return [label for label, _node in self._buttons]

    def press(self, label):
        """Presses the button with this label through its accessible action."""
        labels = self.buttons()
        if label not in labels:
            raise AssertionError(f"no button {label!r} in {self.title!r}: {labels}")
        self.click_node(dict(self._buttons)[label])

    def click_node(self, node):
        """Activates a control: through its accessible "click" action where it has one (GTK
        4.18 no longer gives a dialog button's place within the window in its extents), else
        with a pointer click on its middle."""
        if "click" in node.actions():
            self.focus()
            node.do_action("click")
            return
        x, y, width, height = node.extents()
        dx, dy = self.content_origin()
        self.box.xdotool("windowraise", self.window)
        self.box.xdotool("mousemove", str(dx + x + width // 2), str(dy + y + height // 2))
        self.box.xdotool("click", "1")

    def content_origin(self):
        """Where the window's content starts on the screen: GTK draws its client-side shadow
        margin around it, evenly here since no window manager tiles or decorates it."""
        geometry = window_geometry(self.box, self.window)
        _x, _y, width, height = self.node.extents()
        return (geometry["X"] + (geometry["WIDTH"] - width) // 2,
                geometry["Y"] + (geometry["HEIGHT"] - height) // 2)

    def focus(self):
        self.box.xdotool("windowraise", self.window)
        self.box.focus(self.window)

    def keys(self, *keys):
        self.focus()
        self.box.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.focus()
        self.box.xdotool("type", "--delay", "15", text)

    def enter_location(self, path):
        """Types a path into GTK's file chooser and confirms it. GTK 4.18 completes what is typed
        inline with the name of a folder, and a completion offered while typing may stay after
        the cursor: everything after it goes (nothing, where there is none) before Return."""
        self.type(str(path))
        self.keys("shift+End", "Delete")
        self.keys("Return")

    def screenshot(self, name):
        """The dialog window as drawn, once two pictures in a row agree (a window just mapped
        may not have drawn everything yet); saved in the run's screenshots."""
        dump = self.box.shots / f"{name}.xwd"
        image = None
        for _ in range(10):
            sandbox.run(["xwd", "-id", str(self.window), "-silent", "-out", str(dump)],
                        env=self.box.x_env(), timeout=30)
            previous, image = image, sandbox.Image.from_xwd(dump.read_bytes())
            if previous is not None and previous.rgb == image.rgb:
                break
            time.sleep(0.3)
        dump.unlink()
        image.save_png(self.box.shots / f"{name}.png")
        return image

    def __repr__(self):
        return f"<dialog {self.title!r}>"


class AppDialogs:
    """Finds the app's dialog windows: on the X display (what is mapped) and on the
    accessibility bus (what it says)."""

    def __init__(self, box, app, main_window):
        self.box, self.app, self.main_window = box, app, str(main_window)
        self.bus = AccessibilityBus(box)

    def in_window(self):
        """{name: node} of the dialogs drawn inside the main window (libadwaita 1.5 and later),
        where it puts them: beside the window's content, one level down."""
        found = {}
        for window in self.bus.windows():
            try:
                if window.label != sandbox.APP_TITLE:
                    continue
                for child in window.children():
                    for node in [child, *child.children()]:
                        if node.role in IN_WINDOW_DIALOG_ROLES:
                            found[f"{self.main_window}:{node.path}"] = node
            except sandbox.SandboxError:
                continue  # a window or dialog that closed meanwhile
        return found

    def shown(self):
        """{id: title} of every dialog of the app: its visible windows but the main window (by
        X window id) and the dialogs drawn inside the main window."""
        titles = self._shown_windows()
        for key, node in self.in_window().items():
            try:
                titles[key] = node.label
            except sandbox.SandboxError:
                continue
        return titles

    def _shown_windows(self):
        found = self.box.xdotool("search", "--onlyvisible", "--pid", str(self.app.pid),
                                 check=False).stdout.split()
        titles = {}
        for xid in found:
            if xid == self.main_window:
                continue
            # Not dialogs: GTK's 1x1 helper windows (the client leader), mapped off screen, and
            # one-line tooltips such as the page's "no file selected".
            geometry = window_geometry(self.box, xid, check=False)
            if not geometry or geometry["WIDTH"] <= 1 or geometry["HEIGHT"] < 60:
                continue
            name = self.box.xdotool("getwindowname", xid, check=False)
            if name.returncode == 0:  # otherwise it has just closed
                titles[xid] = name.stdout.rstrip("\n")
        return titles

    def wait(self, title=None, timeout=20):
        """The dialog with this title (any, when None) once it is shown."""
        def probe():
            if not self.app.running():
                raise sandbox.SandboxError(f"{self.app.name} exited ({self.app.proc.returncode})"
                                           f" while a dialog was awaited; stderr:\n"
                                           f"{self.app.stderr()[-3000:]}")
            for xid, name in self.shown().items():
                if title is None or name == title:
                    return xid, name
            return None
        try:
            xid, name = sandbox.wait_until(probe, timeout, f"the dialog {title!r}", interval=0.2)
        except TimeoutError as error:
            raise TimeoutError(f"{error}; shown: {self.shown()}") from None

        inside = self.in_window().get(xid)
        if inside is not None:
            return Dialog(self.box, xid, inside, host=self.main_window)

        def node():
            windows = [w for w in self.bus.windows() if w.label != sandbox.APP_TITLE]
            for window in windows:
                if window.label == name:
                    return window
            # A window without a title of its own (GTK shows the program's name on X): the one
            # that no other shown dialog accounts for.
            others = set(self.shown().values())
            unnamed = [w for w in windows if w.label not in others]
            return unnamed[0] if len(unnamed) == 1 else None
        return Dialog(self.box, xid, sandbox.wait_until(
            node, 15, f"the dialog {name!r} on the accessibility bus", interval=0.3))

    def assert_none_for(self, seconds, what):
        """Watches for the given time that no dialog appears; fails with what did."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            shown = self.shown()
            if shown:
                raise AssertionError(f"{what}: a dialog appeared: {sorted(shown.values())}")
            time.sleep(0.2)

    def wait_gone(self, dialog, timeout=10):
        sandbox.wait_until(lambda: dialog.xid not in self.shown(), timeout,
                           f"the dialog {dialog.title!r} to close")


# --- A case with one app ------------------------------------------------------------------------

def _require_accessibility_tools():
    if not shutil.which("gdbus"):
        raise sandbox.SandboxError("gdbus (libglib2.0-bin) is required")
    if not any(Path(p).exists() for p in ("/usr/libexec/at-spi-bus-launcher",
                                          "/usr/lib/at-spi2-core/at-spi-bus-launcher")):
        raise sandbox.SandboxError("the accessibility bus (package at-spi2-core) is required")


def start_accessible_sandbox(root, routes, artifacts, stop_with, **options):
    """A started sandbox whose apps join its session's accessibility bus, so that their windows
    and dialogs are read the way a screen reader reads them (the sandbox otherwise turns that
    off). stop_with registers the sandbox's end, before it starts."""
    _require_accessibility_tools()
    box = sandbox.Sandbox(root, route_modules=routes, artifacts=artifacts, **options)
    stop_with(box.stop)
    box.start()
    box.env.pop("GTK_A11Y", None)
    box.env.pop("NO_AT_BRIDGE", None)
    return box


LEAVE_QUESTION = "まだ保存が完了していません"


class InteractionCase(unittest.TestCase):
    """A test class with one sandbox and, at a time, one app on the interaction page."""

    app = None

    @classmethod
    def start_sandbox(cls):
        cls.box = start_accessible_sandbox(ROOT[0], [ROUTES], os.environ.get(ARTIFACTS_ENV),
                                           cls.addClassCleanup)

    @classmethod
    def launch(cls):
        mark = len(cls.box.reports())
        cls.app = cls.box.launch(binary(), ["--skip-updates"])
        # The first WebKit start under Xvfb with a software renderer takes a few seconds.
        cls.box.wait_for_report("load", after=mark, timeout=60, app=cls.app)
        cls.window = cls.app.window(timeout=30)
        cls.driver = PageDriver(cls.box, cls.app, cls.window)
        cls.dialogs = AppDialogs(cls.box, cls.app, cls.window)

    def running_app(self):
        """The shared app, launched again if an earlier test ended it."""
        if self.app is None or not self.app.running():
            type(self).launch()
        return self.app

    def current_page(self):
        loads = [r for r in self.box.reports()
                 if r.get("event") == "load" and r.get("host") == sandbox.WORKSPACE_HOST]
        return Page(loads[-1])

    def fresh_page(self, path="/app/kestrino/e2e/interaction"):
        """A new document of the interaction page at path, in the running app."""
        self.running_app()
        current = self.current_page()
        try:
            self.driver.ping(current, timeout=10)
        except TimeoutError:
            # An earlier test left the window without the page (or with a dialog open): start
            # from a new app rather than from whatever that test left.
            self.app.stop()
            type(self).launch()
            current = self.current_page()
        mark = self.driver.mark()
        href = WORKSPACE_ORIGIN + path
        self.driver.command(current, do="navigate", url=href)
        # A page an earlier case left asking to stay is asked about first; this is no case of
        # that question, so the page is left.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if any(r.get("href") == href for r in self.driver.since(mark, "load")):
                break
            if LEAVE_QUESTION in self.dialogs.shown().values():
                try:
                    self.dialogs.wait(LEAVE_QUESTION, timeout=3).press("このまま移動")
                except TimeoutError:
                    pass  # an earlier question, gone while it was looked up
            time.sleep(0.2)
        return Page(self.driver.wait_load(mark, href, timeout=5))

    def main_window_back(self, timeout=15):
        """The main window, once it is on screen again (GTK may give it a new X window)."""
        window = self.app.window(timeout=timeout)
        type(self).window = window
        self.driver.window = window
        self.dialogs.main_window = str(window)
        return window

    def key_in_main_window(self, *keys):
        """Keys typed into the main window, as a person with it in front would."""
        self.box.xdotool("windowraise", self.window)
        self.box.focus(self.window)
        self.box.xdotool("key", "--clearmodifiers", *keys)

    def main_window_visible(self):
        found = self.box.xdotool("search", "--onlyvisible", "--pid", str(self.app.pid),
                                 "--name", f"^{sandbox.APP_TITLE}$", check=False).stdout.split()
        return self.window in found

    def shot(self, dialog, step):
        """A picture of the dialog for whoever reads a failure (and to look at)."""
        return dialog.screenshot(f"{self.id().rsplit('.', 1)[-1]}-{step}")
