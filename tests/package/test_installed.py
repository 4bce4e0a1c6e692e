#!/usr/bin/python3
"""The installed package at a desktop: the program from /usr/bin walked
through the main menu and both tasks and closed, as a user would, and its
icon found through the icon theme, as a menu or a dock finds it."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from desktop import (  # noqa: E402
    GROUP_HEADS,
    GROUP_HEADS_BOUNDS,
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    WM_CLASS,
    Program,
    expect_sole_window,
    icon_sizes,
    is_active,
    is_viewable,
    key,
    main,
    request_close,
    transient_for,
    type_text,
    wait_until,
    wm_class,
)

ICON = "enrolment"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def notice_comes_and_goes(report, program, owner, step):
    """The task's notice appears over its window and Enter closes it."""
    notice = wait_until(lambda: next(
        (w for w in program.viewable() if w != owner and transient_for(w) == owner), None))
    report.require(f"{step}: a notice is on screen over the window", notice)
    report.require(f"{step}: the notice has the focus", wait_until(lambda: is_active(notice)))
    key("Return")
    report.check(f"{step}: Enter closes the notice", wait_until(lambda: not is_viewable(notice)))
    report.require(f"{step}: the window has the focus again", wait_until(lambda: is_active(owner)))


def desktop_walk(report, binary):
    """The installed program: main menu, both tasks, close"""
    report.equal("the program is the installed one", binary, "/usr/bin/enrolment")
    with Program(binary) as program:
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        report.equal("start: WM_CLASS is the desktop entry's StartupWMClass", wm_class(menu),
                     WM_CLASS)
        report.check("start: the window keeps its 32 x 32 icon", (32, 32) in icon_sizes(menu),
                     f"icon sizes {icon_sizes(menu)}")

        key("Return")
        lists = expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                                   "Сформировать студенческие группы")
        key("Tab")
        type_text("full-time")
        key("Tab", "Tab", "Return")
        notice_comes_and_goes(report, program, lists, "Сформировать")
        key("Tab", "Return")
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "back from the lists")

        key("Tab", "Return")
        heads = expect_sole_window(report, program, GROUP_HEADS, GROUP_HEADS_BOUNDS,
                                   "Назначить старост")
        key("Tab")
        type_text("Ivanov")
        key("Tab", "Return")
        notice_comes_and_goes(report, program, heads, "Назначить старостой")
        key("Tab", "Tab", "Return")
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS,
                                  "back from the heads")

        request_close(menu)
        status = program.wait_exit()
        report.equal("close: the program ends with exit status 0", status, 0)


def icon_lookup(report, binary):
    """The icon theme finds the icon at every size, in files any loader reads"""
    import gi

    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk

    theme = Gtk.IconTheme.new()
    theme.set_custom_theme("hicolor")
    for size in ICON_SIZES:
        info = theme.lookup_icon(ICON, size, Gtk.IconLookupFlags.NO_SVG)
        path = info.get_filename() if info else None
        expected = f"/usr/share/icons/hicolor/{size}x{size}/apps/{ICON}.png"
        report.equal(f"{size} px: the theme finds the PNG of that size", path, expected)
        if info:
            pixbuf = info.load_icon()
            report.equal(f"{size} px: the image loads at its size",
                         (pixbuf.get_width(), pixbuf.get_height()), (size, size))
    # Between the bitmap sizes, the theme takes the drawing and renders it.
    info = theme.lookup_icon(ICON, 96, 0)
    report.equal("96 px: the theme takes the SVG",
                 info.get_filename() if info else None,
                 f"/usr/share/icons/hicolor/scalable/apps/{ICON}.svg")
    if info:
        pixbuf = info.load_icon()
        report.equal("96 px: the drawing renders at that size",
                     (pixbuf.get_width(), pixbuf.get_height()), (96, 96))

if __name__ == "__main__":
    sys.exit(main("installed package", [desktop_walk, icon_lookup]))
