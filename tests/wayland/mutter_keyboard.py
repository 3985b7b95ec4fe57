#!/usr/bin/python3
"""A keyboard for GNOME's compositor run headless, which has none: a remote desktop session
of mutter's own, whose keys reach the focused window as a user's do, through the compositor's
standard keymap. It types the chords that it reads on its standard input, one per line
("alt+p", "Return"), and writes "ok" once the compositor has had each.
   mutter_keyboard.py"""

import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib  # noqa: E402

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
MODIFIERS = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}


def call(bus, path, interface, method, args=None):
    return bus.call_sync(BUS_NAME, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 10000, None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session = call(bus, "/org/gnome/Mutter/RemoteDesktop", BUS_NAME, "CreateSession").unpack()[0]
    interface = BUS_NAME + ".Session"
    call(bus, session, interface, "Start")
    print("ready", flush=True)
    for line in sys.stdin:
        chord = line.strip()
        if not chord:
            continue
        keys = [Gdk.keyval_from_name(MODIFIERS.get(name, name)) for name in chord.split("+")]
        if any(key in (0, Gdk.KEY_VoidSymbol) for key in keys):
            print("unknown key", flush=True)
            continue
        for key in keys:
            call(bus, session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, True)))
        for key in reversed(keys):
            call(bus, session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, False)))
        print("ok", flush=True)
    call(bus, session, interface, "Stop")


if __name__ == "__main__":
    main()
