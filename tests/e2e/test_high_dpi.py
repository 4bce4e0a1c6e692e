#!/usr/bin/python3
"""At a high resolution (run under xsession.sh --dpi N, and given the same
--dpi N; 144 unless told) the windows keep their stored outer place and size
in screen pixels, and the hand-over works as at 96 dpi; what grows is their
contents, which the window tests measure. Where the contents no longer fit
and a window scrolls, its focused control is in view each time the window
shows; that is read through the accessibility bus (AT-SPI), which the test
brings up for itself (with_atspi.sh)."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wm_rules  # noqa: E402
from desktop import (  # noqa: E402
    GROUP_HEADS,
    GROUP_HEADS_BOUNDS,
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    Program,
    expect_sole_window,
    frame_extents,
    key,
    main,
    tool,
)


def stored(bounds):
    """The stored outer bounds, as far as the window manager allows them: at
    a high resolution its caption bar may be higher than the window below
    it, which some window managers do not allow."""
    return lambda wid: wm_rules.framed_outer(bounds, frame_extents(wid))


def stored_bounds_at_high_dpi(report, binary):
    """Every window at its stored outer bounds"""
    resources = tool("xprop", "-root", "RESOURCE_MANAGER")
    report.require(f"the desktop runs at {DPI} dpi", f"Xft.dpi:\\t{DPI}" in resources, resources)
    with Program(binary) as program:
        expect_sole_window(report, program, MAIN_MENU, stored(MAIN_MENU_BOUNDS), "start")
        key("Return")
        expect_sole_window(report, program, GROUP_LISTS, stored(GROUP_LISTS_BOUNDS),
                           "group lists")
        key("Return")
        expect_sole_window(report, program, MAIN_MENU, stored(MAIN_MENU_BOUNDS), "back")
        key("Tab", "Return")
        expect_sole_window(report, program, GROUP_HEADS, stored(GROUP_HEADS_BOUNDS),
                           "group heads")


def _view(window):
    """What of the window its controls are seen through, in screen
    coordinates: all of it but its own scroll bars."""
    import pyatspi
    from test_accessibility import has_state

    box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    left, top, right, bottom = box.x, box.y, box.x + box.width, box.y + box.height
    for child in window:
        if (child is None or child.getRole() != pyatspi.ROLE_SCROLL_BAR
                or not has_state(child, pyatspi.STATE_SHOWING)):
            continue
        bar = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # Qt does not tell a scroll bar's orientation; its shape does.
        if bar.height > bar.width:
            right = min(right, bar.x)
        else:
            bottom = min(bottom, bar.y)
    return left, top, right, bottom


def _focused_in_view(window):
    """The focused control's name and whether as much of it is seen as the
    window has room for, or None while no control of it has the focus."""
    import pyatspi
    from test_accessibility import has_state

    focused = pyatspi.findDescendant(window, lambda a: has_state(a, pyatspi.STATE_FOCUSED))
    if focused is None:
        return None
    box = focused.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    left, top, right, bottom = _view(window)
    seen_width = min(box.x + box.width, right) - max(box.x, left)
    seen_height = min(box.y + box.height, bottom) - max(box.y, top)
    fits = (seen_width == min(box.width, right - left)
            and seen_height == min(box.height, bottom - top))
    return focused.name, fits, (box.x, box.y, box.width, box.height), (left, top, right, bottom)


def focused_control_in_view(report, binary):
    """Each window shows with its focused control in view"""
    import pyatspi
    from test_accessibility import active_window, application_of, poll

    from gi.repository import Atspi

    pyatspi.Registry.getDesktop(0).set_cache_mask(Atspi.Cache.NONE)
    steps = [
        ("start", MAIN_MENU, ()),
        ("group lists", GROUP_LISTS, ("Return",)),
        ("back", MAIN_MENU, ("Return",)),
        ("group heads", GROUP_HEADS, ("Tab", "Return")),
        ("back again", MAIN_MENU, ("Return",)),
    ]
    with Program(binary) as program:
        app = poll(lambda: application_of(program.pid))
        report.require("the program is on the accessibility bus", app)
        scrolled = False
        for step, title, keys in steps:
            if keys:
                key(*keys)
            window = poll(lambda: active_window(app, title))
            report.require(f"{step}: '{title}' is the active window", window)
            seen = poll(lambda: _focused_in_view(window))
            report.require(f"{step}: a control has the focus", seen)
            name, fits, place, view = seen
            report.check(f"{step}: '{name}' is in view", fits,
                         f"at {place}, the window shows {view}")
            scrolled = scrolled or any(
                c is not None and c.getRole() == pyatspi.ROLE_SCROLL_BAR
                and c.getState().contains(pyatspi.STATE_SHOWING) for c in window)
        report.check("some window scrolls at this resolution", scrolled)


def _with_accessibility_bus():
    """Runs this test again on a private accessibility bus of its own,
    unless it already runs on one."""
    if os.environ.get("E2E_ATSPI_BUS") == "1":
        os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return
    here = os.path.dirname(os.path.abspath(__file__))
    os.execv(os.path.join(here, "with_atspi.sh"),
             [os.path.join(here, "with_atspi.sh"), "/usr/bin/env", "E2E_ATSPI_BUS=1",
              sys.executable, os.path.abspath(__file__), *sys.argv[1:]])


if __name__ == "__main__":
    _with_accessibility_bus()
    DPI = 144
    if "--dpi" in sys.argv:
        at = sys.argv.index("--dpi")
        DPI = int(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    sys.exit(main(f"e2e high dpi {DPI}", [stored_bounds_at_high_dpi, focused_control_in_view]))
