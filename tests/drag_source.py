#!/usr/bin/python3
# A second X client that offers files for a drag, as a file manager does: a small window at the
# top-left corner of the screen whose button, when dragged, offers the given file URIs as
# text/uri-list. It writes "ready" into READY_FILE once it is on the screen, prints "accepted"
# or "refused" when the drag ends, and quits.
#   drag_source.py READY_FILE URI...
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

ready_file, uris = sys.argv[1], sys.argv[2:]
outcome = {"result": "accepted"}

window = Gtk.Window(title="drag source")
window.set_decorated(False)
window.set_default_size(120, 120)
window.move(0, 0)
button = Gtk.Button(label="files")
window.add(button)
button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                       Gdk.DragAction.COPY)


def on_get(_widget, _context, data, _info, _time):
    data.set_uris(uris)


def on_failed(_widget, _context, _result):
    outcome["result"] = "refused"
    return True  # no animation of the icon flying back


def on_end(_widget, context):
    # What the drop target answered when it finished the drop.
    if not Gdk.drag_drop_succeeded(context):
        outcome["result"] = "refused"
    GLib.timeout_add(50, Gtk.main_quit)


def on_mapped(*_args):
    # Written once the window is shown, so that the pointer can be put on it.
    def write():
        with open(ready_file, "w") as ready:
            ready.write("ready")
        return False
    GLib.timeout_add(100, write)


button.connect("drag-data-get", on_get)
button.connect("drag-failed", on_failed)
button.connect("drag-end", on_end)
window.connect("map-event", on_mapped)
window.show_all()
GLib.timeout_add_seconds(30, Gtk.main_quit)
Gtk.main()
print(outcome["result"], flush=True)
