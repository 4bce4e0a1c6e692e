#include "MemoLongMode.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTextDocument>

void MemoLongMode::mousePress(QMouseEvent *event)
{
    // The middle button pastes where it is let go, the right one opens the
    // field's menu.
    if (event->button() != Qt::LeftButton) {
        event->setAccepted(event->button() == Qt::MiddleButton);
        return;
    }
    Caret cursor = m_caret;
    const int position = positionAt(event->position().toPoint());
    if (event->modifiers() & Qt::ShiftModifier) {
        m_anchor = cursor.anchor();
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    } else {
        m_anchor = position;
        cursor.setPosition(position);
    }
    setCursorKeepingGoal(cursor, -1);
    event->accept();
}

void MemoLongMode::mouseMove(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        Caret cursor(m_anchor, m_anchor);
        cursor.setPosition(positionAt(event->position().toPoint()), QTextCursor::KeepAnchor);
        setCursorKeepingGoal(cursor, -1);
    }
    event->accept();
}

// Letting the left button go offers what it selected as the primary
// selection; letting the middle one go pastes that selection there, as in
// Qt's field.
void MemoLongMode::mouseRelease(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::LeftButton) {
        copySelection(QClipboard::Selection);
    } else if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
               !isReadOnly()) {
        const int at = positionAt(event->position().toPoint());
        setCaret(Caret(at, at));
        insert(clipboard->mimeData(QClipboard::Selection));
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void MemoLongMode::mouseDoubleClick(QMouseEvent *event)
{
    const auto [start, end] = wordAt(positionAt(event->position().toPoint()));
    m_anchor = start;
    setCursorKeepingGoal(Caret(start, end), -1);
    event->accept();
}

// The word a double click selects, as Qt's cursor finds it: back to the
// start of the word the place is in or after, then on over letters, or
// over a run of separators.
std::pair<int, int> MemoLongMode::wordAt(int position) const
{
    const QTextDocument *doc = document();
    const QTextBlock block = doc->findBlock(position);
    const int at = position - block.position();
    const int length = block.length() - 1;
    const auto separator = [](QChar c) {
        return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").contains(c);
    };
    int start = position;
    if (at > 0) {
        const QChar before = doc->characterAt(position - 1);
        if (at < length || !(before.isSpace() || separator(before)))
            start = previousPosition(at < length ? position + 1 : position, true);
    }
    int end = start;
    const int last = block.position() + length;
    if (end < last && separator(doc->characterAt(end))) {
        while (end < last && separator(doc->characterAt(end)))
            ++end;
    } else {
        while (end < last && !doc->characterAt(end).isSpace() && !separator(doc->characterAt(end)))
            ++end;
    }
    return {start, end};
}
