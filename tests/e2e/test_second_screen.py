#!/usr/bin/python3
"""On the second screen of an X server of two (DISPLAY=:N.1), with the window
manager managing that screen, every window comes up at its outer bounds,
frame included, at its first showing and at each hand-over. Run under
xsession.sh --second-screen."""

import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import main, tool  # noqa: E402
from test_window_managers import start_program, walk_all  # noqa: E402


def root_of(wid):
    match = re.search(r"Root window id: (0x[0-9a-f]+)", tool("xwininfo", "-children", "-id", wid))
    return int(match.group(1), 16) if match else None


def second_screen(report, binary):
    """The main menu and the task windows on the second screen"""
    report.require("the desktop is on the second screen", os.environ["DISPLAY"].endswith(".1"),
                   os.environ["DISPLAY"])
    screen_root = int(re.search(r"xwininfo: Window id: (0x[0-9a-f]+)",
                                tool("xwininfo", "-root")).group(1), 16)
    with start_program(report, binary, "start") as program:
        report.equal("the main menu is on the second screen's root window",
                     root_of(program.viewable()[0]), screen_root)
        walk_all(report, program, "second screen", trips=2)


if __name__ == "__main__":
    sys.exit(main("e2e second screen", [second_screen]))
