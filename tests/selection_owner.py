#!/usr/bin/env python3
"""Prints the X id of the window that owns the selection, or 0x0 when none does.

    selection_owner.py SELECTION    (CLIPBOARD_MANAGER, _NET_SYSTEM_TRAY_S0, ...)"""
import ctypes
import ctypes.util
import sys

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("selection_owner.py: no display")
print(hex(x11.XGetSelectionOwner(display, x11.XInternAtom(display, sys.argv[1].encode(), False))))
