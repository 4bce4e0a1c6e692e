// The field's context menu: Qt's own, with some of its actions doing the
// field's work.

#include "EditLongMode.h"
#include "StandardMenu.h"
#include "TEdit.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

using platform::menu::rewire;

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
