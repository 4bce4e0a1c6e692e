// The mouse on the field in long mode, as on Qt's field.

#include "EditLongMode.h"

#include "TEdit.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>

void EditLongMode::mousePress(const QPoint &point, Qt::KeyboardModifiers modifiers)
{
    const int position = positionAt(point);
    // The selection grows from its own anchor, however it was made.
    if (modifiers & Qt::ShiftModifier) {
        const int anchor = anchorOf(m_edit);
        m_edit.setSelection(anchor, position - anchor);
    } else {
        m_edit.setCursorPosition(position);
    }
}

void EditLongMode::mouseMove(const QMouseEvent *event, const QPoint &pressedAt)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // As in Qt's field, a drag well below the press selects to the end, one
    // well above it to the start.
    const QPoint point = event->position().toPoint();
    const int threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
    int position = positionAt(point);
    if (threshold > 0 && point.y() > pressedAt.y() + threshold)
        position = int(m_edit.text().size());
    else if (threshold > 0 && point.y() + threshold < pressedAt.y())
        position = 0;
    const int anchor = anchorOf(m_edit);
    m_edit.setSelection(anchor, position - anchor);
}

// On a system with a primary selection, a selection made with the mouse is
// offered there, and the middle button pastes it at the caret.
void EditLongMode::mouseRelease(const QMouseEvent *event, bool pastes)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (pastes) {
        change([&](LineEditor &e) {
            e.moveCursor(e.cursor(), false);
            e.insert(clipboard->text(QClipboard::Selection));
        });
    } else if (event->button() == Qt::LeftButton && clipboard->supportsSelection()) {
        takeSelection();
        copySelection(m_editor, QClipboard::Selection);
    }
}

// The word under the pointer, without the spaces after it, found in the
// whole text: the word may begin out of view. Qt's field takes the caret
// to the start of the word and then to its end, either of which, as any
// move, ends the run of typing.
void EditLongMode::mouseDoubleClick(const QPoint &point)
{
    const int at = positionAt(point);
    const QString &text = m_edit.text();
    const int start =
        m_editor.previousPosition(std::min(at + 1, int(text.size())), LineEditor::Unit::Word);
    int end = m_editor.nextPosition(start, LineEditor::Unit::Word);
    while (end > at && text.at(end - 1).isSpace())
        --end;
    if (start != m_edit.cursorPosition() || end != start)
        endRun();
    m_edit.setSelection(start, end - start);
}
