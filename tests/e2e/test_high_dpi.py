#!/usr/bin/python3
"""At a high resolution (run under xsession.sh --dpi N, and given the same
--dpi N; 144 unless told) the windows keep their stored outer place and size
in screen pixels, and the hand-over works as at 96 dpi; what grows is their
contents, which the window tests measure."""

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


if __name__ == "__main__":
    DPI = 144
    if "--dpi" in sys.argv:
        at = sys.argv.index("--dpi")
        DPI = int(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    sys.exit(main(f"e2e high dpi {DPI}", [stored_bounds_at_high_dpi]))
