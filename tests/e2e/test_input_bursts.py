#!/usr/bin/python3
"""Keys faster than the hand-over: bursts of Enter, as a scanner or a stalled
machine replaying typed-ahead keys sends them, and a seeded storm of random
keys at random speeds. However they come, the program must end with exactly
one of its windows on screen (with at most its notice over it), the focus
where the keyboard rules put it, and the program answering."""

import os
import random
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    GROUP_HEADS,
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    NOTICE,
    Program,
    captions,
    expect_sole_window,
    focus_state,
    is_active,
    main,
    tool,
    transient_for,
    wait_until,
    wm_state,
)
from xclient import XClient  # noqa: E402

WINDOWS = (MAIN_MENU, GROUP_LISTS, GROUP_HEADS)
# How long the hand-over may take to come to rest after the last key. Under
# mutter on a machine loaded four times over, a burst was once still not at
# rest after 5 s, and was a moment later.
SETTLE = 15.0


def at_rest(program, on_screen=None):
    """The window on screen once the program has come to rest: (its id, its
    caption, whether its notice is over it), or None while anything else is
    on screen. What was on screen is kept in on_screen, where given, for a
    report that tells what the check saw rather than what is there later."""
    shown = program.viewable()
    names = captions(shown)
    if on_screen is not None:
        on_screen[:] = names
    windows = [(w, n) for w, n in zip(shown, names) if n in WINDOWS]
    notices = [w for w, n in zip(shown, names) if n == NOTICE]
    if len(windows) != 1 or len(windows) + len(notices) != len(shown) or len(notices) > 1:
        return None
    wid, name = windows[0]
    if notices and transient_for(notices[0]) != wid:
        return None
    return wid, name, bool(notices)


def return_bursts(report, binary):
    """200 Enters 5 ms apart only toggle between the main menu and the group lists"""
    x = XClient()
    try:
        with Program(binary) as program:
            menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
            for burst in range(1, 6):
                tool("xdotool", "key", "--delay", "5", *["Return"] * 200)
                # On a busy machine the program is still at keys of the burst
                # when the last one has been sent; a window alone on screen
                # before then may be handed over once more.
                report.require(f"burst {burst}: the program has taken every key",
                               x.caught_up(menu))
                one_burst(report, program, burst)
    finally:
        x.close()


def one_burst(report, program, burst):
    """Checks where a burst has left the program, and that one more Enter
    then leads to the other window of the pair."""
    on_screen = []
    rest = wait_until(lambda: at_rest(program, on_screen), SETTLE)
    report.require(f"burst {burst}: one window on screen",
                   rest and not rest[2] and rest[1] in (MAIN_MENU, GROUP_LISTS),
                   f"on screen: {on_screen}")
    wid, name, _ = rest
    report.require(f"burst {burst}: '{name}' has the input focus",
                   wait_until(lambda: is_active(wid)), focus_state(wid))
    # Enter on the control the rules put the focus on leads to the other
    # window of the pair: "Сформировать студенческие группы" in the main
    # menu, "Главное меню" in the group lists.
    other = GROUP_LISTS if name == MAIN_MENU else MAIN_MENU
    tool("xdotool", "key", "Return")
    after = wait_until(lambda: (lambda r: r if r and r[1] == other else None)(
        at_rest(program)), SETTLE)
    report.require(f"burst {burst}: one more Enter from '{name}' leads to '{other}'",
                   after, f"on screen: {captions(program.viewable())}")


STORM_KEYS = [("Return",), ("Tab",), ("Shift_L", "Tab"), ("Up",), ("Down",), ("Left",),
              ("Right",), ("space",), ("Escape",), ("a",)]


def key_storm(report, binary):
    """A seeded storm of random keys never strands the program"""
    seed = int(os.environ.get("E2E_STORM_SEED", "20261218"))
    keys = int(os.environ.get("E2E_STORM_KEYS", "3000"))
    rng = random.Random(seed)
    print(f"storm: seed {seed}, {keys} keys (E2E_STORM_SEED, E2E_STORM_KEYS)", flush=True)
    x = XClient()
    try:
        with Program(binary) as program:
            expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
            sent = 0
            seen = set()
            failures = 0
            while sent < keys and not failures:
                # Bursts as in the report: 40 keys, each 0 to 20 ms after the last.
                for _ in range(40):
                    x.chord(*rng.choice(STORM_KEYS))
                    time.sleep(rng.uniform(0, 0.02))
                sent += 40
                x.sync()
                on_screen = []
                rest = wait_until(lambda: at_rest(program, on_screen), SETTLE)
                if not rest:
                    failures += 1
                    report.check(f"after {sent} keys: one window on screen, at most its notice "
                                 "over it", False, f"on screen: {on_screen}")
                    break
                seen.add(rest[1])
                if not x.answers(rest[0]):
                    failures += 1
                    report.check(f"after {sent} keys: the program answers", False,
                                 f"no answer to a ping at '{rest[1]}'")
            report.check(f"{sent} keys: one window on screen after every burst, and the "
                         "program answered", not failures)
            # A storm that never left the main menu would prove little.
            report.check("the storm went through every window", seen == set(WINDOWS),
                         f"reached {sorted(seen)}")
    finally:
        x.close()


def taken_off_screen(report, binary):
    """A window unmapped behind the program's back comes back; a minimised one stays minimised"""
    with Program(binary) as program:
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        # Another client unmapping the window makes the window manager let
        # go of it, as a withdrawal handled out of turn does: it is then
        # neither on screen nor managed, while the program still shows it.
        tool("xdotool", "windowunmap", menu)
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "main menu unmapped")
        report.equal("main menu back: managed as a normal window", wm_state(menu), "Normal")

        tool("xdotool", "key", "Return")
        lists = expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                                   "Enter on the menu")
        tool("xdotool", "windowunmap", lists)
        expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                           "group lists unmapped")

        tool("xdotool", "windowminimize", lists)
        report.require("minimised: the window manager has it as an icon",
                       wait_until(lambda: wm_state(lists) == "Iconic"), f"WM_STATE {wm_state(lists)}")
        time.sleep(2.5)
        # Whether an icon stays mapped is the window manager's choice
        # (mutter keeps it so); its state says what the user did.
        report.equal("minimised: it stays so", wm_state(lists), "Iconic")


if __name__ == "__main__":
    sys.exit(main("e2e input bursts", [return_bursts, key_storm, taken_off_screen]))
