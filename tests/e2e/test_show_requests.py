#!/usr/bin/python3
"""Starts the program with the show requests a desktop may put on its
command line, -iconic and -maximized, and checks the state the window
manager then has for the main menu, and what restoring it gives."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wm_rules  # noqa: E402
from desktop import (  # noqa: E402
    HIDDEN,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    MAXIMIZED,
    Program,
    activate,
    active_window,
    expect_sole_window,
    frame_extents,
    is_viewable,
    main,
    minimised,
    net_wm_state,
    outer_geometry,
    unmaximize,
    wait_for,
    wait_until,
    wm_state,
    work_area,
)

def start_iconic(report, binary):
    """-iconic starts minimised and restores to the normal main menu"""
    with Program(binary, "-iconic") as program:
        menu = program.window(MAIN_MENU, viewable=None)
        report.require("-iconic: the main menu window exists", menu)
        report.require("-iconic: the main menu is minimised, not on screen",
                       wait_until(lambda: minimised(menu)),
                       f"WM_STATE {wm_state(menu)}, _NET_WM_STATE {sorted(net_wm_state(menu))}, "
                       f"viewable {is_viewable(menu)}")
        report.check("-iconic: it did not take the focus", active_window() != menu,
                     "the menu is the active window")

        activate(menu)
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "restored")
        report.equal("restored: WM_STATE is Normal", wm_state(menu), "Normal")
        report.equal("restored: neither minimised nor maximised",
                     net_wm_state(menu) & (MAXIMIZED | {HIDDEN}), set())


def start_maximized(report, binary):
    """-maximized starts maximised and restores to the designed bounds"""
    with Program(binary, "-maximized") as program:
        menu = program.window(MAIN_MENU)
        report.require("-maximized: the main menu is on screen", menu)
        report.equal("-maximized: both maximised states are set",
                     wait_for(lambda: net_wm_state(menu) & MAXIMIZED, MAXIMIZED), MAXIMIZED)
        # Where the window manager puts a maximised frame is its own rule;
        # the frame fills the work area unless it has another.
        area = wm_rules.maximised_outer(work_area(), frame_extents(menu) or (0, 0, 0, 0))
        report.equal("-maximized: the frame is where the window manager maximises to",
                     wait_for(lambda: outer_geometry(menu), area), area)
        report.check("-maximized: it is the active window",
                     wait_until(lambda: active_window() == menu),
                     f"active window {active_window()}, menu {menu}")

        unmaximize(menu)
        report.equal("un-maximised: no maximised state is left",
                     wait_for(lambda: net_wm_state(menu) & MAXIMIZED, set()), set())
        if wm_rules.applies(wm_rules.NO_SIZE_BEFORE_MAXIMISED_START):
            report.equal("un-maximised: as large as maximised, by the window manager's rule",
                         wait_for(lambda: outer_geometry(menu), area), area)
        else:
            report.equal("un-maximised: back at the designed bounds",
                         wait_for(lambda: outer_geometry(menu), MAIN_MENU_BOUNDS),
                         MAIN_MENU_BOUNDS)


if __name__ == "__main__":
    sys.exit(main("e2e show requests", [start_iconic, start_maximized]))
