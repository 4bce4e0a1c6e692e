#include "MemoLongMode.h"

#include "LongText.h"
#include "MemoLayout.h"
#include "TMemo.h"

#include <QInputMethodEvent>
#include <QTextDocument>

#include <algorithm>

// Committed text replaces the selection, or the stretch next to the caret
// that the input method names, as in Qt's field; the unfinished word shows
// at the caret without being part of the text.
void MemoLongMode::inputMethodEvent(QInputMethodEvent *event)
{
    const QTextBlock caretBlock = document()->findBlock(m_caret.position());
    const QString preedit = m_layout->preeditIn(caretBlock) >= 0 ? m_layout->preedit() : QString();
    const bool input = !event->commitString().isEmpty() || event->replacementLength() > 0 ||
                       event->preeditString() != preedit;
    if (isReadOnly() || (!input && event->attributes().isEmpty())) {
        event->ignore();
        return;
    }
    // The word is taken out of the lines while the text changes, and put
    // back where the caret is afterwards.
    m_layout->setPreedit(-1, QString());
    m_preeditCursor = int(event->preeditString().size());
    edit([this, event, input](QTextCursor &cursor) {
        if (input)
            cursor.removeSelectedText();
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            QTextCursor replaced = cursor;
            replaced.setPosition(cursor.position() + event->replacementStart());
            replaced.setPosition(replaced.position() + event->replacementLength(),
                                 QTextCursor::KeepAnchor);
            replaced.insertText(event->commitString());
        }
        for (const QInputMethodEvent::Attribute &a : event->attributes()) {
            if (a.type == QInputMethodEvent::Selection) {
                const int start = cursor.block().position() + a.start;
                cursor.setPosition(start);
                cursor.setPosition(start + a.length, QTextCursor::KeepAnchor);
            } else if (a.type == QInputMethodEvent::Cursor) {
                m_preeditCursor = a.start;
            }
        }
    });
    m_layout->setPreedit(m_caret.position(), input ? event->preeditString() : preedit);
    viewport()->update();
    event->accept();
}

// An input method sees the stretch of text around the caret rather than
// the whole paragraph, which would be copied on every key.
QVariant MemoLongMode::inputMethodQuery(Qt::InputMethodQuery query) const
{
    constexpr int Around = platform::longtext::InputMethodContext;
    const Caret &cursor = m_caret;
    const QTextBlock block = document()->findBlock(cursor.position());
    const int caret = cursor.position() - block.position();
    const int start = std::max(0, caret - Around);
    const QPoint offset = viewport()->geometry().topLeft();
    switch (query) {
    case Qt::ImCursorRectangle:
        return caretRect().translated(offset);
    case Qt::ImAnchorRectangle:
        return caretRect().translated(offset);
    case Qt::ImSurroundingText:
        return textOf(block, start, caret - start + Around);
    case Qt::ImCursorPosition:
        return caret - start;
    case Qt::ImAnchorPosition:
        return std::clamp(cursor.anchor() - block.position() - start, 0, caret - start + Around);
    case Qt::ImCurrentSelection:
        return textBetween(document(), cursor.selectionStart(), cursor.selectionEnd());
    case Qt::ImTextBeforeCursor:
        return textOf(block, start, caret - start);
    case Qt::ImTextAfterCursor:
        return textOf(block, caret, Around);
    default:
        return m_memo.QPlainTextEdit::inputMethodQuery(query);
    }
}
