#!/usr/bin/python3
"""Another program that copied a text: owns the X clipboard with it until stopped, and prints
"ready" once it does. Needs GTK 4's Python bindings (Debian: python3-gi, gir1.2-gtk-4.0), as the
system's own python3 has them.

    clipboard_owner.py TEXT
"""

import sys

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    Gtk.init()
    clipboard = Gdk.Display.get_default().get_clipboard()
    clipboard.set(sys.argv[1])
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
