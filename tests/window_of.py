#!/usr/bin/env python3
"""Waits for the mapped top-level window titled Korvelin of the running process PID.

    window_of.py PID [SECONDS]

Prints the window's X id (0x...), "exited" as soon as the process has ended (a zombie that
its parent has not waited for yet counts as ended), or "none" when the time is up (20 s).
It keeps one connection to the X server for the whole wait, so that a slow display is not
asked for a new connection every tenth of a second while the program itself connects."""
import ctypes
import sys
import time

from x11 import atom, lib


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
lib.XDefaultRootWindow.restype = ctypes.c_ulong
lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
lib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
lib.XFree.argtypes = [ctypes.c_void_p]
# A window that goes away while it is looked at is no error of this program's.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
lib.XSetErrorHandler(ignore_errors)


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


def prop(display, window, name, kind):
    actual, fmt, count, after, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(),
                                       ctypes.c_void_p())
    if lib.XGetWindowProperty(display, window, name, 0, 1024, 0, kind, ctypes.byref(actual), ctypes.byref(fmt),
                              ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
        return None
    try:
        if fmt.value == 32:
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        return ctypes.string_at(data, count.value)
    finally:
        lib.XFree(data)


def windows(display, window):
    root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not lib.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return []
    found = [children[i] for i in range(count.value)]
    if children:
        lib.XFree(children)
    return found


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 20)
    display = lib.XOpenDisplay(None)
    if not display:
        print("no display")
        return
    atoms = {name: atom(display, name) for name in ("_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING")}
    cardinal, string = 6, 31
    while time.monotonic() < deadline:
        if ended(pid):
            print("exited")
            return
        pending = [lib.XDefaultRootWindow(display)]
        while pending:
            window = pending.pop()
            pending.extend(windows(display, window))
            name = prop(display, window, atoms["_NET_WM_NAME"], atoms["UTF8_STRING"]) or \
                prop(display, window, 39, string)  # WM_NAME
            if name != b"Korvelin" or prop(display, window, atoms["_NET_WM_PID"], cardinal) != pid:
                continue
            attributes = XWindowAttributes()
            if lib.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and \
                    attributes.map_state == IS_VIEWABLE:
                print(hex(window))
                return
        time.sleep(0.1)
    print("none")


main()
