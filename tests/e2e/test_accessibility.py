#!/usr/bin/python3
"""What a screen reader learns about the program through AT-SPI, the
accessibility interface of the Linux desktop, and whether the program can
be worked through it alone: its windows and controls are found by role and
name, buttons are pressed through their actions and text is written and
read through the text interfaces, never with the keyboard or the mouse.

Needs a D-Bus session with the accessibility bus on it (with_atspi.sh) and
Debian's python3-pyatspi.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

try:
    import gi

    gi.require_version("Atspi", "2.0")
    import pyatspi
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    print(f"AT-SPI for Python is missing ({error}); install python3-pyatspi", file=sys.stderr)
    sys.exit(2)

from desktop import (  # noqa: E402
    GROUP_LISTS,
    MAIN_MENU,
    NOTICE,
    Program,
    activate,
    main,
    minimised,
    tool,
    wait_until,
)

MENU_BUTTONS = ["Сформировать студенческие группы", "Назначить старост"]
GROUP_LISTS_FIELDS = ["Форма обучения:", "Изучаемый язык:"]
GROUP_LISTS_BUTTONS = ["Главное меню", "Сформировать"]
FORMING_NOTICE = "Формируются студенческие группы в файл ..."

# The program's windows are frames to a screen reader, as any application
# window is; a screen reader finds them as the application's children and
# reads them by name.
_ANY_WINDOW = (pyatspi.ROLE_FRAME,)
_NOTICE_ROLES = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)

# Qt exposes its widgets to AT-SPI only when a desktop asks for it; a bare
# test desktop has no such setting, so the program is told directly.
os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

_context = GLib.MainContext.default()
_activated = []


def _on_window_activate(event):
    # What a screen reader announces when the user lands in another window.
    try:
        _activated.append(event.source_name)
    except GLib.GError:
        _activated.append(None)


def pump():
    """Hands the events that have arrived from the bus to their listeners."""
    while _context.iteration(False):
        pass


def poll(find):
    """Polls find until it returns something; an object that vanishes from
    the bus meanwhile counts as not found yet."""

    def attempt():
        pump()
        try:
            return find()
        except GLib.GError:
            return None

    return wait_until(attempt)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def application_of(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "enrolment" and app.get_process_id() == pid:
            return app
    return None


def top_level(app, roles, name=None):
    """The application's window on screen with one of these roles and, if
    given, this name."""
    for window in app:
        if (window is not None and window.getRole() in roles
                and (name is None or window.name == name)
                and has_state(window, pyatspi.STATE_SHOWING)):
            return window
    return None


def active_window(app, name):
    window = top_level(app, _ANY_WINDOW, name)
    return window if window is not None and has_state(window, pyatspi.STATE_ACTIVE) else None


def controls(window, role):
    """The controls of this role that are on screen in the window, in the
    order the window lists them."""
    return pyatspi.findAllDescendants(
        window, lambda a: a.getRole() == role and has_state(a, pyatspi.STATE_SHOWING))


def control(window, role, name):
    found = [c for c in controls(window, role) if c.name == name]
    return found[0] if len(found) == 1 else None


def press(accessible):
    """Runs the control's "Press" action, as a screen reader's activate
    command does; False if it has none or the program refuses."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    return "Press" in names and action.doAction(names.index("Press"))


def names(accessibles):
    return [a.name for a in accessibles]


def related(accessible, relation_type):
    """The objects the accessible stands in this relation to, as a screen
    reader reads them from its relation set."""
    targets = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == relation_type:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def check_captions(report, window, fields):
    """Each field is labelled by the label above it, which is the label for it."""
    for field in fields:
        labels = related(field, pyatspi.RELATION_LABELLED_BY)
        report.equal(f"field '{field.name}': labelled by its caption",
                     [(a.getRole(), a.name) for a in labels], [(pyatspi.ROLE_LABEL, field.name)])
        if len(labels) == 1:
            report.equal(f"label '{field.name}': the label for its field",
                         related(labels[0], pyatspi.RELATION_LABEL_FOR), [field])
    captions = [a for a in controls(window, pyatspi.ROLE_LABEL) if a.name in names(fields)]
    report.equal("every caption is a label the window shows", len(captions), len(fields))


