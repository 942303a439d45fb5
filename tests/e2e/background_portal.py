#!/usr/bin/python3
"""A stand-in for the desktop portal's Background interface on the session bus, as a sandboxed
application meets it: RequestBackground answers with a request object whose Response signal
follows, granting (or, with --refuse, refusing) what was asked.

Every call is written to the log as one JSON line: {"sender", "parent_window", "options"}.
Other portal interfaces are not offered; a caller asking for them gets an error, as from a
portal without them. Prints "ready" once it owns the name.

    background_portal.py --log FILE [--refuse]

Needs GLib's Python bindings (Debian: python3-gi).
"""

import argparse
import json

from gi.repository import GLib

import bus_service

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Background">
    <method name="RequestBackground">
      <arg direction="in" type="s" name="parent_window"/>
      <arg direction="in" type="a{sv}" name="options"/>
      <arg direction="out" type="o" name="handle"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--refuse", action="store_true")
    args = parser.parse_args()
    log = open(args.log, "a", encoding="utf-8")
    state = {}

    def call(connection, sender, _path, _interface, method, parameters, invocation):
        if method != "RequestBackground":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
            return
        parent, options = parameters.unpack()
        log.write(json.dumps({"sender": sender, "parent_window": parent,
                              "options": options}, ensure_ascii=False) + "\n")
        log.flush()
        token = options.get("handle_token", "t")
        handle = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        invocation.return_value(GLib.Variant("(o)", (handle,)))

        def respond():
            if args.refuse:
                answer = (1, {})
            else:
                answer = (0, {"background": GLib.Variant("b", True),
                              "autostart": GLib.Variant("b", bool(options.get("autostart")))})
            connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                                   GLib.Variant("(ua{sv})", answer))
            return GLib.SOURCE_REMOVE
        GLib.timeout_add(200, respond)

    def get_property(_connection, _sender, _path, _interface, name):
        return GLib.Variant("u", 2) if name == "version" else None

    bus_service.serve(BUS_NAME, PATH, INTERFACE, call, get_property,
                      on_connection=lambda connection: state.update(connection=connection))


if __name__ == "__main__":
    main()
