#!/usr/bin/python3
"""The notice box as the window manager sees it: a dialog that asks not to
be minimised or maximised in every way window managers read, and that, if
the window manager minimises it (or its window) all the same, is back on
top once the program's window is restored. Run under xsession.sh with any
--wm."""

import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    GROUP_LISTS,
    MAIN_MENU,
    Program,
    _prop,
    activate,
    focus_state,
    hexid,
    is_active,
    is_viewable,
    key,
    main,
    tool,
    transient_for,
    wait_until,
    wm_state,
)

# Openbox lists minimising for every dialog and ignores what the window
# asks (it only ever takes functions away for resizing and moving), and
# KWin offers it for the notice all the same; both then minimise the
# notice's window with it. The others must not offer it.
WMS_THAT_ALWAYS_MINIMISE = {"openbox", "kwin_x11"}

MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_RESIZE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 2, 8, 16
MWM_DECOR_ALL, MWM_DECOR_RESIZEH, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 1, 4, 32, 64


def atoms(wid, name):
    out = _prop(wid, name) or ""
    return re.findall(r"_[A-Z0-9_]+", out.split("=", 1)[1]) if "=" in out else []


def motif_hints(wid):
    out = _prop(wid, "_MOTIF_WM_HINTS") or ""
    return [int(n, 16) for n in re.findall(r"0x[0-9a-f]+", out)]


def stacking():
    out = tool("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(n, 16) for n in re.findall(r"0x[0-9a-f]+", out)]


def active(report, program, title):
    """The window with this caption once it is active; where it is, is the
    window tests' business."""
    wid = program.window(title)
    report.require(f"'{title}' is on screen", wid)
    report.require(f"'{title}' is active", wait_until(lambda: is_active(wid)), focus_state(wid))
    return wid


def open_notice(report, program):
    active(report, program, MAIN_MENU)
    key("Return")
    lists = active(report, program, GROUP_LISTS)
    key("Tab", "Tab", "Tab", "Return")

    def notice():
        for wid in program.viewable():
            if wid != lists and transient_for(wid) == lists:
                return wid
        return None

    wid = wait_until(notice)
    report.require("the notice is on screen over the group lists", wid)
    return lists, wid


def check_hints(report, wid, wm):
    hints = motif_hints(wid)
    report.require("_MOTIF_WM_HINTS is set", len(hints) >= 3, f"got {hints}")
    flags, functions, decorations = hints[:3]
    report.check("the Motif hints state functions and decorations",
                 flags & MWM_HINTS_FUNCTIONS and flags & MWM_HINTS_DECORATIONS, hex(flags))
    report.check("Motif functions: neither all, nor minimise, maximise or resize",
                 not functions & (MWM_FUNC_ALL | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE
                                  | MWM_FUNC_RESIZE), hex(functions))
    report.check("Motif decorations: no minimise or maximise button, no resize handle",
                 not decorations & (MWM_DECOR_ALL | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE
                                    | MWM_DECOR_RESIZEH), hex(decorations))
    types = atoms(wid, "_NET_WM_WINDOW_TYPE")
    report.check("its type is first of all a dialog",
                 types[:1] == ["_NET_WM_WINDOW_TYPE_DIALOG"], f"{types}")
    report.check("it is modal", "_NET_WM_STATE_MODAL" in atoms(wid, "_NET_WM_STATE"))
    allowed = wait_until(lambda: atoms(wid, "_NET_WM_ALLOWED_ACTIONS"))
    for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
        report.check(f"the window manager does not offer {action}",
                     f"_NET_WM_ACTION_{action}" not in allowed, f"{allowed}")
    if wm not in WMS_THAT_ALWAYS_MINIMISE:
        report.check("the window manager does not offer MINIMIZE",
                     "_NET_WM_ACTION_MINIMIZE" not in allowed, f"{allowed}")


def expect_back_on_top(report, program, lists, notice, step):
    """After the user restores the program's window, the notice is on
    screen, above it, active, and answers the keyboard."""
    activate(lists)
    back = wait_until(lambda: is_viewable(notice) and wm_state(notice) == "Normal"
                      and wm_state(lists) == "Normal")
    report.check(f"{step}: the notice and its window are on screen again", back,
                 f"notice {wm_state(notice)}, window {wm_state(lists)}")
    order = wait_until(lambda: (s := stacking()) and notice in s and lists in s
                       and s.index(notice) > s.index(lists))
    report.check(f"{step}: the notice is above its window", order, f"stacking {stacking()}")
    report.require(f"{step}: the notice is active",
                   wait_until(lambda: is_active(notice)), focus_state(notice))
    key("Return")
    report.check(f"{step}: Return closes the notice",
                 wait_until(lambda: not is_viewable(notice)))
    report.check(f"{step}: the group lists are active again",
                 wait_until(lambda: is_active(lists)), focus_state(lists))


def minimise_and_restore(which):
    def walk(report, binary):
        wm = os.environ.get("XSESSION_WM", "openbox")
        with Program(binary) as program:
            lists, notice = open_notice(report, program)
            if which == "notice":
                check_hints(report, notice, wm)
            tool("xdotool", "windowminimize", hexid(notice if which == "notice" else lists))
            # Whatever the window manager made of it, give it time to do it.
            wait_until(lambda: wm_state(notice) == "Iconic", timeout=1)
            print(f"after minimising the {which}: notice {wm_state(notice)}, "
                  f"window {wm_state(lists)}", flush=True)
            expect_back_on_top(report, program, lists, notice, f"{which} minimised")

    walk.__doc__ = f"Under the window manager, minimising the {which} while the notice is up"
    return walk


if __name__ == "__main__":
    sys.exit(main("e2e notice frame", [minimise_and_restore("notice"),
                                       minimise_and_restore("window")]))
