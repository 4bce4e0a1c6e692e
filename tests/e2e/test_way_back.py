#!/usr/bin/python3
"""The way back from a task to the main menu, after what the window
manager was asked to do with a window before it was hidden: the main menu
started as an icon comes back on screen in its normal state at every return,
and a window maximised, hidden by the hand-over and shown again un-maximises
to where the user had it, whatever the window manager knows of that place."""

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
    HIDDEN,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    MAXIMIZED,
    Program,
    activate,
    captions,
    expect_sole_window,
    icon_name,
    is_active,
    key,
    main,
    maximize,
    minimised,
    move_frame,
    net_wm_state,
    outer_geometry,
    unmaximize,
    wait_for,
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


def one_active_window(program, other_than):
    """Waits until one window of the program other than the one that is to
    go is on screen and active, so that the next keys reach it."""

    def settled():
        on_screen = program.viewable()
        alone = len(on_screen) == 1 and on_screen[0] != other_than and is_active(on_screen[0])
        return on_screen[0] if alone else None

    return wait_until(settled)


# Each window in turn: how to reach it from the main menu, how to leave it
# and how to come back; the focus is always on the button that was used.
MAXIMISE_WALK = [
    (MAIN_MENU, MAIN_MENU_BOUNDS, [], ["Return"], ["Return"], []),
    (GROUP_LISTS, GROUP_LISTS_BOUNDS, ["Return"], ["Return"], ["Return"], ["Return"]),
    (GROUP_HEADS, GROUP_HEADS_BOUNDS, ["Tab", "Return"], ["Return"], ["Return"], ["Return"]),
]


def maximised_way_back(report, binary):
    """A window maximised and handed over un-maximises to where the user had it"""
    with Program(binary) as program:
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        for index, (title, bounds, reach, leave, back, home) in enumerate(MAXIMISE_WALK):
            if reach:
                key(*reach)
            wid = expect_sole_window(report, program, title, bounds, f"'{title}'")
            moved = (40 + 60 * index, 50 + 40 * index, bounds[2], bounds[3])
            move_frame(wid, *moved[:2])
            if wm_rules.applies(wm_rules.MOVE_CHANGES_SIZE):
                # The window manager gives the window a size of its own as
                # it moves it; that is how the user left it.
                report.equal(f"'{title}': moved by the user (the window manager resizes it too)",
                             wait_for(lambda: (outer_geometry(wid) or ())[:2], moved[:2]),
                             moved[:2])
                moved = outer_geometry(wid)
            else:
                report.equal(f"'{title}': moved by the user",
                             wait_for(lambda: outer_geometry(wid), moved), moved)
            maximize(wid)
            report.require(f"'{title}': maximised",
                           wait_until(lambda: MAXIMIZED <= net_wm_state(wid)), net_wm_state(wid))
            key(*leave)
            report.require(f"'{title}': hidden by the hand-over",
                           one_active_window(program, other_than=wid) is not None)
            key(*back)
            report.require(f"'{title}': shown again", program.window(title) == wid)
            report.check(f"'{title}': comes back maximised",
                         wait_until(lambda: MAXIMIZED <= net_wm_state(wid)), net_wm_state(wid))
            unmaximize(wid)
            report.equal(f"'{title}': un-maximised to where the user had it",
                         wait_for(lambda: outer_geometry(wid), moved), moved)
            if home:
                key(*home)
                back_home = one_active_window(program, other_than=wid)
                report.require(f"'{title}': back to the main menu",
                               back_home and captions([back_home]) == [MAIN_MENU])


if __name__ == "__main__":
    sys.exit(main("e2e way back", [iconic_start_way_back, maximised_way_back]))
