"""The session-bus side of the tests' stand-in desktop services: owns a name, serves one object
with the interfaces given, prints "ready" once the name is owned, and runs until SIGTERM or until
the name is lost."""

import sys

from gi.repository import Gio, GLib


def serve(bus_name, path, interface_xml, call, get_property=None, on_connection=None):
    info = Gio.DBusNodeInfo.new_for_xml(interface_xml)
    loop = GLib.MainLoop()

    def acquired_bus(connection, _name):
        if on_connection:
            on_connection(connection)
        for interface in info.interfaces:
            connection.register_object(path, interface, call, get_property, None)

    def acquired_name(_connection, _name):
        print("ready", flush=True)

    def lost(_connection, _name):
        print("lost the name", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, bus_name, Gio.BusNameOwnerFlags.NONE, acquired_bus,
                     acquired_name, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
