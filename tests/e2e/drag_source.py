#!/usr/bin/python3
"""Another program the user drags files from, or copies a picture in, as a file manager or a
screenshot tool would: a small GTK 4 window titled "drag-source".

    drag_source.py --drag FILE...      its label drags these files (a file list, as GTK offers it)
    drag_source.py --drag-link URL     its label drags a link, as a browser does (text/uri-list)
    drag_source.py --copy-image PNG    puts the picture on the clipboard (image data alone)

Prints "ready" once its window is shown (and the clipboard holds the picture).
Needs GTK 4's Python bindings (Debian: python3-gi, gir1.2-gtk-4.0).
"""

import argparse
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GLib, GObject, Gtk  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--drag", nargs="+")
    parser.add_argument("--drag-link")
    parser.add_argument("--copy-image")
    args = parser.parse_args()
    app = Gtk.Application(application_id="org.kestrino.E2E.DragSource",
                          flags=Gio.ApplicationFlags.NON_UNIQUE)

    def activate(application):
        window = Gtk.Window(application=application, title="drag-source")
        window.set_default_size(200, 200)
        label = Gtk.Label(label="drag me")
        window.set_child(label)
        if args.drag_link:
            source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
            link = GLib.Bytes.new((args.drag_link + "\r\n").encode())
            source.connect("prepare", lambda *_: Gdk.ContentProvider.new_union([
                Gdk.ContentProvider.new_for_bytes("text/uri-list", link),
                Gdk.ContentProvider.new_for_value(args.drag_link)]))
            label.add_controller(source)
        if args.drag:
            source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
            files = [Gio.File.new_for_path(path) for path in args.drag]

            def prepare(_source, _x, _y):
                listed = Gdk.FileList.new_from_list(files)
                return Gdk.ContentProvider.new_for_value(GObject.Value(Gdk.FileList, listed))
            source.connect("prepare", prepare)
            label.add_controller(source)
        window.present()
        if args.copy_image:
            picture = Gdk.Texture.new_from_filename(args.copy_image)

            def copy():
                # As a GdkTexture: GTK has no serializer for the concrete texture class.
                window.get_clipboard().set_content(
                    Gdk.ContentProvider.new_for_value(GObject.Value(Gdk.Texture, picture)))
                print("ready", flush=True)
                return GLib.SOURCE_REMOVE
            GLib.timeout_add(300, copy)
        else:
            GLib.timeout_add(300, lambda: print("ready", flush=True) or GLib.SOURCE_REMOVE)

    app.connect("activate", activate)
    app.run([sys.argv[0]])


if __name__ == "__main__":
    main()
