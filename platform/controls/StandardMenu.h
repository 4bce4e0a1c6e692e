#pragma once

// Qt's own context menu of a text field, with some of its actions made to
// do the field's work instead.

#include <QAction>
#include <QMenu>

#include <iterator>
#include <optional>

namespace platform::menu {

// An action of Qt's own menu of a text field, by the name Qt gives it;
// Qt 6.4 names none of them, so then by its place in the menu, which is
// undo, redo, cut, copy, paste, delete and select all, separators aside.
inline QAction *standardAction(QMenu *menu, const char *name)
{
    if (auto *named = menu->findChild<QAction *>(QLatin1StringView(name)))
        return named;
    static const char *const order[] = {"edit-undo",  "edit-redo",   "edit-cut",  "edit-copy",
                                        "edit-paste", "edit-delete", "select-all"};
    QList<QAction *> actions;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            actions << action;
    }
    for (qsizetype i = 0; i < qsizetype(std::size(order)) && i < actions.size(); ++i) {
        if (qstrcmp(order[i], name) == 0)
            return actions[i];
    }
    return nullptr;
}

// Makes the action of the name do the work, if the menu has it, and
// enables it or not, or leaves that to Qt.
template <class Work>
void rewire(QMenu *menu, const char *name, std::optional<bool> enabled, QObject *context, Work work)
{
    QAction *action = standardAction(menu, name);
    if (!action)
        return;
    action->disconnect();
    if (enabled)
        action->setEnabled(*enabled);
    QObject::connect(action, &QAction::triggered, context, work);
}

} // namespace platform::menu
