#!/usr/bin/python3
"""Shows the running window manager's own rules (wm_rules.py) with
reference programs, xterm and a bare Qt window, which know nothing of the
program: each rule must hold where the table lists it and must not hold
where it does not, so that the program's tests never expect a rule that
is not there or miss one that is."""

import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wm_rules  # noqa: E402
from desktop import (  # noqa: E402
    MAXIMIZED,
    Program,
    Report,
    client_geometry,
    frame_extents,
    is_viewable,
    minimised,
    move_frame,
    net_wm_state,
    outer_geometry,
    tool,
    unmaximize,
    wait_for,
    wait_until,
    windows_of,
    wm_state,
    work_area,
)

# Where the bare Qt window asks to be, inside its frame.
REFERENCE_BOUNDS = (367, 311, 400, 211)
# Lower than KWin's caption bar at 96 dpi (37 pixels), and not lower than
# fluxbox lets any window be (22 pixels).
LOW_HEIGHT = 30


def xterm(*options):
    # An outline font keeps xterm from warning about missing bitmap fonts.
    return Program("xterm", "-fa", "DejaVu Sans Mono", "-fs", "10", "-T", "reference xterm",
                   *options)


# The rules shown are those for X windows: on a Wayland desktop with Qt's
# Wayland platform installed, a bare Qt window would otherwise not be one.
# The program itself takes X where a display answers, as the reference does.
ON_X = {"QT_QPA_PLATFORM": "xcb"}


def bare_qt_window(reference, show):
    return Program(reference, "reference Qt window", *map(str, REFERENCE_BOUNDS), show, env=ON_X)


def managed_window(report, program, what):
    """The reference's window once the window manager has taken it over.
    Each reference has a single top-level window; xterm names it only in
    WM_NAME, so it is found by its process."""
    found = wait_until(lambda: windows_of(program.pid))
    report.require(f"{what}: its window exists", len(found) == 1, f"windows: {found}")
    wid = found[0]
    report.require(f"{what}: the window manager manages it",
                   wait_until(lambda: wm_state(wid) is not None))
    return wid


def state_of(wid):
    return (f"WM_STATE {wm_state(wid)}, _NET_WM_STATE {sorted(net_wm_state(wid))}, "
            f"viewable {is_viewable(wid)}")


def iconic_start(report, reference):
    """A start in the iconic state: xterm -iconic and a minimised Qt window"""
    ignored = wm_rules.applies(wm_rules.ICONIC_HINT_IGNORED)
    with xterm("-iconic") as program:
        wid = managed_window(report, program, "xterm -iconic")
        if ignored:
            report.check(f"xterm -iconic is shown normally ({wm_rules.ICONIC_HINT_IGNORED})",
                         wait_until(lambda: is_viewable(wid) and wm_state(wid) == "Normal"),
                         state_of(wid))
        else:
            report.check("xterm -iconic starts minimised", wait_until(lambda: minimised(wid)),
                         state_of(wid))
    # Whatever the rule, a program can start minimised: the program under
    # test must get what this window gets.
    with bare_qt_window(reference, "iconic") as program:
        wid = managed_window(report, program, "minimised Qt window")
        report.check("a Qt window shown minimised starts minimised",
                     wait_until(lambda: minimised(wid)), state_of(wid))


def minimising(report, reference):
    """Minimising a window that is on screen"""
    del reference
    with xterm() as program:
        wid = managed_window(report, program, "xterm")
        report.require("xterm is on screen", wait_until(lambda: is_viewable(wid)))
        tool("xdotool", "windowminimize", wid)
        report.require("minimised, it is Iconic", wait_until(lambda: wm_state(wid) == "Iconic"),
                       state_of(wid))
        stays = wm_rules.applies(wm_rules.MINIMISED_STAY_MAPPED)
        name = ("it stays mapped" if stays else "it is unmapped") + " while minimised"
        # Give a window manager that unmaps late the time to do so.
        report.equal(name, wait_for(lambda: is_viewable(wid), stays), stays)


