"""Helpers for driving the program from outside, as a user and a window
manager would: it runs as a separate process, its windows are found and
measured through the X server, and keys are sent with XTEST.

Everything here asks the standard X tools (xdotool, xprop, xwininfo, wmctrl)
and parses their output, except reading the clipboard, which none of them
does and which is therefore done through libX11 with ctypes.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import wm_rules

# Upper bound for every wait; the short step keeps polling responsive.
TIMEOUT = 10.0
STEP = 0.05

# What the window manager is told about the program's windows.
MAIN_MENU = "Перевод абитуриентов в студенты 1-го курса"
GROUP_LISTS = "Сформировать списки студенческих групп"
GROUP_HEADS = "Назначение старост групп"
NOTICE = " "
WM_CLASS = ("enrolment", "enrolment")

# Outer bounds (frame and caption bar included) as left, top, width, height.
MAIN_MENU_BOUNDS = (367, 311, 400, 211)
GROUP_LISTS_BOUNDS = (318, 226, 390, 291)
GROUP_HEADS_BOUNDS = (253, 191, 310, 290)

# In the C locale the tools escape non-ASCII bytes as octal, which gives one
# stable output format to parse whatever locale the caller runs in.
_TOOL_ENV = dict(os.environ, LC_ALL="C")


def tool(*args, check=True):
    """Runs an X tool and returns its standard output as text."""
    result = subprocess.run(
        [str(a) for a in args],
        env=_TOOL_ENV,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        text=True,
        encoding="latin-1",
        check=False,
    )
    if check and result.returncode != 0:
        command = " ".join(map(str, args))
        raise RuntimeError(f"{command} failed with status {result.returncode}: "
                           f"{result.stderr.strip()}")
    return result.stdout


# --- waiting ---------------------------------------------------------------


def wait_until(condition, timeout=TIMEOUT, step=STEP):
    """Polls condition until it returns something true or the time is up,
    and returns its last result either way, so that callers assert on the
    state reached rather than on how long it took."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def wait_for(measure, expected, timeout=TIMEOUT, step=STEP):
    """Polls measure until it returns expected or the time is up, and
    returns the last value measured, for the caller to compare and show."""
    last = []

    def matches():
        last[:] = [measure()]
        return last[0] == expected

    wait_until(matches, timeout, step)
    return last[0]


# --- window properties -----------------------------------------------------


def hexid(wid):
    return f"0x{wid:x}"


def _unescape(text):
    """Turns the contents of a string xprop quoted C-style back into text."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            octal = re.match(r"[0-7]{1,3}", text[i + 1:])
            if octal:
                out.append(int(octal.group(0), 8))
                i += 1 + len(octal.group(0))
                continue
            escaped = text[i + 1]
            out.extend({"n": b"\n", "t": b"\t"}.get(escaped, escaped.encode("latin-1")))
            i += 2
            continue
        out.extend(text[i].encode("latin-1"))
        i += 1
    return out.decode("utf-8", errors="replace")


def _prop(wid, name):
    """A window property as xprop prints it, or None when the property or
    the window does not exist."""
    out = tool("xprop", "-id", wid, name, check=False)
    if not out or "not found" in out or "no such atom" in out:
        return None
    return out


def _numbers_after_equals(out):
    return [int(n) for n in re.findall(r"\d+", out.split("=", 1)[1])] if "=" in out else []


def windows_of(pid):
    """All top-level windows the process has announced through _NET_WM_PID,
    mapped or not. xdotool walks the window tree while the window manager
    may be reparenting a window, and then lists it twice: once is kept."""
    out = tool("xdotool", "search", "--pid", pid, check=False)
    return list(dict.fromkeys(int(line) for line in out.split()))


def managed_windows():
    """The windows the window manager manages, by its _NET_CLIENT_LIST."""
    out = tool("xprop", "-root", "_NET_CLIENT_LIST", check=False)
    return {int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)}


def is_viewable(wid):
    return "Map State: IsViewable" in tool("xwininfo", "-id", wid, check=False)


def caption(wid):
    """The window's _NET_WM_NAME, or None if it has none."""
    match = re.search(r'= "(.*)"\s*$', _prop(wid, "_NET_WM_NAME") or "", re.S)
    return _unescape(match.group(1)) if match else None


