"""The app as a screen reader meets it: its windows, dialogs and their controls read through the
session's accessibility bus (at-spi2-core), with gdbus. Their texts and button labels are what a
person sees; a control is pressed through its accessible action, or by a pointer click on the
place the bus gives for it.
"""

import json
import re
import shutil
import time
from pathlib import Path

import sandbox

# What the accessibility bus calls the app: its name, or its id where GTK takes the program's.
APP_NAMES = ("Kestrino", "org.kestrino.Kestrino")


def join_bus(box):
    """Makes the apps box launches from now on join its session's accessibility bus, which the
    sandbox otherwise keeps them off; fails when this machine cannot read the bus."""
    if not shutil.which("gdbus"):
        raise sandbox.SandboxError("gdbus (libglib2.0-bin) is required")
    if not any(Path(p).exists() for p in ("/usr/libexec/at-spi-bus-launcher",
                                          "/usr/lib/at-spi2-core/at-spi-bus-launcher")):
        raise sandbox.SandboxError("the accessibility bus (package at-spi2-core) is required")
    box.env.pop("GTK_A11Y", None)
    box.env.pop("NO_AT_BRIDGE", None)


# GVariant text, as gdbus prints it.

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


# The bus.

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


# The app's windows and dialogs.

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
        geometry = self.box.window_geometry(self.window)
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
            geometry = self.box.window_geometry(xid, check=False)
            if not geometry or geometry["WIDTH"] <= 1 or geometry["HEIGHT"] < 60:
                continue
            name = self.box.xdotool("getwindowname", xid, check=False)
            if name.returncode == 0:  # otherwise it has just closed
                titles[xid] = name.stdout.rstrip("\n")
        return titles

    def wait(self, title=None, timeout=20):
        """The dialog with this title (any, when None) once it is shown."""
        def probe():
            self.app.check_running(f"the dialog {title!r}")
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

    def main_window_node(self, timeout=15):
        """The main window as the bus shows it, for its own views and buttons."""
        def probe():
            found = [w for w in self.bus.windows() if w.label == sandbox.APP_TITLE]
            return found[0] if found else None
        node = sandbox.wait_until(probe, timeout, "the main window on the accessibility bus",
                                  interval=0.3)
        return Dialog(self.box, self.main_window, node)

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
