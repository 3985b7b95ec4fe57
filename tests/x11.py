"""libX11 for the test programs that speak to the X server on a connection of their own: the
library with the calls that they all make; each declares the rest of what it calls."""
import ctypes
import ctypes.util
import sys

lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
lib.XOpenDisplay.restype = ctypes.c_void_p
lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
lib.XInternAtom.restype = ctypes.c_ulong
lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


def open_display(program):
    """The display of $DISPLAY, or the program's end with why."""
    display = lib.XOpenDisplay(None)
    if not display:
        sys.exit(f"{program}: no display")
    return display


def atom(display, name):
    return lib.XInternAtom(display, name.encode(), False)
