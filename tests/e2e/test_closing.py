#!/usr/bin/python3
"""Ends the program the ways a desktop does: the window manager's close
request on each of its windows, and SIGTERM. Each must end the whole
process with exit status 0."""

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
    TIMEOUT,
    Program,
    expect_sole_window,
    key,
    main,
    request_close,
)


def expect_exit_status_0(report, program, step):
    status = program.wait_exit()
    seen = f"still running after {TIMEOUT:g} s" if status is None else f"exit status {status}"
    report.check(f"{step}: the program ends with exit status 0", status == 0, seen)


def close_main_menu(report, binary):
    """Close request on the main menu"""
    with Program(binary) as program:
        menu = expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        request_close(menu)
        expect_exit_status_0(report, program, "close on the main menu")


def close_group_lists(report, binary):
    """Close request on the group lists window"""
    with Program(binary) as program:
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        key("Return")
        lists = expect_sole_window(report, program, GROUP_LISTS, GROUP_LISTS_BOUNDS,
                                   "Enter on the menu")
        request_close(lists)
        expect_exit_status_0(report, program, "close on the group lists")


def close_group_heads(report, binary):
    """Close request on the group heads window"""
    with Program(binary) as program:
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        key("Tab", "Return")
        heads = expect_sole_window(report, program, GROUP_HEADS, GROUP_HEADS_BOUNDS,
                                   "Назначить старост")
        request_close(heads)
        expect_exit_status_0(report, program, "close on the group heads")


def terminate(report, binary):
    """SIGTERM"""
    with Program(binary) as program:
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "start")
        program.terminate()
        expect_exit_status_0(report, program, "SIGTERM")


if __name__ == "__main__":
    sys.exit(main("e2e closing",
                  [close_main_menu, close_group_lists, close_group_heads, terminate]))
