#!/usr/bin/python3
"""Another GTK program that copies a text and exits, as a text editor or zenity does: it puts
the text on the clipboard, keeps running for a moment (as a person's hand takes to get to the
close button), and ends its main loop, at which GTK hands the clipboard to the manager.

    gtk_copy.py TEXT [MILLISECONDS]"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

text = sys.argv[1]
hold = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
clipboard.set_text(text, -1)
GLib.timeout_add(hold, Gtk.main_quit)
# When the outermost main loop ends, GTK stores the clipboard with the manager, if any.
Gtk.main()
