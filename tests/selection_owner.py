#!/usr/bin/env python3
"""Prints the X id of the window that owns the selection, or 0x0 when none does.

    selection_owner.py SELECTION    (CLIPBOARD_MANAGER, _NET_SYSTEM_TRAY_S0, ...)"""
import ctypes
import sys

from x11 import atom, lib, open_display

lib.XGetSelectionOwner.restype = ctypes.c_ulong
lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = open_display("selection_owner.py")
print(hex(lib.XGetSelectionOwner(display, atom(display, sys.argv[1]))))
