"""Talking to the X server directly, for what the command-line tools are
too slow or too coarse for: keys at exact speeds through XTEST, and asking
a window's owner whether it still answers (_NET_WM_PING)."""

import ctypes
import ctypes.util
import time

_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY = 1 << 17


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _load(name):
    return ctypes.cdll.LoadLibrary(ctypes.util.find_library(name) or f"lib{name}.so.6")


class XClient:
    """One connection to the display in DISPLAY."""

    def __init__(self):
        x = self._x = _load("X11")
        t = self._xtest = _load("Xtst")
        d, xid, ulong, int_ = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int
        for function, argtypes, restype in [
            (x.XOpenDisplay, [ctypes.c_char_p], d),
            (x.XCloseDisplay, [d], int_),
            (x.XDefaultRootWindow, [d], xid),
            (x.XStringToKeysym, [ctypes.c_char_p], ulong),
            (x.XKeysymToKeycode, [d, ulong], ctypes.c_ubyte),
            (x.XInternAtom, [d, ctypes.c_char_p, int_], xid),
            (x.XSelectInput, [d, xid, ctypes.c_long], int_),
            (x.XSendEvent, [d, xid, int_, ctypes.c_long, ctypes.POINTER(_Event)], int_),
            (x.XFlush, [d], int_),
            (x.XSync, [d, int_], int_),
            (x.XPending, [d], int_),
            (x.XNextEvent, [d, ctypes.POINTER(_Event)], int_),
            (t.XTestFakeKeyEvent, [d, ctypes.c_uint, int_, ulong], int_),
        ]:
            function.argtypes = argtypes
            function.restype = restype
        self._display = x.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display")
        self._root = x.XDefaultRootWindow(self._display)
        self._codes = {}
        self._protocols = x.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        self._ping = x.XInternAtom(self._display, b"_NET_WM_PING", 0)
        self._serial = 0
        # Qt sends its answers to pings to the root window for whoever
        # watches its structure.
        x.XSelectInput(self._display, self._root, _STRUCTURE_NOTIFY)

    def close(self):
        self._x.XCloseDisplay(self._display)

    def _code(self, name):
        if name not in self._codes:
            code = self._x.XKeysymToKeycode(self._display, self._x.XStringToKeysym(name.encode()))
            if not code:
                raise ValueError(f"no key for {name}")
            self._codes[name] = code
        return self._codes[name]

    def chord(self, *names):
        """Presses the keys in order and lets them go in reverse, as a
        person holding Shift and pressing Tab would, and sends it at once."""
        codes = [self._code(n) for n in names]
        for code in codes:
            self._xtest.XTestFakeKeyEvent(self._display, code, 1, 0)
        for code in reversed(codes):
            self._xtest.XTestFakeKeyEvent(self._display, code, 0, 0)
        self._x.XFlush(self._display)

    def sync(self):
        """Returns once the server has taken everything sent so far."""
        self._x.XSync(self._display, 0)

    def answers(self, wid, timeout=5.0):
        """Sends the window a _NET_WM_PING, as a window manager does to find
        a program that hangs, and tells whether the answer came in time."""
        self._serial += 1
        stamp = self._serial
        event = _Event()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = wid
        event.xclient.message_type = self._protocols
        event.xclient.format = 32
        event.xclient.data[0] = self._ping
        event.xclient.data[1] = stamp
        event.xclient.data[2] = wid
        self._x.XSendEvent(self._display, wid, 0, 0, ctypes.byref(event))
        self._x.XFlush(self._display)
        deadline = time.monotonic() + timeout
        reply = _Event()
        while time.monotonic() < deadline:
            while self._x.XPending(self._display):
                self._x.XNextEvent(self._display, ctypes.byref(reply))
                message = reply.xclient
                if (reply.type == _CLIENT_MESSAGE and message.message_type == self._protocols
                        and message.data[0] == self._ping and message.data[1] == stamp):
                    return True
            time.sleep(0.005)
        return False

    def caught_up(self, wid, timeout=5.0):
        """Tells whether the program that owns the window has handled every
        event the server queued for it before now, keys included. Qt answers
        a ping as soon as it reads it, and hands the keys it read in the same
        batch on to its windows only afterwards; the answer to a second ping
        comes once it has been back to its event loop, past those keys."""
        return self.answers(wid, timeout) and self.answers(wid, timeout)
