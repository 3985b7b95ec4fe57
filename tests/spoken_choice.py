#!/usr/bin/env python3
"""What a screen reader is told when the Type list's choice changes by the keys or by the mouse:
the text box of the list, which has the focus, gains the new choice's text and has it selected,
the one kind of change to a box that cannot be edited that Orca speaks ("Insertion is also
selected"; a text that a read-only box gains by itself goes unsaid); chosen from the list's
menu with the mouse, the box then takes the focus back with the choice in it, which Orca speaks
as it speaks every new focus. Listens to the accessibility bus as Orca does.

    spoken_choice.py KORVELIN    (a display and a session bus; prints what it saw)"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

inserted = []  # (text, selected text, where the selection starts, where the text went, focused)
focused = []  # the text of each box of the program that took the focus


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


def on_focus(event):
    try:
        source = event.source
        if event.detail1 == 1 and source.get_role() == Atspi.Role.TEXT and source.get_process_id() == program.pid:
            focused.append(Atspi.Text.get_text(source, 0, -1))
    except GLib.Error:
        pass


def find(accessible, role, name=None, depth=0):
    """The first showing descendant of the role (and name)."""
    try:
        states = accessible.get_state_set()
        if accessible.get_role() == role and name in (None, accessible.get_name()) and \
                states.contains(Atspi.StateType.SHOWING):
            return accessible
        for i in range(accessible.get_child_count() if depth < 30 else 0):
            found = find(accessible.get_child_at_index(i), role, name, depth + 1)
            if found is not None:
                return found
    except GLib.Error:
        pass
    return None


def click(accessible, from_right=None):
    """Clicks the middle of it, or so far from its right end."""
    e = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
    x = e.x + e.width - from_right if from_right else e.x + e.width // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(e.y + e.height // 2), "click", "1"])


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
focus_listener = Atspi.EventListener.new(on_focus)
focus_listener.register("object:state-changed:focused")
program = subprocess.Popen([sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
failures = 0
try:
    if not wait_for(korvelin_window, 20):
        print("FAILED: no window")
        sys.exit(1)
    window = korvelin_window()
    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "--window", window, "alt+t"])
    # The keys go to the list's box once it has the focus.
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    app = next((a for a in apps if a is not None and a.get_process_id() == program.pid), None)
    combo = find(app, Atspi.Role.COMBO_BOX) if app is not None else None
    box = find(combo, Atspi.Role.TEXT) if combo is not None else None
    if box is None or not wait_for(lambda: box.get_state_set().contains(Atspi.StateType.FOCUSED), 10):
        print("FAILED: the list's box did not take the focus")
        sys.exit(1)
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
    # By the mouse: the list's button at its right end, then the other choice in its menu.
    del inserted[:], focused[:]
    if combo is not None:
        click(combo, from_right=12)
        wait_for(lambda: find(app, Atspi.Role.MENU_ITEM, "SHA1") is not None, 10)
        item = find(app, Atspi.Role.MENU_ITEM, "SHA1")
        if item is not None:
            click(item)
    told = wait_for(lambda: "SHA1" in focused and any(t[0] == "SHA1" for t in inserted), 10)
    seen = [t for t in inserted if t[0] == "SHA1"]
    print("the mouse: the list's box gained %r, selected %r, and took the focus back with %r"
          % ("SHA1" if seen else None, seen[-1][1] if seen else None, focused[-1] if focused else None))
    if not told or seen[-1][1] != "SHA1":
        print("FAILED: SHA1 chosen with the mouse is not told")
        failures += 1
finally:
    program.terminate()
    program.wait()
print("%d failed" % failures)
sys.exit(1 if failures else 0)
