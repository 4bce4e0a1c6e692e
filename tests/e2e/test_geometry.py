#!/usr/bin/python3
"""Windows keep their outer place and size through any number of
hand-overs when Qt scales the program by a factor from the environment."""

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
    is_active,
    key,
    main,
    outer_geometry,
    wait_until,
)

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


if __name__ == "__main__":
    sys.exit(main("e2e geometry", [scale_factors]))
