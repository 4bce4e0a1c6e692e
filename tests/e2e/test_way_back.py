#!/usr/bin/python3
"""The way back from a task to the main menu, after what the window
manager was asked to do with a window before it was hidden: the main menu
started as an icon comes back on screen in its normal state at every return."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    HIDDEN,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    Program,
    activate,
    expect_sole_window,
    icon_name,
    key,
    main,
    minimised,
    net_wm_state,
    wait_until,
    wm_state,
)

RETURNS = 2


def iconic_start_way_back(report, binary):
    """After an iconic start, each way back from a task shows the main menu"""
    with Program(binary, "-iconic") as program:
        menu = program.window(MAIN_MENU, viewable=None)
        report.require("-iconic: the main menu window exists", menu)
        report.require("-iconic: the main menu is minimised", wait_until(lambda: minimised(menu)),
                       f"WM_STATE {wm_state(menu)}, _NET_WM_STATE {sorted(net_wm_state(menu))}")
        # A window list names a minimised window by its icon name where it
        # has one, and by its caption where it has none.
        report.check("-iconic: a window list names the minimised menu by its caption",
                     icon_name(menu) in (None, MAIN_MENU), f"icon name {icon_name(menu)!r}")
        activate(menu)
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "restored")
        for trip in range(1, RETURNS + 1):
            step = f"return {trip}"
            # The focus is on the first button of the menu, and on
            # "Главное меню" in the group lists, each time they show.
            key("Return")
            expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS, f"{step}: task")
            key("Return")
            back = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, step)
            report.equal(f"{step}: it is the same main menu window", back, menu)
            report.equal(f"{step}: WM_STATE is Normal", wm_state(menu), "Normal")
            report.equal(f"{step}: not minimised", net_wm_state(menu) & {HIDDEN}, set())


if __name__ == "__main__":
    sys.exit(main("e2e way back", [iconic_start_way_back]))
