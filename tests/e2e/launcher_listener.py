#!/usr/bin/python3
"""Records the launcher-entry signals on the session bus, as a dock reads them.

Every com.canonical.Unity.LauncherEntry Update signal, from whoever sends it, is written to the
log as one JSON line: {"sender", "path", "app_uri", "properties"}. Prints "ready" once it listens.

    launcher_listener.py --log FILE

Needs GLib's Python bindings (Debian: python3-gi), as the system's own python3 has them.
"""

import argparse
import json
import time

from gi.repository import Gio, GLib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    log = open(args.log, "a", encoding="utf-8")
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def update(_connection, sender, path, _interface, _signal, parameters):
        app_uri, properties = parameters.unpack()
        log.write(json.dumps({"time": time.time(), "sender": sender, "path": path,
                              "app_uri": app_uri, "properties": properties}) + "\n")
        log.flush()

    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE, update)
    # A round trip: the match rule is on the bus before anyone is told to go on.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "GetId", None, None, Gio.DBusCallFlags.NONE, -1, None)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
