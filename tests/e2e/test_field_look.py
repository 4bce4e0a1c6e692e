#!/usr/bin/python3
"""The controls as they appear on the screen, read pixel by pixel, at the
place and size their window's definition gives, scaled to the screen's
resolution: each text field has the classic sunken edge, two rings of dark
grey and black above and left and white and the face colour below and right;
each button the raised bevel, the focused one framed in black as the
window's default button, with the dotted focus rectangle; each label's
caption lies inside the label's designed rectangle; and the notice box has
its text as far from its edges as from its button, and the button at the
classic 75 by 23, centred. The edges and bevels stay one-pixel lines at
any resolution, as on the classic desktop. Run under xsession.sh, with or
without --dpi."""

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
    is_active,
    key,
    main,
    tool,
    transient_for,
    wait_until,
)
from screen import Picture  # noqa: E402

WHITE, FACE = (0xFF, 0xFF, 0xFF), (0xC0, 0xC0, 0xC0)
GREY, BLACK = (0x80, 0x80, 0x80), (0x00, 0x00, 0x00)
# The focus rectangle's dots invert the face colour.
DOT = (0x3F, 0x3F, 0x3F)

# Each control as its definition places it at 96 dpi, client coordinates; a
# single-line field's height is its font's: 13 of text and 8 of border, and
# a label's is the design's text height.
TEXT_HEIGHT = 13
WINDOWS = [
    (GROUP_LISTS, ["Return"],
     {"Edit1": (64, 32, 257, None), "Memo1": (64, 88, 257, 25)},
     {"Label1": (64, 16, 89), "Label2": (64, 64, 90)}),
    (GROUP_HEADS, ["Tab", "Return"],
     {"Edit1": (8, 32, 273, None), "Edit2": (8, 88, 273, None)},
     {"Label1": (8, 8, 36), "Label2": (8, 64, 38)}),
]
# The main menu's buttons; the first has the focus when the window opens.
FOCUSED_BUTTON, PLAIN_BUTTON = (80, 16, 241, 49), (80, 88, 241, 49)
NOTICE_MARGIN, NOTICE_BUTTON = 11, (75, 23)


def screen_dpi():
    resources = tool("xprop", "-root", "RESOURCE_MANAGER", check=False)
    match = re.search(r"Xft\.dpi:(?:\\t|\s)*(\d+)", resources)
    return int(match.group(1)) if match else 96


def scaler(dpi):
    # Half a pixel rounds away from zero, as the layer does.
    return lambda design: int(math.floor(design * dpi / 96 + 0.5))


def box(left, top, width, height):
    return [(i, j) for j in range(top, top + height) for i in range(left, left + width)]


def ring(name, rect, inset, upper, lower):
    """The one-pixel ring this far inside a rectangle: top and left in one
    colour, bottom and right, over the ends of the others, in another."""
    x, y, w, h = rect
    l, t, rw, rh = x + inset, y + inset, w - 2 * inset, h - 2 * inset
    return [
        (f"{name} top", box(l, t, rw - 1, 1), upper),
        (f"{name} left", box(l, t, 1, rh - 1), upper),
        (f"{name} bottom", box(l, t + rh - 1, rw, 1), lower),
        (f"{name} right", box(l + rw - 1, t, 1, rh), lower),
    ]


def outline(name, rect, inset, colour):
    return ring(name, rect, inset, colour, colour)


def mismatches(picture, origin, bands):
    found = []
    for name, pixels, colour in bands:
        wrong = [(i, j, picture.pixel(origin[0] + i, origin[1] + j)) for i, j in pixels
                 if picture.pixel(origin[0] + i, origin[1] + j) != colour]
        if wrong:
            found.append(f"{name}: {len(wrong)} of {len(pixels)} pixels wrong, first "
                         f"{wrong[0][:2]} is {wrong[0][2]}, expected {colour}")
    return found


def dotted(picture, origin, rect):
    """What is wrong with the dotted focus rectangle four pixels inside a
    button: along each side every other pixel a dot, the others the face."""
    x, y, w, h = rect
    l, t, r, b = x + 4, y + 4, x + w - 5, y + h - 5
    sides = {"top": [(i, t) for i in range(l, r + 1)], "bottom": [(i, b) for i in range(l, r + 1)],
             "left": [(l, j) for j in range(t, b + 1)], "right": [(r, j) for j in range(t, b + 1)]}
    found = []
    for name, pixels in sides.items():
        colours = [picture.pixel(origin[0] + i, origin[1] + j) for i, j in pixels]
        first_is_dot = colours[0] == DOT
        for n, colour in enumerate(colours):
            expected = DOT if (n % 2 == 0) == first_is_dot else FACE
            if colour != expected:
                found.append(f"focus rectangle {name}: {pixels[n]} is {colour}, "
                             f"expected {expected}")
                break
    return found


