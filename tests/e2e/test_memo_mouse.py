#!/usr/bin/python3
"""The multi-line field of the group lists window as a person uses it with
the mouse and the keyboard: a middle click pastes the desktop's selection,
or nothing when nobody holds one, and the program goes on; a text that
Select All and typing made shorter is still drawn."""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    Program,
    client_geometry,
    expect_sole_window,
    key,
    main,
    tool,
    type_text,
    wait_until,
)
from screen import Picture  # noqa: E402

# The memo's place in its window at 96 dpi, client coordinates.
MEMO = (64, 88, 257, 25)


def open_group_lists(report, program):
    expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
    key("Return")
    return expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                              "Enter on the menu")


def memo_on_screen(wid):
    x, y, _, _ = client_geometry(wid)
    left, top, width, height = MEMO
    return x + left, y + top, width, height


def text_pixels(wid):
    """How many dark pixels the memo's inside shows: its text and caret."""
    x, y, width, height = memo_on_screen(wid)
    # Inside the border, which is dark itself.
    picture = Picture(x + 4, y + 4, width - 8, height - 8)
    return sum(1 for py in range(picture.y, picture.y + picture.height)
               for px in range(picture.x, picture.x + picture.width)
               if max(picture.pixel(px, py)) < 0x80)


def middle_click_without_selection(report, binary):
    """A middle click in the memo while nobody holds the selection"""
    with Program(binary) as program:
        window = open_group_lists(report, program)
        x, y, width, height = memo_on_screen(window)
        owner = tool("xclip", "-o", "-selection", "primary", check=False)
        report.check("nobody holds the primary selection", not owner, repr(owner))
        for _ in range(3):
            tool("xdotool", "mousemove", x + width // 2, y + height // 2, "click", "2")
        time.sleep(0.5)
        if not report.check("the program still runs after three middle clicks",
                            program.process.poll() is None,
                            f"exit status {program.process.poll()}"):
            return
        report.check("the memo is still empty", text_pixels(window) < 20,
                     f"{text_pixels(window)} dark pixels")


def text_cut_short_by_select_all(report, binary):
    """Two lines replaced through Select All by one word"""
    with Program(binary) as program:
        window = open_group_lists(report, program)
        x, y, width, height = memo_on_screen(window)
        tool("xdotool", "mousemove", x + width // 2, y + height // 2, "click", "1")
        type_text("one")
        key("Return")
        type_text("two")
        key("ctrl+a")
        type_text("three")
        drawn = wait_until(lambda: text_pixels(window) >= 20)
        report.check("the memo draws the word typed last", drawn,
                     f"{text_pixels(window)} dark pixels inside the memo")


def dark_pixels(x, y, width, height):
    picture = Picture(x, y, width, height)
    return sum(1 for py in range(y, y + height) for px in range(x, x + width)
               if max(picture.pixel(px, py)) < 0x80)


def nothing_of_the_next_line(report, binary):
    """Up through one-line paragraphs of tall letters"""
    with Program(binary) as program:
        window = open_group_lists(report, program)
        x, y, width, height = memo_on_screen(window)
        tool("xdotool", "mousemove", x + width // 2, y + height // 2, "click", "1")
        clipboard = subprocess.Popen(["xclip", "-selection", "clipboard"], stdin=subprocess.PIPE)
        clipboard.communicate("ЁЛКА ЙОД ёжик\nЁЖ ЙОГ Ёмкость\nтретья".encode())
        key("ctrl+v")
        key("Up")
        key("Up")
        time.sleep(0.5)
        # At 96 dpi the one line of text takes the rows from 5 to 17 of the
        # field: its frame of 2, 3 of the space left over above and 13 of
        # line. Below it, down to the frame, nothing is drawn: the dots of
        # the next line's Ё and Й stood there once it had scrolled away.
        below = dark_pixels(x + 4, y + 18, width - 8, height - 2 - 18)
        report.check("nothing shows below the caret's line", below == 0,
                     f"{below} dark pixels")


if __name__ == "__main__":
    sys.exit(main("e2e memo and mouse",
                  [middle_click_without_selection, text_cut_short_by_select_all,
                   nothing_of_the_next_line]))