def screen_reader_walk(report, binary):
    """The main menu, the group lists and their notice, read and worked through AT-SPI"""
    desktop = pyatspi.Registry.getDesktop(0)
    # Qt announces every change it makes, but not every change reaches the
    # cache in time for the next look; asking the program each time does.
    desktop.set_cache_mask(Atspi.Cache.NONE)
    pyatspi.Registry.registerEventListener(_on_window_activate, "window:activate")
    try:
        with Program(binary) as program:
            app = poll(lambda: application_of(program.pid))
            report.require("the program is on the accessibility bus as 'enrolment'", app,
                           f"applications: {[a.name for a in desktop if a is not None]}")

            menu = poll(lambda: active_window(app, MAIN_MENU))
            report.require(f"start: an active window named '{MAIN_MENU}'", menu,
                           f"windows: {names(w for w in app if w is not None)}")
            buttons = controls(menu, pyatspi.ROLE_PUSH_BUTTON)
            report.equal("start: the menu's push buttons by name", names(buttons), MENU_BUTTONS)
            report.require("start: the first button can be pressed", buttons and press(buttons[0]))

            lists = poll(lambda: active_window(app, GROUP_LISTS))
            report.require(f"pressed: the active window is named '{GROUP_LISTS}'", lists,
                           f"windows: {names(w for w in app if w is not None)}")
            report.check("pressed: the main menu is off screen",
                         poll(lambda: not has_state(menu, pyatspi.STATE_SHOWING)))
            report.check("pressed: the screen reader is told the group lists became active",
                         poll(lambda: GROUP_LISTS in _activated), f"announced: {_activated}")
            fields = controls(lists, pyatspi.ROLE_TEXT)
            report.equal("group lists: the text fields by name", names(fields), GROUP_LISTS_FIELDS)
            report.equal("group lists: the push buttons by name",
                         sorted(names(controls(lists, pyatspi.ROLE_PUSH_BUTTON))),
                         sorted(GROUP_LISTS_BUTTONS))
            report.require("group lists: both fields are there", len(fields) == 2)
            single, multi = fields
            check_captions(report, lists, fields)
            report.check("group lists: only the language field takes several lines",
                         not has_state(single, pyatspi.STATE_MULTI_LINE)
                         and has_state(multi, pyatspi.STATE_MULTI_LINE))

            written = "очная"
            report.check("group lists: the form field takes text through EditableText",
                         single.queryEditableText().setTextContents(written))
            text = single.queryText()
            report.equal("group lists: Text reads the same text back",
                         (text.getText(0, -1), text.characterCount), (written, len(written)))

            forming = control(lists, pyatspi.ROLE_PUSH_BUTTON, "Сформировать")
            report.require("group lists: 'Сформировать' can be pressed",
                           forming is not None and press(forming))
            notice = poll(lambda: top_level(app, _NOTICE_ROLES))
            report.require("Сформировать: a notice is on screen", notice,
                           f"windows: {names(w for w in app if w is not None)}")
            report.equal("Сформировать: the notice's name is its caption", notice.name, NOTICE)
            report.check("Сформировать: the notice says what is being done",
                         control(notice, pyatspi.ROLE_LABEL, FORMING_NOTICE),
                         f"labels: {names(controls(notice, pyatspi.ROLE_LABEL))}")
            # In Cyrillic letters, as a Russian desktop writes it.
            ok = control(notice, pyatspi.ROLE_PUSH_BUTTON, "ОК")
            report.require("Сформировать: the notice's OK can be pressed", ok and press(ok))
            report.check("OK: the notice is gone",
                         poll(lambda: top_level(app, _NOTICE_ROLES) is None))
            report.require("OK: the group lists are active again",
                           poll(lambda: active_window(app, GROUP_LISTS)))

            back = control(lists, pyatspi.ROLE_PUSH_BUTTON, "Главное меню")
            _activated.clear()
            report.require("group lists: 'Главное меню' can be pressed",
                           back is not None and press(back))
            report.check("Главное меню: the main menu is the active window again",
                         poll(lambda: active_window(app, MAIN_MENU)))
            report.check("Главное меню: the group lists are off screen",
                         poll(lambda: not has_state(lists, pyatspi.STATE_SHOWING)))
            report.check("Главное меню: the screen reader is told the menu became active",
                         poll(lambda: MAIN_MENU in _activated), f"announced: {_activated}")
    finally:
        pyatspi.Registry.deregisterEventListener(_on_window_activate, "window:activate")


def frames(app):
    """The application's windows as (name, showing), whether on screen or not."""
    return [(w.name, has_state(w, pyatspi.STATE_SHOWING)) for w in app
            if w is not None and w.getRole() in _ANY_WINDOW]


def minimised_menu(report, binary):
    """A minimised main menu keeps its name and is not showing"""
    pyatspi.Registry.getDesktop(0).set_cache_mask(Atspi.Cache.NONE)
    with Program(binary, "-iconic") as program:
        wid = program.window(MAIN_MENU, viewable=None)
        report.require("-iconic: the main menu is minimised",
                       wid and wait_until(lambda: minimised(wid)))
        app = poll(lambda: application_of(program.pid))
        report.require("the program is on the accessibility bus", app)
        # The windows not shown yet may be listed too, by name and hidden.
        hidden = poll(lambda: (MAIN_MENU, False) in frames(app))
        report.check("-iconic: the menu is read by its name and as not showing", hidden,
                     f"windows: {frames(app)}")
        report.check("-iconic: no window is showing",
                     not any(showing for _, showing in frames(app)), f"windows: {frames(app)}")

        activate(wid)
        report.check("restored: the menu is the active window, showing",
                     poll(lambda: active_window(app, MAIN_MENU)), f"windows: {frames(app)}")

        tool("xdotool", "windowminimize", wid)
        report.check("minimised again: read by its name and as not showing",
                     poll(lambda: (MAIN_MENU, False) in frames(app)
                          and not any(showing for _, showing in frames(app))),
                     f"windows: {frames(app)}")


if __name__ == "__main__":
    sys.exit(main("e2e accessibility", [screen_reader_walk, minimised_menu]))
