/*
 * Answers Qt's accessibility calls about a text field by passing them to the Field adapter it
 * owns, and leaves to QAccessibleWidget what is not particular to text. No text, caret or
 * selection is kept here, so each answer reflects the field at the moment of the call. Queries fit
 * their offsets and coordinates to what the adapter expects, while the three editing calls meet in
 * replaceText(), which holds their read-only check.
 */
#include "LongFieldAccessible.h"

#include <QWidget>

#include <algorithm>

LongFieldAccessible::LongFieldAccessible(QWidget *widget, std::unique_ptr<Field> field)
    : QAccessibleWidget(widget, QAccessible::EditableText), m_field(std::move(field))
{}

LongFieldAccessible::~LongFieldAccessible() = default;

QString LongFieldAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return m_field->wholeText();
    return QAccessibleWidget::text(t);
}

void LongFieldAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t == QAccessible::Value && !m_field->isReadOnly())
        m_field->setWholeText(text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State LongFieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !m_field->isReadOnly();
    state.readOnly = m_field->isReadOnly();
    if (m_field->isMultiLine())
        state.multiLine = true;
    state.selectableText = true;
    return state;
}

// The result is a bare pointer, so each cast must first pick the matching base: with several
// bases, their parts of the object lie at different addresses.
void *LongFieldAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

// Both offsets are zeroed first, so an index other than 0 or an empty selection gives 0, 0.
void LongFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const auto [start, end] = m_field->selection();
    if (selectionIndex != 0 || start >= end)
        return;
    *startOffset = start;
    *endOffset = end;
}

int LongFieldAccessible::selectionCount() const
{
    const auto [start, end] = m_field->selection();
    return start < end ? 1 : 0;
}

// The field has a single selection, so adding one sets selection 0.
void LongFieldAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void LongFieldAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        m_field->deselect();
}

void LongFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        m_field->select(startOffset, endOffset);
}

int LongFieldAccessible::cursorPosition() const
{
    return m_field->caret();
}

void LongFieldAccessible::setCursorPosition(int position)
{
    m_field->moveCaret(position);
}

// Clamping keeps the range that textBetween() requires: with 10 characters, 8 to 15 gives 8 to 10,
// while 12 to 20 becomes 10 to 10 and returns an empty string.
QString LongFieldAccessible::text(int startOffset, int endOffset) const
{
    const int last = characterCount();
    startOffset = std::clamp(startOffset, 0, last);
    endOffset = std::clamp(endOffset, 0, last);
    if (startOffset >= endOffset)
        return QString();
    return m_field->textBetween(startOffset, endOffset);
}

int LongFieldAccessible::characterCount() const
{
    return m_field->length();
}

QRect LongFieldAccessible::characterRect(int offset) const
{
    const QRect local = m_field->characterRect(offset);
    // An empty rectangle must stay so: mapped to the screen, its corner would look like a real
    // place.
    if (local.isNull())
        return QRect();
    return QRect(m_field->textArea()->mapToGlobal(local.topLeft()), local.size());
}

int LongFieldAccessible::offsetAtPoint(const QPoint &point) const
{
    return m_field->characterAt(m_field->textArea()->mapFromGlobal(point));
}

void LongFieldAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The field scrolls to keep its caret in view.
    Q_UNUSED(startIndex);
    m_field->moveCaret(endIndex);
}

// The whole text counts as one run without attributes, whatever the offset.
QString LongFieldAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void LongFieldAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

// Inserting replaces an empty stretch: offset 5 becomes 5 to 5, so nothing is removed.
void LongFieldAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void LongFieldAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (!m_field->isReadOnly())
        m_field->replace(startOffset, endOffset, text);
}
