#!/usr/bin/env python3
"""Asks a top-level window to close, as a window manager does when its close button is
clicked: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind, sent to the window.

    close_window.py WINDOW_ID"""
import ctypes
import sys

from x11 import atom, lib, open_display


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
CURRENT_TIME = 0
lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
lib.XFlush.argtypes = [ctypes.c_void_p]
lib.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = open_display("close_window.py")
window = int(sys.argv[1], 0)
event = XEvent()
event.xclient.type = CLIENT_MESSAGE
event.xclient.window = window
event.xclient.message_type = atom(display, "WM_PROTOCOLS")
event.xclient.format = 32
event.xclient.data[0] = atom(display, "WM_DELETE_WINDOW")
event.xclient.data[1] = CURRENT_TIME
lib.XSendEvent(display, window, False, 0, ctypes.byref(event))
lib.XFlush(display)
lib.XCloseDisplay(display)
