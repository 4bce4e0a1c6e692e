#!/usr/bin/python3
"""Windows keep their outer place and size through a window manager that
takes the screen over slowly: one takes the manager selection and the
redirect from openbox and then does nothing for two seconds, so that the
program's requests to it go unheeded, while openbox without decorations
(frame extents 0, 0, 0, 0) waits to replace it; later openbox with its
frame comes back. Run under xsession.sh with openbox."""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from desktop import (  # noqa: E402
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    caption,
    captions,
    frame_extents,
    frame_window,
    is_viewable,
    key,
    main,
    outer_geometry,
    tool,
    wait_for,
    wait_until,
)
from test_window_managers import (  # noqa: E402
    alone_on_screen,
    give_focus_to,
    start_program,
    walk_all,
)

STALL_SECONDS = 2
# Longer than the program waits for a window manager to carry out a request
# that it has answered in some way.
PAST_THE_WAIT = 1.5

UNDECORATED = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <theme><keepBorder>no</keepBorder></theme>
  <desktops><number>1</number></desktops>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
"""


def check_window():
    """The window manager's check window named on the root window, or None."""
    match = re.search(r"window id # (0x[0-9a-f]+)",
                      tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))
    return int(match.group(1), 16) if match else None


def write_undecorated(home):
    path = os.path.join(home, "undecorated.xml")
    with open(path, "w") as config:
        config.write(UNDECORATED)
    return path


class Started:
    """Processes started during the walk, ended with it."""

    def __init__(self):
        self._processes = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        return False

    def start(self, *command, **options):
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, **options)
        self._processes.append(process)
        return process


def taken_over(wid, gone, extents):
    """True once the window manager that was running has gone, another one
    has announced itself, and it has framed the window with these extents
    (any but none when not given). The server may give the new one the same
    window ids as the old one, so the check window alone would not tell."""
    now = check_window()
    framed = frame_extents(wid)
    return (gone.poll() is not None and now is not None and caption(now) == "Openbox"
            and frame_window(wid) is not None and is_viewable(wid)
            and (framed == extents if extents else framed not in (None, (0, 0, 0, 0))))


def stall(report, started, seconds):
    """Starts the window manager that holds the screen and does nothing for
    the given time; returns its process once it holds the screen."""
    stalled = started.start("/usr/bin/python3", os.path.join(HERE, "stalled_wm.py"),
                            str(seconds), stdout=subprocess.PIPE, text=True)
    report.require("a stalled window manager holds the screen",
                   stalled.stdout.readline().strip() == "holding")
    return stalled


def take_over_undecorated(started, undecorated, env):
    """openbox, with no frame round the windows, replaces the one running."""
    return started.start("openbox", "--replace", "--sm-disable", "--config-file", undecorated,
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stalled_takeover(report, binary):
    """A window manager that stalls for two seconds, then one of no frame"""
    with tempfile.TemporaryDirectory(prefix="enrolment-e2e-slow-") as home, \
            Started() as started, start_program(report, binary, "openbox") as program:
        undecorated = write_undecorated(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home)
        wid = program.window(MAIN_MENU)
        stalled = stall(report, started, STALL_SECONDS)
        undecorated_wm = take_over_undecorated(started, undecorated, env)
        report.require("openbox without decorations has taken over from it",
                       wait_until(lambda: taken_over(wid, stalled, (0, 0, 0, 0)),
                                  timeout=STALL_SECONDS + 10))
        report.check("the stalled window manager gave up the screen as asked",
                     stalled.returncode == 0)
        report.equal("no frame: the main menu keeps its outer bounds",
                     wait_for(lambda: outer_geometry(wid), MAIN_MENU_BOUNDS), MAIN_MENU_BOUNDS)
        walk_all(report, program, "no frame")
        # It stays, as the desktop's window manager, for the walks after.
        subprocess.Popen([os.environ["XSESSION_WM_START"], "--replace"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report.require("openbox with its frame is back",
                       wait_until(lambda: taken_over(wid, undecorated_wm, None)))
        report.equal("framed again: the main menu keeps its outer bounds",
                     wait_for(lambda: outer_geometry(wid), MAIN_MENU_BOUNDS), MAIN_MENU_BOUNDS)
        walk_all(report, program, "framed again")


def shown_while_stalled(report, binary):
    """Windows hidden and shown while a window manager stalls, then one of no frame"""
    with tempfile.TemporaryDirectory(prefix="enrolment-e2e-slow-") as home, \
            Started() as started, start_program(report, binary, "openbox") as program:
        undecorated = write_undecorated(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home)
        wid = program.window(MAIN_MENU)
        stalled = stall(report, started, STALL_SECONDS + PAST_THE_WAIT)
        # The program's correction for the frame gone goes to the stalled
        # window manager, which leaves the window where it was; the user,
        # with nothing to show that anything is wrong, goes on, and the
        # group lists' place and showing go to the stalled one as well.
        time.sleep(PAST_THE_WAIT)
        report.require("the main menu has the input focus", give_focus_to(wid))
        key("Return")
        report.require("the main menu is hidden", wait_until(lambda: not is_viewable(wid)))
        take_over_undecorated(started, undecorated, env)
        alone = wait_until(lambda: alone_on_screen(program, GROUP_LISTS),
                           timeout=STALL_SECONDS + PAST_THE_WAIT + 10)
        report.require("the group lists show once another window manager has taken over",
                       alone, f"on screen: {captions(program.viewable())}")
        lists = alone[0]
        report.check("it is openbox without decorations",
                     wait_until(lambda: taken_over(lists, stalled, (0, 0, 0, 0))))
        report.equal("the group lists are at their outer bounds",
                     wait_for(lambda: outer_geometry(lists), GROUP_LISTS_BOUNDS),
                     GROUP_LISTS_BOUNDS)
        # The main menu was hidden with its correction held by nobody: it
        # comes back where it was meant to be, not where it was left.
        report.require("the group lists have the input focus", give_focus_to(lists))
        key("Return")
        back = wait_until(lambda: alone_on_screen(program, MAIN_MENU))
        report.require("the main menu is back", back, f"on screen: {captions(program.viewable())}")
        report.equal("the main menu is back at its outer bounds",
                     wait_for(lambda: outer_geometry(wid), MAIN_MENU_BOUNDS), MAIN_MENU_BOUNDS)


if __name__ == "__main__":
    sys.exit(main("e2e slow window manager take-over", [stalled_takeover, shown_while_stalled]))
