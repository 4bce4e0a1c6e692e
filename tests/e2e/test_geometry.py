#!/usr/bin/python3
"""Windows keep their outer place and size through any number of
hand-overs when Qt scales the program by a factor from the environment, and
a maximised window that is hidden and shown again un-maximises to where the
user had it."""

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
    captions,
    expect_sole_window,
    is_active,
    key,
    main,
    maximize,
    move_frame,
    net_wm_state,
    outer_geometry,
    unmaximize,
    wait_for,
    wait_until,
)

MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}

# The environment, and the factor by which it scales logical pixels, the
# unit of the stored bounds, into the server's pixels.
SCALINGS = [
    ({"QT_SCALE_FACTOR": "2"}, 2),
    ({"QT_SCALE_FACTOR": "1.5"}, 1.5),
    ({"QT_SCREEN_SCALE_FACTORS": "2"}, 2),
]

# From the main menu with the focus on its first button: to each task
# window and back, leaving the focus where it started.
ROUND_TRIP = [
    (["Return"], GROUP_LISTS, GROUP_LISTS_BOUNDS),
    (["Return"], MAIN_MENU, MAIN_MENU_BOUNDS),
    (["Tab", "Return"], GROUP_HEADS, GROUP_HEADS_BOUNDS),
    (["Return"], MAIN_MENU, MAIN_MENU_BOUNDS),
    (["Tab"], None, None),
]


def one_active_window(program, other_than=None):
    """Waits until one window of the program, other_than a window that is
    to go, is on screen and active, so that the next keys reach it; returns
    it. A window that a key is to hide stays alone and active until the
    program has taken the key."""

    def settled():
        on_screen = program.viewable()
        alone = len(on_screen) == 1 and on_screen[0] != other_than and is_active(on_screen[0])
        return on_screen[0] if alone else None

    return wait_until(settled)


def scaled(bounds, factor):
    return tuple(v * factor for v in bounds)


def near(actual, expected):
    """Within the one pixel that rounding logical pixels can cost."""
    return actual is not None and all(abs(a - e) <= 1 for a, e in zip(actual, expected))


def outer_when_settled(wid):
    """The outer geometry once two readings a moment apart agree, so that
    a correction of the window's place is not caught half way."""
    last = [None]

    def settled():
        now = outer_geometry(wid)
        same = now is not None and now == last[0]
        last[0] = now
        return same

    wait_until(settled, step=0.1)
    return last[0]


def scale_factors(report, binary):
    """Scale factors from the environment: stored outer bounds, no growth per round trip"""
    for env, factor in SCALINGS:
        name = ",".join(f"{k}={v}" for k, v in env.items())
        with Program(binary, env=env) as program:
            wid = program.window(MAIN_MENU)
            report.require(f"{name}: the main menu shows", wid)
            seen = {MAIN_MENU: [outer_when_settled(wid)]}
            for trip in range(3):
                for keys, title, _ in ROUND_TRIP:
                    one_active_window(program)
                    key(*keys)
                    if title is not None:
                        shown = program.window(title)
                        if not shown:
                            report.require(f"{name}, trip {trip + 1}: '{title}' shows", False)
                        seen.setdefault(title, []).append(outer_when_settled(shown))
            for _, title, bounds in ROUND_TRIP[:3]:
                first = seen[title][0]
                report.check(f"{name}: '{title}' first at its stored bounds times {factor}",
                             near(first, scaled(bounds, factor)), f"got {first}")
                report.equal(f"{name}: '{title}' the same at every showing", seen[title],
                             [first] * len(seen[title]))


# Each window in turn: how to reach it from the main menu, how to leave it
# and how to come back; the focus is always on the button that was used.
MAXIMISE_WALK = [
    (MAIN_MENU, MAIN_MENU_BOUNDS, [], ["Return"], ["Return"], []),
    (GROUP_LISTS, GROUP_LISTS_BOUNDS, ["Return"], ["Return"], ["Return"], ["Return"]),
    (GROUP_HEADS, GROUP_HEADS_BOUNDS, ["Tab", "Return"], ["Return"], ["Return"], ["Return"]),
]


def maximised_hidden_and_shown(report, binary):
    """A maximised window hidden and shown again un-maximises to where the user had it"""
    with Program(binary) as program:
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        for index, (title, bounds, reach, leave, back, home) in enumerate(MAXIMISE_WALK):
            if reach:
                key(*reach)
            wid = expect_sole_window(report, program, title, bounds, f"'{title}'")
            moved = (40 + 60 * index, 50 + 40 * index, bounds[2], bounds[3])
            move_frame(wid, *moved[:2])
            report.equal(f"'{title}': moved by the user",
                         wait_for(lambda: outer_geometry(wid), moved), moved)
            maximize(wid)
            report.require(f"'{title}': maximised",
                           wait_until(lambda: MAXIMISED <= net_wm_state(wid)), net_wm_state(wid))
            key(*leave)
            report.require(f"'{title}': hidden by the hand-over",
                           one_active_window(program, other_than=wid) is not None)
            key(*back)
            report.require(f"'{title}': shown again", program.window(title) == wid)
            report.check(f"'{title}': comes back maximised",
                         wait_until(lambda: MAXIMISED <= net_wm_state(wid)), net_wm_state(wid))
            unmaximize(wid)
            report.equal(f"'{title}': un-maximised to where the user had it",
                         wait_for(lambda: outer_geometry(wid), moved), moved)
            if home:
                key(*home)
                back_home = one_active_window(program, other_than=wid)
                report.require(f"'{title}': back to the main menu",
                               back_home and captions([back_home]) == [MAIN_MENU])


if __name__ == "__main__":
    sys.exit(main("e2e geometry", [scale_factors, maximised_hidden_and_shown]))