def icon_name(wid):
    """The window's _NET_WM_ICON_NAME, what window lists show for it while
    it is minimised; None if it has none. xprop prints an empty one as
    nothing after the equals sign."""
    out = _prop(wid, "_NET_WM_ICON_NAME")
    if out is None:
        return None
    match = re.search(r'= "(.*)"\s*$', out, re.S)
    return _unescape(match.group(1)) if match else ""


def captions(wids):
    return [caption(w) for w in wids]


def find_window(pid, title, viewable=None):
    """The process's window with exactly this caption, or None; viewable
    narrows the search to mapped (True) or unmapped (False) windows."""
    for wid in windows_of(pid):
        if caption(wid) == title and (viewable is None or is_viewable(wid) == viewable):
            return wid
    return None


def wm_class(wid):
    out = _prop(wid, "WM_CLASS") or ""
    return tuple(_unescape(s) for s in re.findall(r'"((?:[^"\\]|\\.)*)"', out))


def icon_sizes(wid):
    """Sizes of the images in _NET_WM_ICON that have at least one pixel
    that is not fully transparent; an empty list means no usable icon."""
    if _prop(wid, "_NET_WM_ICON") is None:
        return []
    values = _numbers_after_equals(
        tool("xprop", "-id", wid, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"))
    sizes = []
    i = 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        pixels = values[i + 2:i + 2 + w * h]
        if w == 0 or h == 0 or len(pixels) < w * h:
            break
        if any(p >> 24 for p in pixels):
            sizes.append((w, h))
        i += 2 + w * h
    return sizes


def wm_state(wid):
    """'Normal', 'Iconic' or 'Withdrawn' from the ICCCM WM_STATE, which
    only the window manager writes; None while it has not taken the window
    over."""
    match = re.search(r"window state:\s*(\w+)", _prop(wid, "WM_STATE") or "")
    return match.group(1) if match else None


def net_wm_state(wid):
    return set(re.findall(r"_NET_WM_STATE_\w+", _prop(wid, "_NET_WM_STATE") or ""))


MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
HIDDEN = "_NET_WM_STATE_HIDDEN"


def minimised(wid):
    """True once the window manager has the window minimised."""
    # The program itself may write _NET_WM_STATE before, or even while, the
    # window manager handles the window, so that atom alone proves nothing:
    # the window must also be managed (WM_STATE is only written by the
    # window manager) and off screen. Where the window manager keeps
    # minimised windows mapped, its WM_STATE alone tells.
    state = wm_state(wid)
    if is_viewable(wid):
        return wm_rules.applies(wm_rules.MINIMISED_STAY_MAPPED) and state == "Iconic"
    return state == "Iconic" or (state is not None and HIDDEN in net_wm_state(wid))


def transient_for(wid):
    match = re.search(r"window id # (0x[0-9a-f]+)", _prop(wid, "WM_TRANSIENT_FOR") or "")
    return int(match.group(1), 16) if match else None


# --- geometry --------------------------------------------------------------


def frame_extents(wid):
    """(left, right, top, bottom) of the frame the window manager put round
    the window, or None while it has not."""
    numbers = _numbers_after_equals(_prop(wid, "_NET_FRAME_EXTENTS") or "")
    return tuple(numbers) if len(numbers) == 4 else None


def client_geometry(wid):
    """(x, y, width, height) of the window itself in root coordinates."""
    out = tool("xwininfo", "-id", wid, check=False)
    values = []
    for label in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(rf"^\s*{label}:\s+(-?\d+)", out, re.M)
        if not match:
            return None
        values.append(int(match.group(1)))
    return tuple(values)


def _tree(wid):
    """(root, parent) of a window, or None when it does not exist."""
    out = tool("xwininfo", "-children", "-id", wid, check=False)
    root = re.search(r"Root window id: (0x[0-9a-f]+)", out)
    parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
    return (int(root.group(1), 16), int(parent.group(1), 16)) if root and parent else None


def frame_window(wid):
    """The window that the window manager has put the window into, the one
    right below the root; None when the window sits on the root itself."""
    tree = _tree(wid)
    if tree is None or tree[1] == tree[0]:
        return None
    frame = tree[1]
    while True:
        tree = _tree(frame)
        if tree is None:
            return None
        if tree[1] == tree[0]:
            return frame
        frame = tree[1]


def _border_width(wid):
    match = re.search(r"^\s*Border width:\s+(\d+)", tool("xwininfo", "-id", wid, check=False),
                      re.M)
    return int(match.group(1)) if match else 0


def outer_geometry(wid):
    """(x, y, width, height) of the window with its frame and caption bar,
    which is how the program states the bounds of its windows: the frame
    extents that a window manager following the conventions publishes, the
    frame window's geometry under one that does not, and the window alone
    where nothing frames it (no window manager). None while the window is
    not on screen or not framed yet."""
    if not is_viewable(wid):
        return None
    client = client_geometry(wid)
    frame = frame_window(wid)
    if client is None:
        return None
    if frame is None:
        return client
    extents = frame_extents(wid)
    if extents is not None:
        x, y, w, h = client
        left, right, top, bottom = extents
        return x - left, y - top, w + left + right, h + top + bottom
    outer = client_geometry(frame)
    if outer is None:
        return None
    # xwininfo places a window by the outer corner of its border, and sizes
    # it without the border.
    border = _border_width(frame)
    x, y, w, h = outer
    return x, y, w + 2 * border, h + 2 * border


def screen_size():
    match = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", tool("xdpyinfo"))
    return int(match.group(1)), int(match.group(2))


def work_area():
    """The first desktop's work area as (x, y, width, height). A window
    manager that publishes none (kwin_x11) leaves the whole screen to the
    windows."""
    numbers = _numbers_after_equals(tool("xprop", "-root", "_NET_WORKAREA", check=False))
    if len(numbers) >= 4:
        return tuple(numbers[:4])
    return (0, 0) + screen_size()


# --- focus -----------------------------------------------------------------


def active_window():
    """The window the window manager reports as active, or None."""
    out = tool("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    match = re.search(r"window id # (0x[0-9a-f]+)", out)
    return (int(match.group(1), 16) if match else 0) or None


def input_focus():
    out = tool("xdotool", "getwindowfocus", check=False).strip()
    return int(out) if out.isdigit() else None


def is_active(wid):
    """True once the window manager calls the window active and the X input
    focus really is on it, so that keys sent now reach it."""
    return active_window() == wid and input_focus() == wid


def focus_state(wid):
    """A description of where the focus is, for failure messages."""
    return f"active window {active_window()}, input focus {input_focus()}, expected {wid}"


# --- input and window manager requests -------------------------------------


def key(*names):
    """Presses keys in the window that has the input focus."""
    tool("xdotool", "key", *names)


def type_text(text):
    tool("xdotool", "type", "--delay", "20", text)


def request_close(wid):
    """The window manager's close request (_NET_CLOSE_WINDOW), what its
    close button sends."""
    tool("wmctrl", "-i", "-c", hexid(wid))


def activate(wid):
    """Asks the window manager to activate the window (_NET_ACTIVE_WINDOW),
    which also restores it if it is minimised."""
    tool("wmctrl", "-i", "-a", hexid(wid))


def move_frame(wid, x, y):
    """Moves the window's frame to x, y, as a user dragging it would. The
    gravity is given as north-west on purpose: the default would take the
    window's own, static, gravity and place the window inside the frame
    there instead."""
    tool("wmctrl", "-i", "-r", hexid(wid), "-e", f"1,{x},{y},-1,-1")


def unmaximize(wid):
    tool("wmctrl", "-i", "-r", hexid(wid), "-b", "remove,maximized_vert,maximized_horz")


def maximize(wid):
    tool("wmctrl", "-i", "-r", hexid(wid), "-b", "add,maximized_vert,maximized_horz")


# --- the window manager ----------------------------------------------------


def window_manager_runs():
    """True while some client redirects the root window's structure
    requests, which is what makes it the window manager."""
    return "SubstructureRedirect" in tool("xwininfo", "-root", "-events", check=False)


class WindowManagers:
    """Replaces the desktop's window manager with others during a test:
    ends the running one as a crash would, by having the server drop its
    connection, and starts the next one. Use it in a with statement, so that
    the window managers it starts end with the test."""

    def __init__(self):
        self._home = tempfile.TemporaryDirectory(prefix="enrolment-e2e-wm-")
        self._started = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        self._home.cleanup()
        return False

    def kill(self):
        """Ends the running window manager; returns once none runs."""
        if self._started is not None and self._started.poll() is None:
            self._started.kill()
            self._started.wait()
        else:
            match = re.search(r"window id # (0x[0-9a-f]+)",
                              tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))
            if match:
                tool("xkill", "-id", match.group(1), check=False)
        self._started = None
        return wait_until(lambda: not window_manager_runs())

    def start(self, *command):
        """Starts a window manager with a private home for its settings;
        returns once it has taken the screen over."""
        self.kill()
        if command[0] == "fluxbox":
            # Its style's wallpaper is set by a helper that needs an image
            # tool; without one the helper puts up a message window of its
            # own a moment after start, which takes the focus from whatever
            # window has it then. The overlay keeps the helper from running,
            # as in the sessions of xsession.sh.
            os.makedirs(os.path.join(self._home.name, ".fluxbox"), exist_ok=True)
            with open(os.path.join(self._home.name, ".fluxbox", "overlay"), "w") as overlay:
                overlay.write("background: unset\n")
        env = dict(os.environ, HOME=self._home.name)
        self._started = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return wait_until(window_manager_runs)


# --- the clipboard ---------------------------------------------------------


class _XSelectionEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("requestor", ctypes.c_ulong),
        ("selection", ctypes.c_ulong),
        ("target", ctypes.c_ulong),
        ("property", ctypes.c_ulong),
        ("time", ctypes.c_ulong),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [
        ("type", ctypes.c_int),
        ("xselection", _XSelectionEvent),
        ("pad", ctypes.c_long * 24),
    ]


def _xlib():
    lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    display, xid, pointer = ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER
    ulong, uint, int_ = ctypes.c_ulong, ctypes.c_uint, ctypes.c_int
    signatures = {
        "XOpenDisplay": ([ctypes.c_char_p], display),
        "XCloseDisplay": ([display], int_),
        "XDefaultRootWindow": ([display], xid),
        "XCreateSimpleWindow": ([display, xid, int_, int_, uint, uint, uint, ulong, ulong], xid),
        "XInternAtom": ([display, ctypes.c_char_p, int_], xid),
        "XConvertSelection": ([display, xid, xid, xid, xid, ulong], int_),
        "XFlush": ([display], int_),
        "XPending": ([display], int_),
        "XNextEvent": ([display, pointer(_XEvent)], int_),
        "XGetWindowProperty": ([display, xid, xid, ctypes.c_long, ctypes.c_long, int_, xid,
                                pointer(xid), pointer(int_), pointer(ulong), pointer(ulong),
                                pointer(ctypes.c_void_p)], int_),
        "XFree": ([ctypes.c_void_p], int_),
    }
    for name, (argtypes, restype) in signatures.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = restype
    return lib


def read_clipboard(timeout=2.0):
    """The CLIPBOARD selection as text, asked from its owner the way any
    program pasting it would; None when nobody owns it or the owner does
    not answer."""
    selection_notify = 31
    x = _xlib()
    display = x.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display to read the clipboard")
    try:
        root = x.XDefaultRootWindow(display)
        window = x.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
        clipboard = x.XInternAtom(display, b"CLIPBOARD", 0)
        utf8 = x.XInternAtom(display, b"UTF8_STRING", 0)
        landing = x.XInternAtom(display, b"E2E_PASTED", 0)
        x.XConvertSelection(display, clipboard, utf8, landing, window, 0)
        x.XFlush(display)
        event = _XEvent()
        answered = False
        deadline = time.monotonic() + timeout
        while not answered and time.monotonic() < deadline:
            while not answered and x.XPending(display):
                x.XNextEvent(display, ctypes.byref(event))
                answered = event.type == selection_notify
            if not answered:
                time.sleep(0.01)
        # A property of None in the answer means the owner refused.
        if not answered or event.xselection.property == 0:
            return None
        kind, size, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_void_p()
        count, left = ctypes.c_ulong(), ctypes.c_ulong()
        status = x.XGetWindowProperty(display, window, landing, 0, 1 << 20, 1, 0,
                                      ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                      ctypes.byref(left), ctypes.byref(data))
        if status != 0 or not data:
            return None
        try:
            if size.value != 8:
                return None
            return ctypes.string_at(data, count.value).decode("utf-8", errors="replace")
        finally:
            x.XFree(data)
    finally:
        x.XCloseDisplay(display)


# --- the program -----------------------------------------------------------


class Program:
    """One run of the program under test. Use it in a with statement, so
    that it never outlives the walk that started it."""

    def __init__(self, binary, *args, env=None):
        # A private runtime directory keeps Qt from warning that there is
        # none; it goes away with the run.
        self._runtime = tempfile.TemporaryDirectory(prefix="enrolment-e2e-")
        os.chmod(self._runtime.name, 0o700)
        env = dict(os.environ, **(env or {}), XDG_RUNTIME_DIR=self._runtime.name)
        self.process = subprocess.Popen([binary, *args], env=env, stdin=subprocess.DEVNULL)
        self.pid = self.process.pid
        # Every window of the program listed so far, in the order first seen.
        self._listed = {}

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def wait_exit(self, timeout=TIMEOUT):
        """The exit status once the process has ended, or None if it still
        runs when the time is up. -N means it was killed by signal N."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)

    def stop(self):
        if self.process.poll() is None:
            windows = windows_of(self.pid)
            self.process.kill()
            self.process.wait()
            # mutter takes some tenths of a second to let go of the windows of
            # a client that has gone, and a window mapped maximised in that
            # time is left in its normal state, a bare Qt window's as well:
            # the next walk must not meet what is left of this one.
            if window_manager_runs():
                wait_until(lambda: not set(windows) & managed_windows())
        self._runtime.cleanup()

    def window(self, title, viewable=True, timeout=TIMEOUT):
        """Waits for the program's window with this caption; None if it
        does not turn up."""
        return wait_until(lambda: find_window(self.pid, title, viewable), timeout)

    def viewable(self):
        """The program's windows on screen. The listing walks the window
        tree, and while a window manager frames or lets go of a window it
        now and then leaves out another one that is on screen (under
        fluxbox in nearly every walk), so each window once listed is
        looked at again by its id."""
        self._listed.update(dict.fromkeys(windows_of(self.pid)))
        return [w for w in self._listed if is_viewable(w)]


# --- reporting -------------------------------------------------------------


class Stop(Exception):
    """Ends a walk after a failed check that the rest of it depends on."""


class Report:
    """Prints one line per check and the totals, and turns them into the
    exit status."""

    def __init__(self, title):
        self.title = title
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"PASS: {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL: {name}" + (f" ({detail})" if detail else ""), flush=True)
        return bool(ok)

    def require(self, name, ok, detail=""):
        """Like check, but ends the walk on failure, since the steps after
        it would only fail for the same reason."""
        if not self.check(name, ok, detail):
            raise Stop()

    def equal(self, name, actual, expected):
        return self.check(name, actual == expected, f"got {actual!r}, expected {expected!r}")

    def run(self, walks):
        for walk in walks:
            title = walk.__doc__.strip().splitlines()[0]
            print(f"--- {title}", flush=True)
            try:
                walk(self)
            except Stop:
                pass
            except Exception:  # a walk that breaks down must count as failed
                self.check(f"{title}: the walk ran to its end", False,
                           traceback.format_exc().strip())
        print(f"{self.title}: {self.passed} passed, {self.failed} failed", flush=True)
        return 0 if self.failed == 0 and self.passed > 0 else 1


def main(title, walks):
    """The command line shared by the test files. Each walk is called with
    the report and the program's path."""
    parser = argparse.ArgumentParser(description=f"{title}: checks on a live X desktop")
    parser.add_argument("--binary", required=True, help="the program to test")
    options = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("DISPLAY is not set; run this inside xsession.sh", file=sys.stderr)
        return 2
    binary = os.path.abspath(options.binary)

    def bind(walk):
        def bound(report):
            walk(report, binary)

        bound.__doc__ = walk.__doc__
        return bound

    return Report(title).run([bind(w) for w in walks])


# --- steps shared by the walks ---------------------------------------------


def expect_sole_window(report, program, title, bounds, step):
    """Waits until the window with this caption is the only one of the
    program on screen, then checks that it is at its bounds and active.
    The bounds may be a function that gives them for the window, where they
    depend on its frame. Returns its id; ends the walk if it never shows up
    alone or never gets the focus, as every later key would go astray."""

    def alone():
        on_screen = program.viewable()
        return on_screen if captions(on_screen) == [title] else None

    shown = wait_until(alone)
    report.require(f"{step}: '{title}' is the only window on screen", shown,
                   f"on screen: {captions(program.viewable())}")
    wid = shown[0]
    if callable(bounds):
        bounds = bounds(wid)
    report.equal(f"{step}: outer bounds", wait_for(lambda: outer_geometry(wid), bounds), bounds)
    report.require(f"{step}: it is the active window with the input focus",
                   wait_until(lambda: is_active(wid)), focus_state(wid))
    return wid
