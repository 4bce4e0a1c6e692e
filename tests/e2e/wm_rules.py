"""What some window managers do to every program alike, where that differs
from what a program asks of them. The desktop tests expect a window
manager's rule where one applies, instead of being skipped there, and
test_wm_rules.py shows each rule with reference programs (xterm, a bare Qt
window) under every window manager of the matrix, so that the table stays
true both ways: a rule listed for a window manager holds there, and one not
listed does not.

The window manager is the one tests/e2e/xsession.sh started (XSESSION_WM).
"""

import os

WINDOW_MANAGER = os.environ.get("XSESSION_WM", "openbox")

# A program that asks for an iconic start only through the ICCCM initial
# state in WM_HINTS (xterm -iconic) is shown normally; one that also sets
# _NET_WM_STATE_HIDDEN before it is mapped (a minimised Qt window) starts
# minimised.
ICONIC_HINT_IGNORED = "the initial iconic state in WM_HINTS alone is ignored"

# Minimised windows stay mapped; the compositor only stops drawing them. So
# a minimised window is known by its WM_STATE, not by being unmapped.
MINIMISED_STAY_MAPPED = "minimised windows stay mapped"

# The side and bottom borders of a maximised window, and the border above
# its caption bar, lie beyond the work area, so that the caption bar and
# the window itself fill it.
MAXIMISED_BORDERS_BEYOND = "a maximised window's borders lie beyond the work area"

# A window that is mapped maximised has no other size to go back to:
# un-maximising it leaves it where and as large as it was.
NO_SIZE_BEFORE_MAXIMISED_START = "a window started maximised stays as large when un-maximised"

# A request to move a window (_NET_MOVERESIZE_WINDOW with its place only,
# what wmctrl -e x,y,-1,-1 sends) changes its size as well: fluxbox grows
# xterm and a bare Qt window alike by 22 pixels.
MOVE_CHANGES_SIZE = "a request to move a window changes its size too"

# A window is never lower than its caption bar: a bare Qt window that asks
# for less is made as high as the bar, 37 pixels at 96 dpi and 109 at 288
# under KWin with its Breeze decoration.
LOW_WINDOW_GROWN = "a window lower than its caption bar is made as high as the bar"

RULES = {
    ICONIC_HINT_IGNORED: {"mutter", "mutter-wayland"},
    MINIMISED_STAY_MAPPED: {"mutter", "mutter-wayland"},
    MAXIMISED_BORDERS_BEYOND: {"icewm"},
    NO_SIZE_BEFORE_MAXIMISED_START: {"icewm"},
    MOVE_CHANGES_SIZE: {"fluxbox"},
    LOW_WINDOW_GROWN: {"kwin_x11"},
}


def applies(rule):
    """True when the running window manager has this rule."""
    return WINDOW_MANAGER in RULES[rule]


def maximised_outer(area, extents):
    """The outer bounds (x, y, width, height) of a maximised window whose
    frame has these extents (left, right, top, bottom), in this work area."""
    if not applies(MAXIMISED_BORDERS_BEYOND):
        return area
    x, y, w, h = area
    left, right, _, bottom = extents
    # The border above the caption bar is as thick as the one below.
    return x - left, y - bottom, w + left + right, h + 2 * bottom


def framed_outer(bounds, extents):
    """The outer bounds (x, y, width, height) that a window asking for these
    gets in a frame with these extents (left, right, top, bottom), which
    differ from them only where the window would be lower than its caption
    bar and the window manager does not allow that."""
    if extents is None or not applies(LOW_WINDOW_GROWN):
        return bounds
    x, y, w, h = bounds
    _, _, top, bottom = extents
    return x, y, w, top + bottom + max(h - top - bottom, top)
