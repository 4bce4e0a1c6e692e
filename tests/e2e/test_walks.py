#!/usr/bin/python3
"""Walks through the program's two tasks with the keyboard, as a user
would, and checks after each step which windows are on screen, where they
are and which one has the focus."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wm_rules  # noqa: E402
from desktop import (  # noqa: E402
    GROUP_HEADS,
    GROUP_HEADS_BOUNDS,
    GROUP_LISTS,
    GROUP_LISTS_BOUNDS,
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    NOTICE,
    WM_CLASS,
    Program,
    caption,
    captions,
    expect_sole_window,
    focus_state,
    icon_name,
    icon_sizes,
    is_active,
    is_viewable,
    key,
    main,
    move_frame,
    outer_geometry,
    read_clipboard,
    transient_for,
    type_text,
    wait_for,
    wait_until,
    wm_class,
)


def check_identity(report, wid, step):
    """What a task bar shows for a window: its class, its icon, and its
    name, which for a minimised window is its icon name where it has one."""
    report.equal(f"{step}: WM_CLASS is the program's", wm_class(wid), WM_CLASS)
    report.check(f"{step}: the window has an icon", icon_sizes(wid),
                 "no _NET_WM_ICON image with a visible pixel")
    report.check(f"{step}: a window list names it by its caption, minimised or not",
                 icon_name(wid) in (None, caption(wid)),
                 f"icon name {icon_name(wid)!r}, caption {caption(wid)!r}")


def expect_notice(report, program, owner, step):
    """Waits for the notice box over owner and checks what the window
    manager knows about it. Returns its id."""

    def notice():
        for wid in program.viewable():
            if wid != owner and transient_for(wid) == owner:
                return wid
        return None

    wid = wait_until(notice)
    report.require(f"{step}: a notice box transient for the window is on screen", wid,
                   f"on screen: {captions(program.viewable())}")
    report.equal(f"{step}: the notice's caption is a single space", caption(wid), NOTICE)
    check_identity(report, wid, f"{step}: notice")
    report.check(f"{step}: the window stays on screen under the notice", is_viewable(owner))
    report.require(f"{step}: the notice has the focus", wait_until(lambda: is_active(wid)),
                   focus_state(wid))
    return wid


def close_notice(report, notice, owner, key_name, step):
    key(key_name)
    report.check(f"{step}: {key_name} closes the notice",
                 wait_until(lambda: not is_viewable(notice)))
    report.require(f"{step}: the window has the focus again",
                   wait_until(lambda: is_active(owner)), focus_state(owner))


def copied_text():
    """Selects everything in the focused field, copies it and returns what
    the clipboard then holds."""
    key("ctrl+a", "ctrl+c")
    return read_clipboard()


def forming_groups(report, binary):
    """Main menu, the group lists window with its notice, and back"""
    with Program(binary) as program:
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        check_identity(report, menu, "start")

        # The first button has the focus at start.
        key("Return")
        lists = expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                                   "Enter on the menu")
        report.check("Enter on the menu: the main menu is off screen", not is_viewable(menu))
        check_identity(report, lists, "group lists")

        # The focus starts on "Главное меню"; the two fields and then
        # "Сформировать" follow in tab order.
        key("Tab")
        type_text("full-time")
        key("Tab")
        type_text("English")
        key("Tab", "Return")
        notice = expect_notice(report, program, lists, "Сформировать")
        close_notice(report, notice, lists, "Return", "Сформировать")

        # Tab from the last control wraps round to "Главное меню".
        key("Tab", "Return")
        back = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "Главное меню")
        report.equal("Главное меню: it is the same main menu window", back, menu)
        report.check("Главное меню: the group lists are off screen", not is_viewable(lists))

        # The menu's focus is still on its first button.
        key("Return")
        again = expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                                   "lists reopened")
        report.equal("lists reopened: it is the same window", again, lists)
        # The focus is back on "Главное меню", where it was when the window
        # was left, so the fields are one and two Tabs away.
        key("Tab")
        report.equal("lists reopened: the single-line field kept its text",
                     wait_for(copied_text, "full-time"), "full-time")
        key("Tab")
        report.equal("lists reopened: the multi-line field kept its text",
                     wait_for(copied_text, "English"), "English")


def appointing_heads(report, binary):
    """Main menu, the group heads window with its notice, and back"""
    with Program(binary) as program:
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        key("Tab", "Return")
        heads = expect_sole_window(report, program, GROUP_HEADS, GROUP_HEADS_BOUNDS,
                                   "Назначить старост")
        report.check("Назначить старост: the main menu is off screen", not is_viewable(menu))
        check_identity(report, heads, "group heads")

        # Tab order: "Главное меню", full name, "Назначить старостой", group.
        key("Tab")
        type_text("Ivanov I. I.")
        key("Tab", "Return")
        notice = expect_notice(report, program, heads, "Назначить старостой")
        close_notice(report, notice, heads, "Escape", "Назначить старостой")

        key("Tab")
        type_text("IT-11")
        key("Tab", "Return")
        back = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "Главное меню")
        report.equal("Главное меню: it is the same main menu window", back, menu)
        report.check("Главное меню: the group heads are off screen", not is_viewable(heads))


def moved_menu_stays(report, binary):
    """A main menu the user moved comes back where it was left"""
    with Program(binary) as program:
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        moved = (100, 150) + MAIN_MENU_BOUNDS[2:]
        move_frame(menu, *moved[:2])
        if wm_rules.applies(wm_rules.MOVE_CHANGES_SIZE):
            # The window manager gives the window a size of its own choosing
            # as it moves it; that is where and how the user left it.
            place = wait_for(lambda: (outer_geometry(menu) or ())[:2], moved[:2])
            report.equal("the user moves the menu (the window manager resizes it too)",
                         place, moved[:2])
            moved = outer_geometry(menu)
        else:
            report.equal("the user moves the menu",
                         wait_for(lambda: outer_geometry(menu), moved), moved)
        key("Return")
        expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                           "Enter on the moved menu")
        # "Главное меню" has the focus in the fresh window.
        key("Return")
        expect_sole_window(report, program, MAIN_MENU, moved, "back from the lists")


if __name__ == "__main__":
    sys.exit(main("e2e walks", [forming_groups, appointing_heads, moved_menu_stays]))