def dark(colour):
    return sum(colour) < 300


def ink(picture, left, top, width, height):
    """The bounding box (left, top, right, bottom) of the dark pixels in an
    area of the screen, or None."""
    points = [(i, j) for j in range(top, top + height) for i in range(left, left + width)
              if dark(picture.pixel(i, j))]
    if not points:
        return None
    return (min(p[0] for p in points), min(p[1] for p in points),
            max(p[0] for p in points), max(p[1] for p in points))


def maximised(report, title, wid, needed_width):
    """Maximised, so that no scroll bar hides part of a control at a higher
    resolution; the controls keep their places."""
    tool("wmctrl", "-i", "-r", hex(wid), "-b", "add,maximized_vert,maximized_horz")
    geometry = wait_until(lambda: (g := client_geometry(wid)) and g[2] >= needed_width and g)
    report.require(f"{title}: maximised", geometry, f"geometry {client_geometry(wid)}")


def check_bands(report, what, wid, rect, bands, extra=None):
    problems = []

    def matches():
        origin = client_geometry(wid)[:2]
        picture = Picture(origin[0] + rect[0] - 1, origin[1] + rect[1] - 1, rect[2] + 2,
                          rect[3] + 2)
        problems[:] = mismatches(picture, origin, bands)
        if extra:
            problems.extend(extra(picture, origin))
        return not problems

    report.check(what, wait_until(matches, timeout=5), "; ".join(problems))


def fields_and_labels(report, binary):
    """Every text field has the classic sunken edge, and every label holds
    its caption, where their window's definition puts them"""
    dpi = screen_dpi()
    scale = scaler(dpi)
    print(f"screen at {dpi} dpi", flush=True)
    for title, keys, fields, labels in WINDOWS:
        with Program(binary) as program:
            report.require(f"{title}: main menu on screen", program.window(MAIN_MENU))
            key(*keys)
            wid = program.window(title)
            report.require(f"{title}: on screen", wid)
            maximised(report, title, wid, scale(330))
            for name, (x, y, w, h) in fields.items():
                height = scale(h) if h else scale(TEXT_HEIGHT) + scale(8)
                rect = (scale(x), scale(y), scale(w), height)
                bands = (ring("outer ring", rect, 0, GREY, WHITE)
                         + ring("inner ring", rect, 1, BLACK, FACE)
                         + outline("first pixels inside the edge", rect, 2, WHITE)
                         + outline("pixels round the field", rect, -1, FACE))
                check_bands(report, f"{title}: {name} at {rect} has the sunken edge", wid, rect,
                            bands)
            for name, (x, y, w) in labels.items():
                rect = (scale(x), scale(y), scale(w), scale(TEXT_HEIGHT))
                origin = client_geometry(wid)[:2]
                # The caption's own pixels, looked for a few pixels round the label.
                around = 4
                picture = Picture(origin[0] + rect[0] - around, origin[1] + rect[1] - around,
                                  rect[2] + 2 * around, rect[3] + 2 * around)
                found = ink(picture, origin[0] + rect[0] - around, origin[1] + rect[1] - around,
                            rect[2] + 2 * around, rect[3] + 2 * around)
                inside = found and (found[0] >= origin[0] + rect[0]
                                    and found[1] >= origin[1] + rect[1]
                                    and found[2] < origin[0] + rect[0] + rect[2]
                                    and found[3] < origin[1] + rect[1] + rect[3])
                report.check(f"{title}: {name}'s caption lies inside {rect}", inside,
                             f"caption's pixels at {found}, origin {origin}")


def buttons(report, binary):
    """The buttons have the raised bevel, the focused one the default
    button's black frame and the dotted focus rectangle"""
    scale = scaler(screen_dpi())
    with Program(binary) as program:
        wid = program.window(MAIN_MENU)
        report.require("main menu on screen", wid)
        report.require("main menu active", wait_until(lambda: is_active(wid)))
        maximised(report, MAIN_MENU, wid, scale(330))
        plain = tuple(scale(v) for v in PLAIN_BUTTON)
        check_bands(report, f"the button at {plain} has the raised bevel", wid, plain,
                    ring("outer", plain, 0, WHITE, BLACK) + ring("inner", plain, 1, FACE, GREY)
                    + outline("pixels round the button", plain, -1, FACE))
        focused = tuple(scale(v) for v in FOCUSED_BUTTON)
        check_bands(report, f"the focused button at {focused} is the default button", wid,
                    focused,
                    outline("default frame", focused, 0, BLACK)
                    + ring("outer", focused, 1, WHITE, BLACK)
                    + ring("inner", focused, 2, FACE, GREY)
                    + outline("pixels round the button", focused, -1, FACE),
                    extra=lambda picture, origin: dotted(picture, origin, focused))


