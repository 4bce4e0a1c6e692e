// The field's context menu: Qt's own, with some of its actions doing the
// field's work.

#include "EditLongMode.h"
#include "TEdit.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

#include <optional>

namespace {

// An action of Qt's own menu of a line field, by the name Qt gives it;
// Qt 6.4 names none of them, so then by its place in the menu, which is
// undo, redo, cut, copy, paste, delete and select all, separators aside.
QAction *standardAction(QMenu *menu, const char *name)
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

} // namespace

// In long mode every action does the editor's work: Qt's own would undo by
// clearing the field, as it does for passwords. Otherwise Qt's menu is left
// as it is, but a paste that makes the text long is the field's own from
// the start, as from the keyboard.
void TEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_longMode)
        m_longMode->takeOverMenu(menu);
    else
        rewire(menu, "edit-paste", std::nullopt, this, [this] { pasteFromMenu(); });
    menu->popup(event->globalPos());
}

void TEdit::pasteFromMenu()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (takesOverFor(text().size() - selectedText().size(), pasted))
        m_longMode->paste(pasted);
    else
        QLineEdit::paste();
}

void EditLongMode::takeOverMenu(QMenu *menu)
{
    const auto does = [this](auto work) { return [this, work] { change(work); }; };
    const auto copy = [](const LineEditor &x) { copySelection(x, QClipboard::Clipboard); };
    takeSelection();
    const LineEditor &e = m_editor;
    const bool writable = this->writable();
    rewire(menu, "edit-undo", writable && e.isUndoAvailable(), &m_edit,
           does([](LineEditor &x) { x.undo(); }));
    rewire(menu, "edit-redo", writable && e.isRedoAvailable(), &m_edit,
           does([](LineEditor &x) { x.redo(); }));
    rewire(menu, "edit-cut", writable && e.hasSelection(), &m_edit, does([copy](LineEditor &x) {
               copy(x);
               x.removeForward();
           }));
    rewire(menu, "edit-copy", e.hasSelection(), &m_edit, does(copy));
    rewire(menu, "edit-paste", writable && !QGuiApplication::clipboard()->text().isEmpty(), &m_edit,
           does([](LineEditor &x) { x.paste(QGuiApplication::clipboard()->text()); }));
    rewire(menu, "edit-delete", writable && e.hasSelection(), &m_edit,
           does([](LineEditor &x) { x.removeForward(); }));
    rewire(menu, "select-all", !e.text().isEmpty(), &m_edit,
           does([](LineEditor &x) { x.selectAll(); }));
}
