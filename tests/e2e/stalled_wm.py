#!/usr/bin/python3
"""A window manager that takes the screen over and then does nothing for a
while, as a real one busy starting up on a loaded machine may: it takes the
manager selection (WM_Sn) from the one running, waits for that one to go,
redirects the root window's structure requests and then, for the time
given, handles none of them and announces nothing (no check window). After
that it gives the screen up as soon as another window manager asks for the
selection, as the conventions say; a window manager started with --replace
in the meantime waits for that.

Usage: stalled_wm.py SECONDS. Prints "holding" once it has the screen."""

import ctypes
import ctypes.util
import sys
import time

_SUBSTRUCTURE_REDIRECT = 1 << 20
_STRUCTURE_NOTIFY = 1 << 17
_SELECTION_CLEAR = 29


class _SelectionClear(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("selection", ctypes.c_ulong),
        ("time", ctypes.c_ulong),
    ]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselectionclear", _SelectionClear),
                ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _xlib():
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    d, xid, int_, uint, ulong = (ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                                 ctypes.c_ulong)
    for name, argtypes, restype in [
        ("XOpenDisplay", [ctypes.c_char_p], d),
        ("XDefaultScreen", [d], int_),
        ("XRootWindow", [d, int_], xid),
        ("XCreateSimpleWindow", [d, xid, int_, int_, uint, uint, uint, ulong, ulong], xid),
        ("XInternAtom", [d, ctypes.c_char_p, int_], xid),
        ("XGetSelectionOwner", [d, xid], xid),
        ("XSetSelectionOwner", [d, xid, xid, ulong], int_),
        ("XSelectInput", [d, xid, ctypes.c_long], int_),
        ("XSetErrorHandler", [_ERROR_HANDLER], ctypes.c_void_p),
        ("XSync", [d, int_], int_),
        ("XPending", [d], int_),
        ("XNextEvent", [d, ctypes.POINTER(_Event)], int_),
        ("XDestroyWindow", [d, xid], int_),
        ("XCloseDisplay", [d], int_),
    ]:
        function = getattr(x, name)
        function.argtypes = argtypes
        function.restype = restype
    return x


def main():
    hold = float(sys.argv[1])
    x = _xlib()
    failed = []
    # The redirect is refused (BadAccess) while the old window manager still
    # has it; that is waited out, not fatal.
    handler = _ERROR_HANDLER(lambda display, error: failed.append(1) or 0)
    x.XSetErrorHandler(handler)
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("stalled_wm: cannot open the display")
    screen = x.XDefaultScreen(display)
    root = x.XRootWindow(display, screen)
    selection = x.XInternAtom(display, f"WM_S{screen}".encode(), 0)
    own = x.XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0)
    x.XSetSelectionOwner(display, selection, own, 0)
    if x.XGetSelectionOwner(display, selection) != own:
        sys.exit("stalled_wm: the manager selection was refused")
    deadline = time.monotonic() + 10
    while True:
        failed.clear()
        x.XSelectInput(display, root, _SUBSTRUCTURE_REDIRECT)
        x.XSync(display, 0)
        if not failed:
            break
        if time.monotonic() > deadline:
            sys.exit("stalled_wm: the old window manager kept the screen")
        time.sleep(0.01)
    print("holding", flush=True)
    # Whatever comes meanwhile, map and configure requests included, waits
    # in the queue unread.
    time.sleep(hold)
    event = _Event()
    while True:
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(event))
            if event.type == _SELECTION_CLEAR and event.xselectionclear.selection == selection:
                x.XDestroyWindow(display, own)
                x.XCloseDisplay(display)
                return
        time.sleep(0.01)


if __name__ == "__main__":
    main()
