#!/usr/bin/python3
"""Windows keep their outer place and size when the window manager dies and
another one comes, under a window manager that never answers a request for
the frame's size (fluxbox), and under one that follows none of the window
manager conventions (twm), where the frame is the window it puts ours in."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    GROUP_HEADS,
    GROUP_HEADS_BOUNDS,
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    Program,
    WindowManagers,
    activate,
    caption,
    captions,
    frame_window,
    hexid,
    input_focus,
    is_active,
    is_viewable,
    key,
    main,
    outer_geometry,
    tool,
    wait_for,
    wait_until,
    window_manager_runs,
    wm_class,
)

# From the main menu with the focus on its first button: each window in
# turn, with the keys that lead to it.
WALK = [
    (["Return"], GROUP_LISTS, GROUP_LISTS_BOUNDS),
    (["Return"], MAIN_MENU, MAIN_MENU_BOUNDS),
    (["Tab", "Return"], GROUP_HEADS, GROUP_HEADS_BOUNDS),
    (["Return"], MAIN_MENU, MAIN_MENU_BOUNDS),
    (["Tab"], None, None),
]


def give_focus_to(wid):
    """Asks the window manager to activate the window, and sets the input
    focus directly where none does (no window manager, or twm, which
    knows no such request). True once the window has the input focus."""
    if window_manager_runs():
        activate(wid)
        if wait_until(lambda: input_focus() == wid, timeout=1):
            return True
    tool("xdotool", "windowfocus", "--sync", hexid(wid))
    return wait_until(lambda: input_focus() == wid)


def focus_holder():
    """Which window has the input focus, told by its class and caption, as
    a window of some other program may have taken it."""
    wid = input_focus()
    if not wid or wid == 1:
        return f"input focus {wid}"
    return f"input focus on {hexid(wid)}, class {wm_class(wid)}, caption {caption(wid)!r}"


def alone_on_screen(program, title):
    """The program's windows on screen if the one with this caption is
    the only one, else None; the caller takes the window from this look,
    as a later one may no longer find it on screen."""
    on_screen = program.viewable()
    return on_screen if captions(on_screen) == [title] else None


def walk_all(report, program, step, trips=1, steps=WALK):
    """Hands over between all three windows and checks each one's outer
    bounds every time it shows. Without a window manager nobody gives the
    shown window the focus, and fluxbox does not always give it to a window
    shown again, so the test does, as a click into it would."""
    for _ in range(trips):
        for keys, title, bounds in steps:
            on_screen = program.viewable()
            if len(on_screen) == 1:
                # Keys go to whichever window has the input focus: sent
                # while it is elsewhere, they would show up only as a
                # window that never comes.
                report.require(f"{step}: '{caption(on_screen[0])}' has the input focus for "
                               f"{' '.join(keys)}", give_focus_to(on_screen[0]), focus_holder())
            key(*keys)
            if title is None:
                continue
            alone = wait_until(lambda: alone_on_screen(program, title))
            report.require(f"{step}: '{title}' alone on screen", alone,
                           f"on screen: {captions(program.viewable())}")
            wid = alone[0]
            report.equal(f"{step}: '{title}' outer bounds",
                         wait_for(lambda: outer_geometry(wid), bounds), bounds)


def start_program(report, binary, step):
    program = Program(binary)
    wid = program.window(MAIN_MENU)
    report.require(f"{step}: the main menu shows", wid)
    if not wait_until(lambda: is_active(wid), timeout=2):
        give_focus_to(wid)
    report.equal(f"{step}: main menu outer bounds",
                 wait_for(lambda: outer_geometry(wid), MAIN_MENU_BOUNDS), MAIN_MENU_BOUNDS)
    return program


def window_manager_dies(report, binary):
    """The window manager dies and comes back: no drift, no shrinking"""
    with WindowManagers() as managers, start_program(report, binary, "openbox") as program:
        report.require("the window manager is gone", managers.kill())
        wid = program.window(MAIN_MENU)
        report.equal("no window manager: the main menu keeps its outer bounds",
                     wait_for(lambda: outer_geometry(wid), MAIN_MENU_BOUNDS), MAIN_MENU_BOUNDS)
        walk_all(report, program, "no window manager", trips=2)
        report.require("a window manager is back", managers.start("openbox", "--sm-disable"))
        # Taking over the screen, it puts each window into a frame of its
        # own, unmapping it for a moment: until then the unframed window
        # shows the same bounds, and a key sent then is lost.
        report.require("window manager back: it has framed the main menu",
                       wait_until(lambda: frame_window(wid) and is_viewable(wid)))
        report.equal("window manager back: the main menu keeps its outer bounds",
                     wait_for(lambda: outer_geometry(wid), MAIN_MENU_BOUNDS), MAIN_MENU_BOUNDS)
        walk_all(report, program, "window manager back")


def unanswered_frame_request(report, binary):
    """fluxbox, which never answers a request for the frame's size"""
    with WindowManagers() as managers:
        report.require("fluxbox runs", managers.start("fluxbox"))
        with start_program(report, binary, "fluxbox") as program:
            walk_all(report, program, "fluxbox", trips=2)


def no_conventions(report, binary):
    """twm, which follows no window manager conventions"""
    with WindowManagers() as managers:
        report.require("twm runs", managers.start("twm"))
        with start_program(report, binary, "twm") as program:
            walk_all(report, program, "twm", trips=2)


if __name__ == "__main__":
    sys.exit(main("e2e window managers",
                  [window_manager_dies, unanswered_frame_request, no_conventions]))
