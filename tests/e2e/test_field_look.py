#!/usr/bin/python3
"""The text fields as they appear on the screen, read pixel by pixel: each
has the sunken 3-D border of the classic desktop, two rings of dark grey and
black above and left and white and light grey below and right, at the place
and size its window's definition gives, scaled to the screen's resolution.
Run under xsession.sh, with or without --dpi."""

import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    GROUP_HEADS,
    GROUP_LISTS,
    MAIN_MENU,
    Program,
    client_geometry,
    key,
    main,
    tool,
    wait_until,
)
from screen import Picture  # noqa: E402

SHADOW, DARK_SHADOW = (0x80, 0x80, 0x80), (0x00, 0x00, 0x00)
LIGHT, HIGHLIGHT = (0xC0, 0xC0, 0xC0), (0xFF, 0xFF, 0xFF)
FIELD, WINDOW = (0xFF, 0xFF, 0xFF), (0xEF, 0xEF, 0xEF)

# Each field as its definition places it at 96 dpi, client coordinates; a
# single-line field's height is its font's: 13 of text and 8 of border.
TEXT_HEIGHT = 13
WINDOWS = [
    (GROUP_LISTS, ["Return"], {"Edit1": (64, 32, 257, None), "Memo1": (64, 88, 257, 25)}),
    (GROUP_HEADS, ["Tab", "Return"],
     {"Edit1": (8, 32, 273, None), "Edit2": (8, 88, 273, None)}),
]


def screen_dpi():
    resources = tool("xprop", "-root", "RESOURCE_MANAGER", check=False)
    match = re.search(r"Xft\.dpi:(?:\\t|\s)*(\d+)", resources)
    return int(match.group(1)) if match else 96


def scaler(dpi):
    # Half a pixel rounds away from zero, as the layer does.
    return lambda design: int(math.floor(design * dpi / 96 + 0.5))


def expected_bands(rect, line):
    """(name, pixels, colour) for every ring of the border and for the rows
    of pixels just inside and just outside it, in client coordinates."""
    x, y, w, h = rect

    def box(left, top, width, height):
        return [(i, j) for j in range(top, top + height) for i in range(left, left + width)]

    def ring(name, inset, upper, lower):
        l, t, rw, rh = x + inset, y + inset, w - 2 * inset, h - 2 * inset
        return [
            (f"{name} top", box(l, t, rw - line, line), upper),
            (f"{name} left", box(l, t, line, rh - line), upper),
            (f"{name} bottom", box(l, t + rh - line, rw, line), lower),
            (f"{name} right", box(l + rw - line, t, line, rh), lower),
        ]

    def outline(name, inset, colour):
        l, t, rw, rh = x + inset, y + inset, w - 2 * inset, h - 2 * inset
        edge = (box(l, t, rw, 1) + box(l, t + rh - 1, rw, 1) + box(l, t, 1, rh)
                + box(l + rw - 1, t, 1, rh))
        return [(name, edge, colour)]

    return (ring("outer ring", 0, SHADOW, HIGHLIGHT) + ring("inner ring", line, DARK_SHADOW, LIGHT)
            + outline("first pixels inside the border", 2 * line, FIELD)
            + outline("pixels round the field", -1, WINDOW))


def mismatches(picture, origin, bands):
    found = []
    for name, pixels, colour in bands:
        wrong = [(i, j, picture.pixel(origin[0] + i, origin[1] + j)) for i, j in pixels
                 if picture.pixel(origin[0] + i, origin[1] + j) != colour]
        if wrong:
            found.append(f"{name}: {len(wrong)} of {len(pixels)} pixels wrong, first "
                         f"{wrong[0][:2]} is {wrong[0][2]}, expected {colour}")
    return found


def borders_as_designed(report, binary):
    """Every text field has the classic sunken border where its definition puts it"""
    dpi = screen_dpi()
    scale = scaler(dpi)
    line = max(1, scale(1))
    print(f"screen at {dpi} dpi: border lines of {line} px", flush=True)
    for title, keys, fields in WINDOWS:
        with Program(binary) as program:
            report.require(f"{title}: main menu on screen", program.window(MAIN_MENU))
            key(*keys)
            wid = program.window(title)
            report.require(f"{title}: on screen", wid)
            # Maximised, so that no scroll bar hides part of a field at a
            # higher resolution; the controls keep their places.
            tool("wmctrl", "-i", "-r", hex(wid), "-b", "add,maximized_vert,maximized_horz")
            for name, (x, y, w, h) in fields.items():
                height = scale(h) if h else scale(TEXT_HEIGHT) + scale(8)
                rect = (scale(x), scale(y), scale(w), height)
                bands = expected_bands(rect, line)
                problems = []

                def matches():
                    geometry = client_geometry(wid)
                    if not geometry or geometry[2] < rect[0] + rect[2] + 2:
                        problems[:] = ["the window is not maximised yet"]
                        return False
                    origin = geometry[:2]
                    picture = Picture(origin[0] + rect[0] - 1, origin[1] + rect[1] - 1,
                                      rect[2] + 2, rect[3] + 2)
                    problems[:] = mismatches(picture, origin, bands)
                    return not problems

                report.check(f"{title}: {name} at {rect} has the sunken border",
                             wait_until(matches, timeout=5), "; ".join(problems))


if __name__ == "__main__":
    sys.exit(main("e2e field look", [borders_as_designed]))