def black_runs(picture, left, top, width, height):
    """For each row, the longest run of black pixels as (length, start)."""
    runs = {}
    for j in range(top, top + height):
        best, start, length = (0, None), None, 0
        for i in range(left, left + width):
            if picture.pixel(i, j) == BLACK:
                start = i if length == 0 else start
                length += 1
                best = max(best, (length, start))
            else:
                length = 0
        runs[j] = best
    return runs


def notice(report, binary):
    """The notice box: its text as far from the box's edges as from its
    button, the button 75 by 23 scaled and centred, the default button"""
    scale = scaler(screen_dpi())
    margin = scale(NOTICE_MARGIN)
    button_size = (scale(NOTICE_BUTTON[0]), scale(NOTICE_BUTTON[1]))
    with Program(binary) as program:
        report.require("main menu on screen", program.window(MAIN_MENU))
        key("Return")
        lists = program.window(GROUP_LISTS)
        report.require("group lists on screen", lists)
        report.require("group lists active", wait_until(lambda: is_active(lists)))
        key("Tab", "Tab", "Tab", "Return")
        wid = wait_until(lambda: next((w for w in program.viewable()
                                       if w != lists and transient_for(w) == lists), None))
        report.require("the notice box on screen", wid)
        report.require("the notice box active", wait_until(lambda: is_active(wid)))
        found = {}

        def measured():
            x, y, w, h = client_geometry(wid)
            picture = Picture(x, y, w, h)
            runs = black_runs(picture, x, y, w, h)
            # The button's default frame: the rows whose longest black run
            # is the widest of all, its top and bottom.
            widest = max(length for length, _ in runs.values())
            rows = [j for j, (length, _) in runs.items() if length == widest and widest > 0]
            if not rows:
                return False
            left = runs[rows[0]][1]
            button = (left - x, rows[0] - y, widest, rows[-1] - rows[0] + 1)
            text = ink(picture, x, y, w, rows[0] - y - 1)
            if not text:
                return False
            found.update(size=(w, h), button=button,
                         text=(text[0] - x, text[1] - y, text[2] - x, text[3] - y),
                         picture=picture, origin=(x, y))
            return True

        report.require("the notice's text and button found", wait_until(measured, timeout=5))
        w, h = found["size"]
        bx, by, bw, bh = found["button"]
        tl, tt, tr, tb = found["text"]
        print(f"notice {w}x{h}, button {found['button']}, text's pixels {found['text']}",
              flush=True)
        report.equal("the button's size", (bw, bh), button_size)
        report.check("the button is centred", abs(bx - (w - bx - bw)) <= 1,
                     f"{bx} left of it, {w - bx - bw} right")
        report.equal("the space below the button", h - by - bh, margin)
        # A letter's pixels stand up to a side bearing inside its advance,
        # and a capital's top below the line's: a pixel or two at 96 dpi.
        slack = scale(2)
        report.check("the text's left margin", margin <= tl <= margin + slack,
                     f"{tl}, expected {margin}")
        report.check("the text's right margin", margin <= w - 1 - tr <= margin + slack,
                     f"{w - 1 - tr}, expected {margin}")
        report.check("the text's left and right margins are equal",
                     abs(tl - (w - 1 - tr)) <= slack, f"{tl} and {w - 1 - tr}")
        report.check("the text's top margin", margin <= tt <= margin + 2 * slack,
                     f"{tt}, expected {margin} and the capitals' place in the line")
        report.check("the space between text and button", margin <= by - tb - 1 <= margin + slack,
                     f"{by - tb - 1}, expected {margin}")
        button = (bx, by, bw, bh)
        problems = mismatches(found["picture"], found["origin"],
                              outline("default frame", button, 0, BLACK)
                              + ring("outer", button, 1, WHITE, BLACK)
                              + ring("inner", button, 2, FACE, GREY))
        problems += dotted(found["picture"], found["origin"], button)
        report.check("the notice's button is the default button with the focus rectangle",
                     not problems, "; ".join(problems))
        key("Return")


if __name__ == "__main__":
    sys.exit(main("e2e control look", [fields_and_labels, buttons, notice]))
