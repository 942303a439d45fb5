#!/usr/bin/python3
"""A recording desktop notification service: org.freedesktop.Notifications on the session bus.

Every Notify and CloseNotification call is written to the log as one JSON line. A test clicks a
notification by calling org.kestrino.E2E.NotificationRecorder.Invoke(id, action) on the same
object: the service then emits ActionInvoked itself, as a desktop shell does when the user
clicks, since an application listens only to the service's own signals.

    notification_service.py --log FILE

Needs GLib's Python bindings (Debian: python3-gi), as the system's own python3 has them.
"""

import argparse
import json
import time

from gi.repository import GLib

import bus_service

BUS_NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s" name="app_name"/>
      <arg direction="in" type="u" name="replaces_id"/>
      <arg direction="in" type="s" name="app_icon"/>
      <arg direction="in" type="s" name="summary"/>
      <arg direction="in" type="s" name="body"/>
      <arg direction="in" type="as" name="actions"/>
      <arg direction="in" type="a{sv}" name="hints"/>
      <arg direction="in" type="i" name="expire_timeout"/>
      <arg direction="out" type="u" name="id"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u" name="id"/></method>
    <method name="GetCapabilities"><arg direction="out" type="as" name="capabilities"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s" name="name"/><arg direction="out" type="s" name="vendor"/>
      <arg direction="out" type="s" name="version"/><arg direction="out" type="s" name="spec"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.kestrino.E2E.NotificationRecorder">
    <method name="Invoke">
      <arg direction="in" type="u" name="id"/><arg direction="in" type="s" name="action"/>
    </method>
  </interface>
</node>
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    log = open(args.log, "a", encoding="utf-8")
    state = {"next": 1, "connection": None}

    def record(entry):
        entry["time"] = time.time()
        log.write(json.dumps(entry, ensure_ascii=False) + "\n")
        log.flush()

    def emit(name, values):
        state["connection"].emit_signal(None, PATH, BUS_NAME, name, values)

    def call(_connection, sender, _path, interface, method, parameters, invocation):
        values = parameters.unpack()
        if method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, timeout = values
            number = replaces or state["next"]
            if not replaces:
                state["next"] += 1
            record({"call": "Notify", "id": number, "sender": sender, "app_name": app_name,
                    "replaces_id": replaces, "app_icon": icon, "summary": summary, "body": body,
                    "actions": actions, "hints": {k: str(v) for k, v in hints.items()},
                    "expire_timeout": timeout})
            invocation.return_value(GLib.Variant("(u)", (number,)))
        elif method == "CloseNotification":
            record({"call": "CloseNotification", "id": values[0], "sender": sender})
            invocation.return_value(None)
            emit("NotificationClosed", GLib.Variant("(uu)", (values[0], 3)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "kestrino-e2e", "1",
                                                            "1.2")))
        elif interface == "org.kestrino.E2E.NotificationRecorder" and method == "Invoke":
            record({"call": "Invoke", "id": values[0], "action": values[1]})
            emit("ActionInvoked", GLib.Variant("(us)", values))
            invocation.return_value(None)

    bus_service.serve(BUS_NAME, PATH, INTERFACE, call,
                      on_connection=lambda connection: state.update(connection=connection))


if __name__ == "__main__":
    main()
