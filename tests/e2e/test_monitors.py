#!/usr/bin/python3
"""On a desktop of two monitors side by side, a window that is being shown
comes to the monitor of the window the user last worked in, keeping its
place relative to the monitor. Run under xsession.sh --xinerama, which
gives two monitors of 1280 x 1024 pixels, the second to the right."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    Program,
    expect_sole_window,
    key,
    main,
    move_frame,
    outer_geometry,
    wait_for,
)

SECOND_MONITOR_LEFT = 1280


def shifted(bounds, dx):
    x, y, w, h = bounds
    return (x + dx, y, w, h)


def follow_the_user(report, binary):
    """A task window opens on the main menu's monitor, and moves back with it"""
    with Program(binary) as program:
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        moved = shifted(MAIN_MENU_BOUNDS, SECOND_MONITOR_LEFT)
        move_frame(menu, moved[0], moved[1])
        report.equal("the main menu moved to the second monitor",
                     wait_for(lambda: outer_geometry(menu), moved), moved)

        key("Return")
        expect_sole_window(report, program, GROUP_LISTS,
                           shifted(GROUP_LISTS_BOUNDS, SECOND_MONITOR_LEFT),
                           "group lists opened from the second monitor")
        key("Return")
        menu = expect_sole_window(report, program, MAIN_MENU, moved, "back to the main menu")

        move_frame(menu, MAIN_MENU_BOUNDS[0], MAIN_MENU_BOUNDS[1])
        report.equal("the main menu moved back to the first monitor",
                     wait_for(lambda: outer_geometry(menu), MAIN_MENU_BOUNDS), MAIN_MENU_BOUNDS)
        key("Return")
        expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                           "group lists follow to the first monitor")


if __name__ == "__main__":
    sys.exit(main("e2e monitors", [follow_the_user]))
