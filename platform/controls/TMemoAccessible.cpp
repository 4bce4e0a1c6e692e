#include "TMemoAccessible.h"

#include "TMemo.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

TMemoAccessible::TMemoAccessible(TMemo *memo) : QAccessibleWidget(memo, QAccessible::EditableText)
{}

QAccessibleInterface *TMemoAccessible::create(const QString &className, QObject *object)
{
    auto *memo = qobject_cast<TMemo *>(object);
    if (className != QLatin1StringView("TMemo") || !memo || !memo->editsItself())
        return nullptr;
    return new TMemoAccessible(memo);
}

TMemo *TMemoAccessible::memo() const
{
    return static_cast<TMemo *>(widget());
}

QString TMemoAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return memo()->toPlainText();
    return QAccessibleWidget::text(t);
}

void TMemoAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t == QAccessible::Value && !memo()->isReadOnly())
        memo()->setPlainText(text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State TMemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !memo()->isReadOnly();
    state.readOnly = memo()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void *TMemoAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TMemoAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = memo()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int TMemoAccessible::selectionCount() const
{
    return memo()->textCursor().hasSelection() ? 1 : 0;
}

void TMemoAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TMemoAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = memo()->textCursor();
    cursor.clearSelection();
    memo()->setTextCursor(cursor);
}

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int last = characterCount();
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    memo()->setTextCursor(cursor);
}

int TMemoAccessible::cursorPosition() const
{
    return memo()->textCursor().position();
}

void TMemoAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    memo()->setTextCursor(cursor);
}

QString TMemoAccessible::text(int startOffset, int endOffset) const
{
    const int last = characterCount();
    startOffset = std::clamp(startOffset, 0, last);
    endOffset = std::clamp(endOffset, 0, last);
    if (startOffset >= endOffset)
        return QString();
    QTextCursor cursor(memo()->document());
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    // Paragraph ends as the plain text has them.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

int TMemoAccessible::characterCount() const
{
    return memo()->document()->characterCount() - 1;
}

QRect TMemoAccessible::characterRect(int offset) const
{
    const QRect local = memo()->characterRect(offset);
    if (local.isNull())
        return QRect();
    return QRect(memo()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int TMemoAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = memo()->viewport()->mapFromGlobal(point);
    if (!memo()->viewport()->rect().contains(local))
        return -1;
    return memo()->characterAt(local);
}

void TMemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(startIndex);
    setCursorPosition(endIndex);
}

QString TMemoAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void TMemoAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void TMemoAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void TMemoAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (memo()->isReadOnly())
        return;
    const int last = characterCount();
    QTextCursor cursor(memo()->document());
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
