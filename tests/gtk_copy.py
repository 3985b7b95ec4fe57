#!/usr/bin/python3
"""Another GTK program that copies a text and exits, as a text editor or zenity does: it puts
the text on the clipboard, keeps running for a moment (as a person's hand takes to get to the
close button), hands the clipboard to the manager as GTK does at the end of its main loop, and
exits.

A GTK program that exits leaves unanswered a request for the clipboard that reached it as it
ended, and a manager that polls (Parcellite) then waits 30 s for the answer and keeps nothing
meanwhile: about one exit in ten with the machine kept busy. This program therefore gives the
clipboard up itself and answers every request that came before, so that what a check sees of
the manager after it is never this program's doing.

    gtk_copy.py TEXT [MILLISECONDS]"""
import ctypes
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

from x11 import atom, lib, open_display  # noqa: E402

lib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

text = sys.argv[1]
hold = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
clipboard.set_text(text, -1)


def end():
    display = Gdk.Display.get_default()
    # What GTK does once the main loop has ended: a manager that saves copies takes the text.
    clipboard.store()
    owner = Gdk.selection_owner_get(Gdk.SELECTION_CLIPBOARD)
    # The time the clipboard was taken with, which GTK answers at once within the process. A
    # manager that saved the text takes the clipboard over with it once the owner has gone:
    # given up with a later time, the server would refuse the manager.
    stamp = clipboard.wait_for_contents(Gdk.Atom.intern("TIMESTAMP", False))
    taken = stamp.get_data() if stamp is not None else b""
    if owner is not None and len(taken) >= 4:
        taken_at = int.from_bytes(taken[: ctypes.sizeof(ctypes.c_ulong)], sys.byteorder)
        # Given up on a connection of its own, behind GTK's back, so that GTK still answers
        # what is queued.
        xdisplay = open_display("gtk_copy.py")
        lib.XSetSelectionOwner(xdisplay, atom(xdisplay, "CLIPBOARD"), 0, taken_at)
        lib.XSync(xdisplay, False)
        # Every request that reached the server before is queued on GTK's connection once a
        # round trip on it has returned.
        display.sync()
        while Gtk.events_pending():
            Gtk.main_iteration_do(False)
        display.sync()
    # Ends at once: GTK would store again at its exit.
    os._exit(0)


GLib.timeout_add(hold, end)
Gtk.main()
