/*
 * Gives a menu's edit entries the mode's own handlers, each enabled or not by the read-only flag,
 * the selection, the undo history or the clipboard as they stand when the menu is taken over.
 */
#include "MemoLongMode.h"

#include "StandardMenu.h"
#include "TMemo.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>

void MemoLongMode::takeOverMenu(QMenu *menu)
{
    using platform::menu::rewire;
    const bool writable = !isReadOnly();
    const bool selected = m_caret.hasSelection();
    const QTextDocument *doc = document();
    const QMimeData *pasted = QGuiApplication::clipboard()->mimeData();
    rewire(menu, "edit-undo", writable && doc->isUndoAvailable(), &m_memo,
           [this] { undoOrRedo(true); });
    rewire(menu, "edit-redo", writable && doc->isRedoAvailable(), &m_memo,
           [this] { undoOrRedo(false); });
    // Copying comes first, as erasing takes the selected text away.
    rewire(menu, "edit-cut", writable && selected, &m_memo, [this] {
        copySelection(QClipboard::Clipboard);
        erase(m_caret, false);
    });
    rewire(menu, "edit-copy", selected, &m_memo, [this] { copySelection(QClipboard::Clipboard); });
    // The clipboard may give no data, hence the test before hasText; the handler fetches the data
    // anew when it runs.
    rewire(menu, "edit-paste", writable && pasted && pasted->hasText(), &m_memo,
           [this] { insert(QGuiApplication::clipboard()->mimeData()); });
    rewire(menu, "edit-delete", writable && selected, &m_memo, [this] { erase(m_caret, false); });
    rewire(menu, "select-all", !doc->isEmpty(), &m_memo, [this] { selectAll(); });
}