def maximised_start(report, reference):
    """A bare Qt window started maximised, then un-maximised"""
    with bare_qt_window(reference, "maximized") as program:
        wid = managed_window(report, program, "maximised Qt window")
        report.require("it is maximised",
                       wait_for(lambda: net_wm_state(wid) & MAXIMIZED, MAXIMIZED) == MAXIMIZED,
                       state_of(wid))
        expected = wm_rules.maximised_outer(work_area(), frame_extents(wid) or (0, 0, 0, 0))
        beyond = wm_rules.applies(wm_rules.MAXIMISED_BORDERS_BEYOND)
        report.equal("its borders lie beyond the work area" if beyond else
                     "its frame fills the work area",
                     wait_for(lambda: outer_geometry(wid), expected), expected)
        maximised_size = client_geometry(wid)[2:]

        unmaximize(wid)
        report.require("un-maximised, no maximised state is left",
                       wait_for(lambda: net_wm_state(wid) & MAXIMIZED, set()) == set(),
                       state_of(wid))
        if wm_rules.applies(wm_rules.NO_SIZE_BEFORE_MAXIMISED_START):
            name, size = "it stays as large as maximised", maximised_size
        else:
            name, size = "it gets the size it asked for", REFERENCE_BOUNDS[2:]
        report.equal(f"un-maximised: {name}", wait_for(lambda: client_geometry(wid)[2:], size),
                     size)


def moving(report, reference):
    """A bare Qt window moved by a request, as wmctrl sends it"""
    with bare_qt_window(reference, "normal") as program:
        wid = managed_window(report, program, "Qt window")
        report.require("it is on screen", wait_until(lambda: is_viewable(wid)))
        size = client_geometry(wid)[2:]
        report.equal("it has the size it asked for", size, REFERENCE_BOUNDS[2:])
        move_frame(wid, 100, 150)
        report.equal("moved, its frame is where it was asked to go",
                     wait_for(lambda: (outer_geometry(wid) or ())[:2], (100, 150)), (100, 150))
        changes = wm_rules.applies(wm_rules.MOVE_CHANGES_SIZE)
        if changes:
            grown = wait_until(lambda: client_geometry(wid)[2:] != size)
            report.check(f"moved, its size changed ({wm_rules.MOVE_CHANGES_SIZE})", grown,
                         f"size {client_geometry(wid)[2:]}")
        else:
            report.equal("moved, it kept its size", client_geometry(wid)[2:], size)


def low_window(report, reference):
    """A bare Qt window that asks to be lower than its caption bar"""
    x, y, w, _ = REFERENCE_BOUNDS
    with Program(reference, "reference Qt window", *map(str, (x, y, w, LOW_HEIGHT)),
                 "normal", env=ON_X) as program:
        wid = managed_window(report, program, "low Qt window")
        report.require("it is on screen", wait_until(lambda: is_viewable(wid)))
        caption_bar = (frame_extents(wid) or (0, 0, 0, 0))[2]
        if wm_rules.applies(wm_rules.LOW_WINDOW_GROWN):
            report.require(f"its caption bar is higher than {LOW_HEIGHT} pixels",
                           caption_bar > LOW_HEIGHT, f"caption bar {caption_bar}")
            name, height = "it is made as high as its caption bar", caption_bar
        else:
            name, height = "it gets the height it asked for", LOW_HEIGHT
        report.equal(name, wait_for(lambda: client_geometry(wid)[3], height), height)


def main():
    parser = argparse.ArgumentParser(description="window manager rules, shown with references")
    parser.add_argument("--reference", required=True, help="the bare Qt window program")
    options = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("DISPLAY is not set; run this inside xsession.sh", file=sys.stderr)
        return 2
    reference = os.path.abspath(options.reference)
    walks = []
    for walk in (iconic_start, minimising, maximised_start, moving, low_window):
        def bound(report, walk=walk):
            walk(report, reference)

        bound.__doc__ = walk.__doc__
        walks.append(bound)
    return Report(f"window manager rules of {wm_rules.WINDOW_MANAGER}").run(walks)


if __name__ == "__main__":
    sys.exit(main())
