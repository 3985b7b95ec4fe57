#!/usr/bin/env python3
"""What a screen reader is told when the Type list's choice changes by the keys: the text box of
the list, which has the focus, gains the new choice's text and has it selected, the one kind of
change to a box that cannot be edited that Orca speaks ("Insertion is also selected"; a text
that a read-only box gains by itself goes unsaid). Listens to the accessibility bus as Orca does.

    spoken_choice.py KORVELIN    (a display and a session bus; prints what it saw)"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

inserted = []  # (text, selected text, where the selection starts, where the text went, focused)


def on_insert(event):
    try:
        source = event.source
        if source.get_role() != Atspi.Role.TEXT or source.get_process_id() != program.pid:
            return
        selection = Atspi.Text.get_selection(source, 0) if Atspi.Text.get_n_selections(source) > 0 else None
        text = event.any_data
        chosen = Atspi.Text.get_text(source, selection.start_offset, selection.end_offset) if selection else ""
        focused = source.get_state_set().contains(Atspi.StateType.FOCUSED)
        inserted.append((text, chosen, selection.start_offset if selection else -1, event.detail1, focused))
    except GLib.Error:
        pass


def wait_for(predicate, seconds):
    """Runs the bus's events until the predicate holds, at most so long."""
    context = GLib.MainContext.default()
    deadline = GLib.get_monotonic_time() + int(seconds * 1e6)
    while not predicate() and GLib.get_monotonic_time() < deadline:
        context.iteration(False)
        GLib.usleep(10000)
    return predicate()


def korvelin_window():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Korvelin$"], capture_output=True,
                         text=True)
    return out.stdout.split()[-1] if out.stdout.split() else None


listener = Atspi.EventListener.new(on_insert)
listener.register("object:text-changed:insert")
program = subprocess.Popen([sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
failures = 0
try:
    if not wait_for(korvelin_window, 20):
        print("FAILED: no window")
        sys.exit(1)
    window = korvelin_window()
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "--window", window, "alt+t"])
    for key, choice in (("Down", "SHA1"), ("Up", "MD5")):
        del inserted[:]
        subprocess.run(["xdotool", "key", "--window", window, key])
        told = wait_for(lambda: any(t[0] == choice for t in inserted), 10)
        seen = [t for t in inserted if t[0] == choice]
        print("%s: the list's box gained %r, selected %r from %d (inserted at %d), focused: %s"
              % (key, choice, *(seen[-1][1:] if seen else ("", -1, -1, False))))
        if not told or seen[-1][1] != choice or seen[-1][2] != seen[-1][3] or not seen[-1][4]:
            print("FAILED: %s to %s is not told as a selected insertion in the focused box" % (key, choice))
            failures += 1
finally:
    program.terminate()
    program.wait()
print("%d failed" % failures)
sys.exit(1 if failures else 0)
